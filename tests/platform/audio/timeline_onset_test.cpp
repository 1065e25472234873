// The recording against the timeline: every note starts and stops in the WAV file at the sample
// where the timeline puts the byte that turns its voice on or off.
#include <gtest/gtest.h>

#include "support/recordings.h"
#include "platform/audio/timeline_port.h"

namespace psgtune {
namespace {

using test_support::FirstAtLeast;
using test_support::FirstQuietRun;
using test_support::ReadBytes;
using test_support::ScratchFolder;
using test_support::WavSamples;

enum class Slot { kNote, kHold, kRest };

// Voice 1 at attenuation 6 swings about +-1250; half of it marks an edge.
constexpr int kEdgeLevel = 600;
// Longer than any edge of the tone passes through the middle, shorter than any rest.
constexpr std::size_t kQuietRun = 8;

TEST(TimelineOnsetTest, SlotsStartAndStopAtTheirTimelineSamples) {
  // 730 us units: the times fall between samples and between chip steps.
  constexpr long kUnitUs = 730;
  constexpr std::int64_t kPlaybackDelay = 30;
  const Slot slots[] = {Slot::kNote, Slot::kHold, Slot::kRest, Slot::kNote, Slot::kNote,
                        Slot::kRest, Slot::kHold, Slot::kNote, Slot::kHold, Slot::kRest};
  ScratchFolder folder;
  const std::string path = folder.path("run.wav");
  std::vector<std::int64_t> on_us;   // when the volume-on byte is written to a silent voice
  std::vector<std::int64_t> off_us;  // when the volume-off byte is written to a sounding voice
  {
    TimelineOutputs outputs;
    outputs.wav = WavWriter::Open(path).value();
    TimelinePort port(kUnitUs, std::move(outputs));
    bool sounding = false;
    bool silenced = false;
    std::uint8_t latch = 0x80 | 7;  // period 71 (880 Hz) at first, then higher ones
    for (const Slot slot : slots) {
      if (slot == Slot::kNote) {
        if (sounding) off_us.push_back(port.now_us());
        port.write(159);
        port.write(latch++);
        port.write(4);
        sounding = false;
      } else if (slot == Slot::kHold) {
        port.wait(6);
      } else {
        if (sounding) off_us.push_back(port.now_us());
        port.write(159);
        port.wait(3);
        sounding = false;
      }
      // The volume-on pass skips a voice whose last note-or-rest slot was a rest.
      if (slot == Slot::kRest) silenced = true;
      if (slot == Slot::kNote) silenced = false;
      if (!silenced) {
        if (!sounding) on_us.push_back(port.now_us());
        port.write(150);
        sounding = true;
      }
      port.wait(kPlaybackDelay);
    }
  }
  const auto samples = WavSamples(ReadBytes(path));
  ASSERT_EQ(on_us.size(), 4u);
  ASSERT_EQ(off_us.size(), 4u);
  std::size_t from = 0;
  for (std::size_t note = 0; note < on_us.size(); ++note) {
    const std::size_t on = FirstAtLeast(samples, from, kEdgeLevel);
    const std::size_t off = FirstQuietRun(samples, on, kEdgeLevel, kQuietRun);
    EXPECT_NEAR(static_cast<double>(on), static_cast<double>(on_us[note]) * 0.048, 1.0) << note;
    EXPECT_NEAR(static_cast<double>(off), static_cast<double>(off_us[note]) * 0.048, 1.0) << note;
    from = off;
  }
}

}  // namespace
}  // namespace psgtune
