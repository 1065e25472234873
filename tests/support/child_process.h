// Runs a piece of a test in a forked child process, for what must not touch the test process
// itself: a file size limit, another user.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace psgtune::test_support {

// Runs `body` in a forked child and returns the text it returned, passed back through a pipe.
// The child ends with _exit, so none of the parent's tear-down runs twice.
inline std::string RunInChild(const std::function<std::string()>& body) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return "NO PIPE";
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    const std::string result = body();
    const auto written = write(pipe_ends[1], result.data(), result.size());
    _exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
  }
  close(pipe_ends[1]);
  std::string result;
  char chunk[256];
  for (ssize_t got; (got = read(pipe_ends[0], chunk, sizeof chunk)) > 0;) {
    result.append(chunk, static_cast<std::size_t>(got));
  }
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child process failed";
  return result;
}

// Makes the calling process the user "nobody", for whom permission bits count even where the
// tests run as root. False when it cannot.
inline bool BecomeNobody() {
  constexpr uid_t kNobody = 65534;
  return setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

}  // namespace psgtune::test_support
