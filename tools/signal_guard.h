// Handlers for every catchable signal whose default action ends the process,
// for as long as the tool holds something a signal must not leave behind (a
// temporary file, a child process).
#ifndef SIGNAL_GUARD_H
#define SIGNAL_GUARD_H

#include <csignal>
#include <vector>

// SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, the user, timer, CPU
// and I/O signals, the faults and the real-time signals: all but SIGXFSZ,
// which a writer ignores to report a write past the limit as an error.
const std::vector<int> &terminating_signals();

// Installs handler for each of them that the tool was not started with
// ignored (nohup's stay ignored), and puts the old dispositions back when it
// goes. Within the handler each of them is blocked.
struct signal_guard {
	explicit signal_guard(void (*handler)(int));
	~signal_guard();
	signal_guard(const signal_guard &) = delete;
	signal_guard &operator=(const signal_guard &) = delete;
	// Holds them off while the state a handler reads is changed.
	void block();
	void unblock();

	std::vector<struct sigaction> old;
	std::vector<bool> set;
	sigset_t mask, old_mask;
};

// The last thing a handler does: the signal's default action, so the process
// ends as the signal would have ended it (taken once the handler returns).
void reraise_default(int sig);

#endif
