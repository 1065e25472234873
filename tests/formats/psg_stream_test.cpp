#include "formats/psg_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace psgtune {
namespace {

// A reader of the PSG stream written from the format's description, sharing nothing with the
// writer: bytes from 0x40 up are chip writes (bit 6 of a data byte is the chip's unused bit, so
// it is cleared again); 0x38 + n ends the frame and waits n more; 0x01 marks the loop; 0x00 ends.
struct Decoded {
  std::vector<std::vector<std::uint8_t>> frames;
  std::optional<std::size_t> loop_frame;
  bool ended = false;
};

Decoded Decode(const std::vector<std::uint8_t>& stream) {
  Decoded decoded;
  std::vector<std::uint8_t> frame;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    const std::uint8_t byte = stream[i];
    if (byte == 0x00) {
      decoded.ended = true;
      EXPECT_EQ(i + 1, stream.size()) << "bytes after the end of data";
      EXPECT_TRUE(frame.empty()) << "writes after the last frame's end";
      break;
    }
    if (byte == 0x01) {
      EXPECT_FALSE(decoded.loop_frame) << "two loop marks";
      EXPECT_TRUE(frame.empty()) << "the loop mark inside a frame";
      decoded.loop_frame = decoded.frames.size();
    } else if (byte >= 0x38 && byte <= 0x3F) {
      decoded.frames.push_back(frame);
      frame.clear();
      for (int wait = 0; wait < byte - 0x38; ++wait) decoded.frames.emplace_back();
    } else if (byte >= 0x40) {
      frame.push_back(byte >= 0x80 ? byte : static_cast<std::uint8_t>(byte & 0x3F));
    } else {
      ADD_FAILURE() << "control byte " << int{byte} << " has no meaning";
    }
  }
  return decoded;
}

TEST(PsgStream, DecodesBackIntoTheSameWritesPerFrame) {
  FrameStream stream;
  stream.frames = {{0x9F, 0xBF, 0x80, 0x08, 0x96},  // a tone: data byte 8 needs bit 6 set
                   {},
                   {0xA3, 0x3F, 0xB6},  // the lowest divisor high part, 63
                   {},
                   {},
                   {},
                   {},
                   {},
                   {},
                   {},
                   {},
                   {},  // nine empty frames: two control bytes
                   {0xE4, 0xFF},
                   {}};
  stream.loop_frame = 2;
  const auto bytes = EncodePsgStream(stream);
  const Decoded decoded = Decode(bytes);
  EXPECT_TRUE(decoded.ended);
  EXPECT_EQ(decoded.frames, stream.frames);
  EXPECT_EQ(decoded.loop_frame, 2u);
  // Data bytes carry bit 6; latch bytes go out as written.
  EXPECT_EQ(bytes[2], 0x80);
  EXPECT_EQ(bytes[3], 0x48);
}

TEST(PsgStream, LongWaitsRepeatTheControlByte) {
  FrameStream stream;
  stream.frames.assign(20, {});
  stream.frames[0] = {0x9F};
  // The write's frame and 19 empty ones: 8 + 8 + 4 frames.
  EXPECT_EQ(EncodePsgStream(stream), (std::vector<std::uint8_t>{0x9F, 0x3F, 0x3F, 0x3B, 0x00}));
}

TEST(PsgStream, TheLoopMarkBreaksARunOfEmptyFrames) {
  FrameStream stream;
  stream.frames = {{0x9F}, {}, {}, {}, {0xBF}};
  stream.loop_frame = 2;
  EXPECT_EQ(EncodePsgStream(stream),
            (std::vector<std::uint8_t>{0x9F, 0x39, 0x01, 0x39, 0xBF, 0x38, 0x00}));
  EXPECT_EQ(Decode(EncodePsgStream(stream)).frames, stream.frames);
}

TEST(PsgStream, AnEmptyRunIsTheEndOfDataAlone) {
  EXPECT_EQ(EncodePsgStream(FrameStream{}), (std::vector<std::uint8_t>{0x00}));
}

TEST(PsgStream, SymbolNamesAreCIdentifiersFromTheFileName) {
  struct Case {
    const char* path;
    const char* symbol;
  };
  const Case cases[] = {{"music/level-1.h", "level_1"}, {"song.inc", "song"},
                        {"2nd tune.s", "_2nd_tune"},    {"/tmp/ode.to.joy.asm", "ode"},
                        {".hidden", "_hidden"},         {"", "_"}};
  for (const auto& c : cases) EXPECT_EQ(SymbolNameFor(c.path), c.symbol) << c.path;
}

