// The PSG stream format of 8-bit sound drivers that run once per video frame, and the same
// stream as data for programs (a C array, assembler data lines).
//
// One byte per chip write: latch bytes (1cctdddd) as written; data bytes as 01dddddd, bit 6 set,
// since bytes below 64 are the stream's control bytes (the chip ignores bit 6 of a data byte).
// Control bytes: 0x38 + n ends the frame and waits n more frames (n from 0 to 7; a longer wait
// repeats it), 0x01 marks where the loop begins, 0x00 ends the data. No header.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/frame_stream.h"

namespace psgtune {

inline constexpr std::uint8_t kPsgEndOfData = 0x00;
inline constexpr std::uint8_t kPsgLoopStart = 0x01;
inline constexpr std::uint8_t kPsgEndOfFrame = 0x38;  // + n: and n more frames to wait
inline constexpr int kPsgLongestExtraWait = 7;
inline constexpr std::uint8_t kPsgDataBit = 0x40;  // set in every data byte of the stream

// The stream of `stream`'s frames, each ended by its control byte, the loop mark before the loop
// frame's writes, the end of data last.
std::vector<std::uint8_t> EncodePsgStream(const FrameStream& stream);

// The C identifier a file's name gives its data: the name without folder and extension, every
// character that cannot stand in an identifier made "_", and "_" in front of a leading digit
// ("music/level-1.h" gives "level_1").
std::string SymbolNameFor(std::string_view path);

// `bytes` as C source: "const unsigned char NAME[] = {...};" with the length constant
// "NAME_length" ("#define"d, so it can size other arrays), sixteen bytes a line.
std::string FormatCArray(std::span<const std::uint8_t> bytes, std::string_view name);

// `bytes` as assembler data: a label "NAME:" and ".db" lines of sixteen bytes, and the length
// as "NAME_length = N" (the ".db" / "label:" syntax of the usual Z80 and 6502 assemblers).
std::string FormatAsmData(std::span<const std::uint8_t> bytes, std::string_view name);

}  // namespace psgtune
