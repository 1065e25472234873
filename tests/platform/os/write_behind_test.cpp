// The thread that runs a file's writes behind the rendering: its jobs run in order, one at a
// time, wait() and the end wait for them, and no signal reaches it.
#include "platform/os/write_behind.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>
#include <vector>

namespace psgtune {
namespace {

TEST(WriteBehindTest, JobsRunInOrderBehindTheCaller) {
  std::vector<int> ran;  // touched by the jobs only, read after wait()
  const std::thread::id caller = std::this_thread::get_id();
  bool elsewhere = true;
  {
    WriteBehind behind(2);
    for (int i = 0; i < 50; ++i) {
      behind.hand_on([&, i] {
        if (i % 7 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        elsewhere = elsewhere && std::this_thread::get_id() != caller;
        ran.push_back(i);
      });
    }
    behind.wait();
    ASSERT_EQ(ran.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(ran[i], i);
    EXPECT_TRUE(elsewhere);
    for (int i = 50; i < 60; ++i) behind.hand_on([&, i] { ran.push_back(i); });
  }  // the end waits for the jobs still handed on
  EXPECT_EQ(ran.size(), 60u);
}

// Signals reach the thread that notes them, never the writing thread; the caller's mask is as
// it was.
TEST(WriteBehindTest, TheThreadTakesNoSignals) {
  sigset_t before;
  pthread_sigmask(SIG_SETMASK, nullptr, &before);
  sigset_t in_thread;
  sigemptyset(&in_thread);
  {
    WriteBehind behind(0);
    behind.hand_on([&] { pthread_sigmask(SIG_SETMASK, nullptr, &in_thread); });
  }
  for (const int signo : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ, SIGPIPE}) {
    EXPECT_TRUE(sigismember(&in_thread, signo)) << signo;
  }
  sigset_t after;
  pthread_sigmask(SIG_SETMASK, nullptr, &after);
  for (const int signo : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ, SIGPIPE}) {
    EXPECT_EQ(sigismember(&after, signo), sigismember(&before, signo)) << signo;
  }
}

}  // namespace
}  // namespace psgtune
