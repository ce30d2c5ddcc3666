// fork/exec with three pipes and poll(), so large inputs and outputs never
// deadlock; arguments go straight to execvp, never through a shell. The
// child runs in a process group of its own (with whatever it starts: cpp's
// cc1), which a terminating signal to the tool ends before the tool ends.
#include "run_program.h"
#include "tools/signal_guard.h"
#include "tools/tool_error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {
void close_fd(int &fd)
{
	if (fd >= 0)
		close(fd);
	fd = -1;
}

// A compiler's message is kept to this; the rest is a flood of the same.
const size_t max_err = 1u << 20;

// The running child's process group, for the handler.
volatile sig_atomic_t child_group = 0;

extern "C" void end_child_and_reraise(int sig)
{
	pid_t group = child_group;
	if (group > 0) {
		kill(-group, SIGKILL);
		int st;
		while (waitpid(group, &st, 0) < 0 && errno == EINTR) {
		}
	}
	reraise_default(sig);
}

// The environment without the variables named in drop (NAME, no "=").
std::vector<char *> environment_without(const std::vector<std::string> &drop)
{
	std::vector<char *> env;
	for (char **e = environ; e && *e; e++) {
		const char *eq = strchr(*e, '=');
		size_t n = eq ? (size_t)(eq - *e) : strlen(*e);
		bool dropped = std::any_of(drop.begin(), drop.end(), [&](const std::string &d) {
			return d.size() == n && d.compare(0, n, *e, n) == 0;
		});
		if (!dropped)
			env.push_back(*e);
	}
	env.push_back(nullptr);
	return env;
}

// dup2 onto the same number leaves close-on-exec set (the pipe took a
// descriptor 0 to 2 that was free), so that case clears it instead.
void move_fd(int from, int to)
{
	if (from == to)
		fcntl(to, F_SETFD, 0);
	else
		dup2(from, to);
}

// SIGPIPE held off while writing to the child, and one the writes raised
// taken away, so a child that stops reading is an error of its own and the
// tool's SIGPIPE stays what it was for its own output.
struct sigpipe_hold {
	sigset_t pipe_only, old;
	bool was_pending = false;
	sigpipe_hold()
	{
		sigemptyset(&pipe_only);
		sigaddset(&pipe_only, SIGPIPE);
		sigset_t pending;
		sigpending(&pending);
		was_pending = sigismember(&pending, SIGPIPE);
		sigprocmask(SIG_BLOCK, &pipe_only, &old);
	}
	~sigpipe_hold()
	{
		sigset_t pending;
		sigpending(&pending);
		if (!was_pending && sigismember(&pending, SIGPIPE)) {
			struct timespec none = {};
			while (sigtimedwait(&pipe_only, nullptr, &none) < 0 && errno == EINTR) {
			}
		}
		sigprocmask(SIG_SETMASK, &old, nullptr);
	}
};
} // namespace

program_result run_program(const std::vector<std::string> &argv, const std::string &input,
			   const std::vector<std::string> &drop_env, size_t max_out)
{
	int in[2], out[2], err[2], status_pipe[2];
	if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC) ||
	    pipe2(status_pipe, O_CLOEXEC))
		throw tool_error(argv[0], std::string("cannot create pipes: ") + strerror(errno));

	std::vector<char *> args;
	for (const std::string &a : argv)
		args.push_back(const_cast<char *>(a.c_str()));
	args.push_back(nullptr);
	std::vector<char *> env = environment_without(drop_env);

	// From before the fork until the child's group is known, so a signal
	// then leaves no child behind.
	signal_guard guard(end_child_and_reraise);
	guard.block();
	pid_t pid = fork();
	if (pid < 0) {
		guard.unblock();
		throw tool_error(argv[0], std::string("cannot fork: ") + strerror(errno));
	}
	if (pid == 0) {
		setpgid(0, 0);
		// The child starts with the tool's signal mask and dispositions.
		for (size_t i = 0; i < guard.set.size(); i++)
			if (guard.set[i])
				sigaction(terminating_signals()[i], &guard.old[i], nullptr);
		sigprocmask(SIG_SETMASK, &guard.old_mask, nullptr);
		move_fd(in[0], 0);
		move_fd(out[1], 1);
		move_fd(err[1], 2);
		execvpe(args[0], args.data(), env.data());
		int e = errno;
		(void)!write(status_pipe[1], &e, sizeof(e));
		_exit(127);
	}
	setpgid(pid, pid);
	child_group = pid;
	guard.unblock();

	close(in[0]);
	close(out[1]);
	close(err[1]);
	close(status_pipe[1]);
	int fds[3] = { in[1], out[0], err[0] };
	program_result r;
	size_t written = 0;
	if (input.empty())
		close_fd(fds[0]);

	{
		sigpipe_hold hold;
		while (fds[0] >= 0 || fds[1] >= 0 || fds[2] >= 0) {
			pollfd p[3];
			for (int i = 0; i < 3; i++)
				p[i] = { fds[i], (short)(i == 0 ? POLLOUT : POLLIN), 0 };
			if (poll(p, 3, -1) < 0) {
				if (errno == EINTR)
					continue;
				break;
			}
			if (fds[0] >= 0 && p[0].revents) {
				ssize_t n = write(fds[0], input.data() + written, input.size() - written);
				if (n > 0)
					written += (size_t)n;
				if (n < 0 || written == input.size())
					close_fd(fds[0]);
			}
			for (int i = 1; i < 3; i++) {
				if (fds[i] < 0 || !p[i].revents)
					continue;
				char buf[65536];
				ssize_t n = read(fds[i], buf, sizeof(buf));
				std::string &into = i == 1 ? r.out : r.err;
				size_t room = (i == 1 ? max_out : max_err) - std::min(into.size(), i == 1 ? max_out : max_err);
				if (n > 0)
					into.append(buf, std::min((size_t)n, room));
				else if (n == 0 || errno != EINTR)
					close_fd(fds[i]);
				if (i == 1 && n > 0 && (size_t)n > room) {
					r.out_cut = true;
					kill(-pid, SIGKILL);
					close_fd(fds[0]);
					close_fd(fds[1]);
				}
			}
		}
	}

	int exec_errno = 0;
	bool exec_failed = read(status_pipe[0], &exec_errno, sizeof(exec_errno)) == sizeof(exec_errno);
	close(status_pipe[0]);
	int st = 0;
	struct rusage usage = {};
	while (wait4(pid, &st, 0, &usage) < 0 && errno == EINTR) {
	}
	guard.block();
	child_group = 0;
	guard.unblock();
	r.max_rss_kb = usage.ru_maxrss;
	if (exec_failed)
		throw tool_error(argv[0], std::string("cannot run: ") + strerror(exec_errno));
	r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
	return r;
}
