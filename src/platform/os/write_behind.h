// A thread of its own that runs a file's writes behind the thread that makes what they carry:
// the render makes the next buffers of samples while the last ones go to the file, so that a
// render takes about as long as the longer of the two, not their sum.
//
// The jobs run one at a time, in the order handed on; up to `most_waiting` of them wait their
// turn, and handing on one more waits for the first of them to start. The thread takes no
// signals, so that every signal reaches the thread that runs the render and notes it; a write
// beyond the file size limit fails on it as it would on any other (EFBIG).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace psgtune {

class WriteBehind {
 public:
  // Throws std::bad_alloc when the thread cannot start.
  explicit WriteBehind(std::size_t most_waiting);
  // Waits for the jobs handed on, then ends the thread.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Runs `job` on the thread after those handed on before it. What the job writes, the caller
  // reads after wait().
  void hand_on(std::function<void()> job);

  // Returns once every job handed on has ended.
  void wait();

 private:
  void run();

  const std::size_t most_waiting_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;  // the first runs, or is about to
  bool ending_ = false;
  std::thread thread_;  // started last, once the members it uses are made
};

}  // namespace psgtune
