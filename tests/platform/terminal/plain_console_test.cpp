#include "platform/terminal/plain_console.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>

#include "platform/os/signals.h"

namespace psgtune {
namespace {

// A PlainConsole between two pipes: the test writes its input and reads what it shows.
class PipedConsole {
 public:
  PipedConsole() {
    InstallSignalHandlers();
    EXPECT_TRUE(opened_);
  }
  ~PipedConsole() {
    for (const int fd : {input_[0], input_[1], output_[0], output_[1]}) {
      if (fd >= 0) close(fd);
    }
  }

  void type(const std::string& bytes) {
    ASSERT_EQ(write(input_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void end_input() {
    close(input_[1]);
    input_[1] = -1;
  }
  // What was shown so far, once it holds `expected` (waiting at most two seconds for that).
  std::string shown_once_it_holds(const std::string& expected) {
    for (int tries = 0; tries < 200; ++tries) {
      const bool found = shown_.find(expected) != std::string::npos;
      pollfd watched{output_[0], POLLIN, 0};
      if (poll(&watched, 1, found ? 0 : 10) <= 0) {
        if (found) break;
        continue;
      }
      char chunk[256];
      const ssize_t count = read(output_[0], chunk, sizeof chunk);
      if (count > 0) shown_.append(chunk, static_cast<std::size_t>(count));
    }
    return shown_;
  }

 private:
  int input_[2] = {-1, -1};
  int output_[2] = {-1, -1};
  bool opened_ = pipe(input_) == 0 && pipe(output_) == 0;
  std::string shown_;

 public:
  PlainConsole console{input_[0], output_[1]};
};

TEST(PlainConsole, ReadsLinesEndedByLfOrCrLfAndALastLineWithoutEnd) {
  PipedConsole pipes;
  PlainConsole& console = pipes.console;
  pipes.type("6\r\n C3, Q \nlast");
  pipes.end_input();
  EXPECT_EQ(console.read_line("MAKE YOUR CHOICE: "), "6");
  EXPECT_EQ(console.read_line("PITCH, DURATION: "), " C3, Q ");
  EXPECT_EQ(console.read_line("FILE NAME? "), "last");
  EXPECT_EQ(console.read_line("MAKE YOUR CHOICE: "), std::nullopt);
  const std::string prompts = "MAKE YOUR CHOICE: PITCH, DURATION: FILE NAME? MAKE YOUR CHOICE: ";
  EXPECT_EQ(pipes.shown_once_it_holds(prompts), prompts);
}

TEST(PlainConsole, CtrlCAtAPromptShowsThePromptAgain) {
  PipedConsole pipes;
  PlainConsole& console = pipes.console;
  // The signal goes to the thread at the prompt, as Ctrl-C reaches the program's one thread; sent
  // to the process, it could be taken by the typing thread and leave the read unbroken.
  const pthread_t reader = pthread_self();
  std::thread user([&pipes, reader] {
    pipes.shown_once_it_holds("TEMPO: ");
    pthread_kill(reader, SIGINT);
    pipes.shown_once_it_holds("TEMPO: \nTEMPO: ");
    pipes.type("2\n");
  });
  const auto answer = console.read_line("TEMPO: ");
  user.join();
  EXPECT_EQ(answer, "2");
  EXPECT_EQ(pipes.shown_once_it_holds("TEMPO: \nTEMPO: "), "TEMPO: \nTEMPO: ");
}

TEST(PlainConsole, CtrlCBeforeThePromptIsNotTakenForOneAtIt) {
  PipedConsole pipes;
  PlainConsole& console = pipes.console;
  raise(SIGINT);  // as during a playing, before the menu asks again
  pipes.type("1\n");
  EXPECT_EQ(console.read_line("MAKE YOUR CHOICE: "), "1");
  EXPECT_EQ(pipes.shown_once_it_holds("MAKE YOUR CHOICE: "), "MAKE YOUR CHOICE: ");
}

TEST(SignalStop, RaisedByCtrlCAndClearedAsAPlayingStarts) {
  InstallSignalHandlers();
  SignalStop stop;
  stop.clear();
  EXPECT_FALSE(stop.requested());
  raise(SIGINT);
  EXPECT_TRUE(stop.requested());
  stop.clear();
  EXPECT_FALSE(stop.requested());
}

// SIGTERM stays noted for the rest of the process, so it is tried in a child process.
TEST(PlainConsoleDeathTest, SigtermEndsAWaitingPromptAndRaisesTheStop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        PipedConsole pipes;
        PlainConsole& console = pipes.console;
        SignalStop stop;
        std::thread sender([&pipes] {
          pipes.shown_once_it_holds("MAKE YOUR CHOICE: ");
          kill(getpid(), SIGTERM);
        });
        const auto answer = console.read_line("MAKE YOUR CHOICE: ");
        sender.join();
        stop.clear();
        const bool ended = !answer && EndingSignal() == SIGTERM && stop.requested() &&
                           !console.read_line("MAKE YOUR CHOICE: ");
        std::exit(ended ? 7 : 1);
      },
      ::testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace psgtune
