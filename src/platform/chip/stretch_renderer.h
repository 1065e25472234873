// The chip rendered on several threads at once, for a render that nothing plays as it is made.
//
// The caller's thread runs only the chip model's counters and notes the writes and runs; the
// stream is cut into stretches of about kStretchSamples, each made apart on one of the threads
// (BandLimitedSteps::defer_reads) from the chip as it stood a little before the stretch's start,
// so that the steps of the edges just before the cut reach the stretch's first samples as they
// would in one piece. Each stretch's samples are written once the one before it has given the
// level its own start from: that hand-on, a multiply and an add for every eight samples, is all
// that waits for the stretches before. The samples are those that ChipRenderer makes on one
// thread, to the bit, and they come out in order, a stretch at a time.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "platform/chip/band_limited_steps.h"
#include "platform/chip/simd_path.h"
#include "platform/chip/sn76489.h"

namespace psgtune {

class StretchRenderer {
 public:
  // Samples a stretch holds at least (2.7 s): many times the reach of a step, so that the edges
  // made again before each cut cost little, so many that a stretch's work outweighs handing it
  // on, and few enough that its steps (4 bytes a sample) stay in a core's own cache until its
  // samples are written. The first are shorter (0.68 s, each twice the one before), so that the
  // first samples come out soon.
  static constexpr std::int64_t kStretchSamples = 131'072;
  static constexpr std::int64_t kFirstStretchSamples = 32'768;

  // A renderer of `chip` (at power-up) into steps made like `steps`, on the SIMD path `path`, on
  // `threads` threads besides the caller's. The threads start with the first stretch cut.
  StretchRenderer(const Sn76489& chip, const BandLimitedSteps& steps, SimdPath path, int threads);
  // Waits for the stretches being made, then ends the threads.
  ~StretchRenderer();
  StretchRenderer(const StretchRenderer&) = delete;
  StretchRenderer& operator=(const StretchRenderer&) = delete;

  // As ChipRenderer's: render() returns the samples of the next stretch once it is made (of
  // several, joined, when one run handed on more than the threads keep ahead), finish() those of
  // the first stretch still to come and more() each of the others in turn. What a thread failed
  // with (std::bad_alloc: no memory for a stretch's steps or samples) is thrown on the caller's
  // thread by the call that waits for that stretch, and by every call that waits after it; when
  // no thread can start, std::bad_alloc is thrown, and as many as can start share the work.
  void reset();
  void write(std::uint8_t byte);
  std::span<const std::int16_t> render(std::int64_t steps);
  std::span<const std::int16_t> finish();
  std::span<const std::int16_t> more();
  // The registers as the writes left them (the counters may lag behind).
  const Sn76489& chip() const { return chip_; }

 private:
  struct Command;
  struct Stretch;
  // A point where a stretch can start adding its steps: the chip and where the reads stood after
  // a run, and the commands that followed it.
  struct Mark {
    Sn76489 chip;
    std::int64_t read_end;
    std::size_t command;
  };

  void catch_up();
  void after_run();
  void cut(const Mark& from, std::int64_t at);
  void hand_on(std::unique_ptr<Stretch> stretch);
  std::unique_ptr<Stretch> new_stretch();
  void add_steps(Stretch& stretch);
  void work();
  void settle_in_turn(std::unique_lock<std::mutex>& lock);
  void take_first();
  void take_next();
  std::span<const std::int16_t> collect();
  void give_back_returned();
  void start_threads();
  void fail(std::unique_lock<std::mutex>& lock);
  void throw_failure();

  Sn76489 chip_;                // the registers and counters, run on the caller's thread
  std::int64_t uncounted_ = 0;  // steps run that chip_'s counters have not counted yet
  BandLimitedSteps steps_;      // the times of the reads, and the steps' kernels for every stretch
  SimdPath path_;
  int threads_wanted_;
  std::unique_ptr<Stretch> current_;  // being noted
  std::vector<Mark> marks_;           // the last few in the current stretch
  std::int64_t next_index_ = 0;
  std::int64_t stretch_samples_ = kFirstStretchSamples;  // the length of the next cut
  std::vector<std::unique_ptr<Stretch>> spare_;
  std::vector<std::unique_ptr<Stretch>> returned_;  // their samples returned by the last call
  SampleBuffer joined_;  // the samples of several stretches returned at once

  std::mutex mutex_;
  std::condition_variable work_to_take_;            // steps to add or samples to write, or the end
  std::condition_variable made_;                    // a stretch made: for the caller's thread
  std::deque<std::unique_ptr<Stretch>> handed_on_;  // in order; the first returned first
  std::deque<Stretch*> to_add_;                     // handed on, their steps not yet taken on
  std::deque<Stretch*> to_write_;                   // settled, their samples not yet taken on
  std::int64_t next_to_settle_ = 0;                 // the stretch settled next
  float level_ = 0.0f;                              // the level at that stretch's start
  bool settling_ = false;                           // a thread is settling stretches
  std::atomic<std::int64_t> made_count_{0};         // stretches made, read without the lock
  std::int64_t returned_count_ = 0;                 // stretches taken by the caller
  bool ending_ = false;
  std::exception_ptr failure_;  // what a thread failed with: no more work is done
  std::vector<std::thread> threads_;
};

}  // namespace psgtune
