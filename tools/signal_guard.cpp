// The signal list and the guard that installs and restores the handlers.
#include "signal_guard.h"

#include <cerrno>

// Puts one handler over a list of signals and later restores what was there. The list is built
// once and keeps its order, so index i means the same signal in old, in set and in both loops over
// them.
const std::vector<int> &terminating_signals()
{
	static const std::vector<int> signals = [] {
		std::vector<int> s = { SIGHUP,	SIGINT,	 SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
				       SIGFPE,	SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
				       SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,	SIGPWR,	 SIGSYS };
		for (int rt = SIGRTMIN; rt <= SIGRTMAX; rt++)
			s.push_back(rt);
		return s;
	}();
	return signals;
}

signal_guard::signal_guard(void (*handler)(int))
	: old(terminating_signals().size()), set(terminating_signals().size())
{
	const std::vector<int> &signals = terminating_signals();
	sigemptyset(&mask);
	for (int s : signals)
		sigaddset(&mask, s);
	struct sigaction sa = {};
	sa.sa_handler = handler;
	sa.sa_mask = mask;
	for (size_t i = 0; i < signals.size(); i++) {
		// Reading the old disposition first leaves an ignored signal untouched; its set[i] stays
		// false, so the destructor skips it too.
		if (sigaction(signals[i], nullptr, &old[i]) != 0 || old[i].sa_handler == SIG_IGN)
			continue;
		set[i] = sigaction(signals[i], &sa, nullptr) == 0;
	}
}

signal_guard::~signal_guard()
{
	const std::vector<int> &signals = terminating_signals();
	for (size_t i = 0; i < signals.size(); i++)
		if (set[i])
			sigaction(signals[i], &old[i], nullptr);
}

void signal_guard::block()
{
	sigprocmask(SIG_BLOCK, &mask, &old_mask);
}

void signal_guard::unblock()
{
	// Signals already blocked before block() stay blocked. Calls must not nest: a second block()
	// would overwrite old_mask.
	sigprocmask(SIG_SETMASK, &old_mask, nullptr);
}

void reraise_default(int sig)
{
	int saved = errno;
	struct sigaction dfl = {};
	dfl.sa_handler = SIG_DFL;
	sigemptyset(&dfl.sa_mask);
	// This must precede raise, or the pending signal would run the handler again.
	sigaction(sig, &dfl, nullptr);
	// Blocked while the handler runs; taken, with its default action, on return.
	raise(sig);
	errno = saved;
}