TEST(PsgStream, CArrayAndAssemblerDataHoldTheBytesAndTheirLength) {
  std::vector<std::uint8_t> bytes(18);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(0xF0 + i);
  const std::string c = FormatCArray(bytes, "song");
  EXPECT_NE(c.find("#define song_length 18\n"), std::string::npos) << c;
  EXPECT_NE(c.find("const unsigned char song[] = {\n"
                   "  0xf0, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa, 0xfb, "
                   "0xfc, 0xfd, 0xfe, 0xff,\n"
                   "  0x00, 0x01\n"
                   "};\n"),
            std::string::npos)
      << c;
  const std::string asm_text = FormatAsmData(bytes, "song");
  EXPECT_NE(asm_text.find("song_length = 18\nsong:\n"
                          "  .db $f0, $f1, $f2, $f3, $f4, $f5, $f6, $f7, $f8, $f9, $fa, $fb, "
                          "$fc, $fd, $fe, $ff\n"
                          "  .db $00, $01\n"),
            std::string::npos)
      << asm_text;
}

// The stream made write by write is the stream of the frames they are grouped into, over runs of
// many shapes: writes close together and far apart, a loop in a frame with writes, in an empty
// frame and beyond the end, silence at the end, and no writes at all.
TEST(PsgStreamEncoder, MakesTheStreamOfTheFramesTheWritesGroupInto) {
  std::uint32_t seed = 12345;
  const auto next = [&](std::uint32_t range) {
    seed = seed * 1'103'515'245u + 12'345u;
    return (seed >> 8) % range;
  };
  for (int run = 0; run < 300; ++run) {
    const int rate = run % 2 == 0 ? 50 : 60;
    std::vector<ChipWrite> writes;
    std::int64_t sample = 0;
    const std::uint32_t count = next(60);
    for (std::uint32_t i = 0; i < count; ++i) {
      sample += next(4) == 0 ? next(40'000) : next(600);
      writes.push_back({sample, static_cast<std::uint8_t>(next(256))});
    }
    std::optional<std::int64_t> loop;
    if (next(3) != 0) loop = writes.empty() ? next(5000) : writes[next(count)].sample + next(3);
    const std::int64_t end = sample + next(3) * next(20'000);
    const auto expected = EncodePsgStream(GroupIntoFrames(writes, rate, end, loop));
    PsgStreamEncoder made(rate);
    PsgStreamEncoder counted(rate, true);
    std::vector<std::uint8_t> stream;
    for (PsgStreamEncoder* encoder : {&made, &counted}) {
      bool loop_told = false;  // told in time order, before the writes at its sample
      for (const ChipWrite& write : writes) {
        if (loop && !loop_told && write.sample >= *loop) {
          encoder->loop_starts(*loop);
          loop_told = true;
        }
        encoder->write(write);
        if (encoder == &made) {
          stream.insert(stream.end(), made.bytes().begin(), made.bytes().end());
          made.bytes().clear();
        }
      }
      if (loop && !loop_told) encoder->loop_starts(*loop);
      encoder->finish(end);
    }
    stream.insert(stream.end(), made.bytes().begin(), made.bytes().end());
    EXPECT_EQ(stream, expected) << "run " << run;
    EXPECT_EQ(counted.length(), expected.size()) << "run " << run;
    EXPECT_TRUE(counted.bytes().empty());
  }
}

// The text made a piece at a time is the text made whole, and its length is counted right, for
// every length of line and none.
TEST(PsgStreamText, PiecesMakeTheWholeTextOfTheCountedLength) {
  for (std::size_t length = 0; length <= 50; ++length) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37);
    for (const PsgStreamForm form : {PsgStreamForm::kCArray, PsgStreamForm::kAsmData}) {
      const std::string whole = form == PsgStreamForm::kCArray ? FormatCArray(bytes, "tune_1")
                                                               : FormatAsmData(bytes, "tune_1");
      std::string pieces;
      PsgStreamText text(form, "tune_1", length, pieces);
      for (std::size_t at = 0; at < length; at += 7) {
        text.add(std::span(bytes).subspan(at, std::min<std::size_t>(7, length - at)));
      }
      text.finish();
      EXPECT_EQ(pieces, whole) << length;
      EXPECT_EQ(PsgStreamFormLength(form, "tune_1", length), whole.size()) << length;
    }
    EXPECT_EQ(PsgStreamFormLength(PsgStreamForm::kBytes, "tune_1", length), length);
  }
}

}  // namespace
}  // namespace psgtune
