#include "platform/audio/wav_writer.h"

#include <gtest/gtest.h>

#include "formats/wav_file.h"
#include "platform/audio/timeline_port.h"
#include "support/recordings.h"

namespace psgtune {
namespace {

using test_support::FieldAt;
using test_support::ReadBytes;
using test_support::ScratchFolder;

class WavFileTest : public ::testing::Test {
 protected:
  // A port that records only the WAV file, with no sound.
  std::unique_ptr<TimelinePort> MakePort(long delay_unit_us) {
    TimelineOutputs outputs;
    auto opened = WavWriter::Open(path);
    EXPECT_TRUE(opened.ok()) << opened.why();
    outputs.wav = std::move(opened).value();
    return std::make_unique<TimelinePort>(delay_unit_us, std::move(outputs));
  }

  ScratchFolder folder;
  std::string path = folder.path("run.wav");
};

void ExpectHeaderFor(const std::vector<std::uint8_t>& file, std::uint32_t samples) {
  ASSERT_GE(file.size(), 44u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
  EXPECT_EQ(FieldAt(file, 4, 4), 36 + 2 * samples);
  EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(FieldAt(file, 16, 4), 16u);
  EXPECT_EQ(FieldAt(file, 20, 2), 1u);       // PCM
  EXPECT_EQ(FieldAt(file, 22, 2), 1u);       // mono
  EXPECT_EQ(FieldAt(file, 24, 4), 48'000u);  // samples per second
  EXPECT_EQ(FieldAt(file, 28, 4), 96'000u);  // bytes per second
  EXPECT_EQ(FieldAt(file, 32, 2), 2u);       // bytes per sample
  EXPECT_EQ(FieldAt(file, 34, 2), 16u);      // bits per sample
  EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data");
  EXPECT_EQ(FieldAt(file, 40, 4), 2 * samples);
  EXPECT_EQ(file.size(), 44 + 2 * samples);
}

TEST_F(WavFileTest, AnEmptyRunLeavesAnEmptyRecording) {
  MakePort(1000).reset();
  ExpectHeaderFor(ReadBytes(path), 0);
}

TEST_F(WavFileTest, HeaderIsValidAtEveryIdleAndAtTheEnd) {
  auto port = MakePort(1000);
  port->wait(1000);
  port->idle();
  // The chip model may hold its last few samples back until the end of the run.
  const auto at_idle = ReadBytes(path);
  const std::uint32_t held = FieldAt(at_idle, 40, 4) / 2;
  EXPECT_LE(held, 48'000u);
  EXPECT_GE(held, 48'000u - 480);
  ExpectHeaderFor(at_idle, held);

  for (const int byte : {159, 142, 8, 150}) port->write(static_cast<std::uint8_t>(byte));
  port->wait(200);
  port.reset();
  // 1 s, then four writes of 2 ms and 200 ms: 1.208 s in all.
  ExpectHeaderFor(ReadBytes(path), 57'984);
}

TEST_F(WavFileTest, LengthFollowsTheTimelineWithoutDrift) {
  // 7 us units: a wait of one unit is 0.336 samples, less than a chip step of 8 us.
  {
    auto port = MakePort(7);
    for (int i = 0; i < 100'000; ++i) port->wait(1);
  }
  ExpectHeaderFor(ReadBytes(path), 33'600);  // 0.7 s
}

// The recording holds the samples as they were made, low byte first, whatever the host's order.
TEST_F(WavFileTest, SamplesAreWrittenLowByteFirst) {
  {
    auto wav = WavWriter::Open(path).value();
    const std::vector<std::int16_t> samples = {0, 1, -1, 0x1234, -32768, 32767, 0x00FF, -256};
    wav->append(samples);
    wav->append(std::span(samples).first(3));
  }
  const std::vector<std::uint8_t> expected = {0x00, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0x34, 0x12,
                                              0x00, 0x80, 0xFF, 0x7F, 0xFF, 0x00, 0x00, 0xFF,
                                              0x00, 0x00, 0x01, 0x00, 0xFF, 0xFF};
  const auto file = ReadBytes(path);
  ExpectHeaderFor(file, 11);
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 44, file.end()), expected);
  // The way taken on big-endian hosts gives the same bytes.
  const std::vector<std::int16_t> samples = {0x1234, -2, 0x7F80};
  std::vector<std::uint8_t> bytes(6);
  PutLittleEndianSamples(samples, bytes);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x34, 0x12, 0xFE, 0xFF, 0x80, 0x7F}));
}

TEST_F(WavFileTest, AFileThatCannotBeCreatedIsReported) {
  const auto opened = WavWriter::Open(folder.path("missing/run.wav"));
  ASSERT_FALSE(opened.ok());
  EXPECT_NE(opened.why().find("missing/run.wav"), std::string::npos) << opened.why();
}

}  // namespace
}  // namespace psgtune
