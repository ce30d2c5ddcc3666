// fork/exec with three pipes and poll(), so large inputs and outputs never
// deadlock; arguments go straight to execvp, never through a shell.
#include "run_program.h"
#include "tools/tool_error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
void close_fd(int &fd)
{
	if (fd >= 0)
		close(fd);
	fd = -1;
}
} // namespace

program_result run_program(const std::vector<std::string> &argv, const std::string &input)
{
	int in[2], out[2], err[2], status_pipe[2];
	if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC) ||
	    pipe2(status_pipe, O_CLOEXEC))
		throw tool_error(argv[0], std::string("cannot create pipes: ") + strerror(errno));

	std::vector<char *> args;
	for (const std::string &a : argv)
		args.push_back(const_cast<char *>(a.c_str()));
	args.push_back(nullptr);

	pid_t pid = fork();
	if (pid < 0)
		throw tool_error(argv[0], std::string("cannot fork: ") + strerror(errno));
	if (pid == 0) {
		dup2(in[0], 0);
		dup2(out[1], 1);
		dup2(err[1], 2);
		execvp(args[0], args.data());
		int e = errno;
		(void)!write(status_pipe[1], &e, sizeof(e));
		_exit(127);
	}

	close(in[0]);
	close(out[1]);
	close(err[1]);
	close(status_pipe[1]);
	int fds[3] = { in[1], out[0], err[0] };
	program_result r;
	size_t written = 0;
	signal(SIGPIPE, SIG_IGN);
	if (input.empty())
		close_fd(fds[0]);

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
			if (n > 0)
				(i == 1 ? r.out : r.err).append(buf, (size_t)n);
			else if (n == 0 || errno != EINTR)
				close_fd(fds[i]);
		}
	}

	int exec_errno = 0;
	bool exec_failed = read(status_pipe[0], &exec_errno, sizeof(exec_errno)) == sizeof(exec_errno);
	close(status_pipe[0]);
	int st = 0;
	struct rusage usage = {};
	while (wait4(pid, &st, 0, &usage) < 0 && errno == EINTR) {
	}
	r.max_rss_kb = usage.ru_maxrss;
	if (exec_failed)
		throw tool_error(argv[0], std::string("cannot run: ") + strerror(exec_errno));
	r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
	return r;
}
