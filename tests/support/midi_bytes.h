// Standard MIDI File bytes written by hand in tests, for what no writer produces on purpose
// (running status across meta events, broken chunks): the chunks, variable-length numbers and
// events, from the format's description.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace psgtune::midi_bytes {

inline std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (const int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

inline std::string BigEndian(std::uint64_t value, int width) {
  std::string out;
  for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<char>(value >> (8 * i)));
  return out;
}

// A variable-length number: seven bits a byte, the highest first, bit 7 on all but the last.
inline std::string Number(std::uint64_t value) {
  std::string out(1, static_cast<char>(value & 0x7F));
  while ((value >>= 7) > 0) out.insert(out.begin(), static_cast<char>(0x80 | (value & 0x7F)));
  return out;
}

inline std::string Header(int format, int tracks, int division) {
  return "MThd" + BigEndian(6, 4) + BigEndian(format, 2) + BigEndian(tracks, 2) +
         BigEndian(division, 2);
}

inline std::string Chunk(const std::string& type, const std::string& data) {
  return type + BigEndian(data.size(), 4) + data;
}

inline std::string Track(const std::string& events) { return Chunk("MTrk", events); }

// An event after `delta` ticks.
inline std::string At(std::uint64_t delta, const std::string& event) {
  return Number(delta) + event;
}

inline std::string Meta(int type, const std::string& data) {
  return Bytes({0xFF, type}) + Number(data.size()) + data;
}

inline std::string EndOfTrack(std::uint64_t delta = 0) { return At(delta, Meta(0x2F, "")); }

inline std::string Tempo(std::uint32_t microseconds_per_quarter) {
  return Meta(0x51, BigEndian(microseconds_per_quarter, 3));
}

inline std::string TimeSignature(int numerator, int denominator_power) {
  return Meta(0x58, Bytes({numerator, denominator_power, 24, 8}));
}

inline std::string Text(const std::string& text) { return Meta(0x01, text); }

// Note-on and note-off of `key` on `channel` (1 to 16).
inline std::string On(int channel, int key, int velocity = 64) {
  return Bytes({0x90 | (channel - 1), key, velocity});
}
inline std::string Off(int channel, int key) { return Bytes({0x80 | (channel - 1), key, 0}); }

// A file of one track, format 0.
inline std::string SingleTrack(const std::string& events, int division = 480) {
  return Header(0, 1, division) + Track(events);
}

}  // namespace psgtune::midi_bytes
