// A small Standard MIDI File reader written from the format's description (chunks,
// variable-length delta times, channel and meta events), for the tests of the MIDI writer: it
// finds every note with its ticks and refuses a file that breaks the format.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace psgtune::test_support {

// A note as a reader sees it: its key and its ticks.
struct HeardNote {
  // Zero-based, the low four bits of the status byte: 0x93 gives 3.
  int channel;
  int key;
  std::int64_t on;
  std::int64_t off;
  bool operator==(const HeardNote&) const = default;
};

struct ReadTrack {
  std::string name;
  std::vector<HeardNote> notes;
  // Stays -1 when the track has no such event; its absence alone does not clear ok.
  std::int64_t end = -1;  // the end-of-track event's tick
  std::int64_t tempo = -1;
  std::vector<int> time_signature;  // numerator, log2 denominator, clocks, 32nds
  // The velocity of the track's last note-on, so an earlier, different one is not kept.
  int velocity = -1;
};

struct ReadFile {
  int format = -1;
  int division = -1;
  std::vector<ReadTrack> tracks;
  // Once false it stays false; what was read before the failure remains in the other fields.
  bool ok = true;
};

class Reader {
 public:
  explicit Reader(const std::string& bytes) : bytes_(bytes) {}

  ReadFile read() {
    ReadFile file;
    if (text(4) != "MThd" || number(4) != 6) return Failed(file);
    file.format = static_cast<int>(number(2));
    const auto tracks = number(2);
    file.division = static_cast<int>(number(2));
    for (std::uint64_t t = 0; t < tracks && file.ok; ++t) {
      if (text(4) != "MTrk") return Failed(file);
      const auto length = static_cast<std::size_t>(number(4));
      // Taken after the length field has been consumed, so it counts from the chunk's first event.
      const std::size_t end = at_ + length;
      file.tracks.push_back(track(end, file.ok));
      // An event that runs over the chunk's declared length leaves at_ beyond end.
      if (at_ != end) file.ok = false;
    }
    if (at_ != bytes_.size()) file.ok = false;
    return file;
  }

 private:
  static ReadFile Failed(ReadFile& file) {
    file.ok = false;
    return file;
  }
  // The cast keeps bytes from 0x80 up positive, so -1 can only mean the end of the data.
  int byte() { return at_ < bytes_.size() ? static_cast<unsigned char>(bytes_[at_++]) : -1; }
  std::uint64_t number(int width) {
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i) value = value << 8 | static_cast<std::uint64_t>(byte());
    return value;
  }
  std::string text(std::size_t count) {
    std::string out = bytes_.substr(at_, count);
    at_ += count;
    return out;
  }
  // At most four bytes, seven bits each: 0x83 0x60 gives 3 * 128 + 96 = 480. A fourth byte with
  // bit 7 still set, or the end of the data, clears ok.
  std::int64_t variable(bool& ok) {
    std::int64_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const int b = byte();
      if (b < 0) break;
      value = value << 7 | (b & 0x7F);
      if ((b & 0x80) == 0) return value;
    }
    ok = false;
    return value;
  }
  ReadTrack track(std::size_t end, bool& ok) {
    ReadTrack track;
    std::int64_t tick = 0;
    std::map<std::pair<int, int>, std::int64_t> sounding;
    while (at_ < end && ok) {
      tick += variable(ok);
      // Each event must carry its own status byte. Under running status a data byte such as 0x3C
      // would land here, give kind 0x30 and be refused by the last branch.
      const int status = byte();
      if (status == 0xFF) {
        const int type = byte();
        const std::string data = text(static_cast<std::size_t>(variable(ok)));
        if (type == 0x03) track.name = data;
        if (type == 0x51) track.tempo = Number(data);
        if (type == 0x58) {
          for (const char c : data) track.time_signature.push_back(static_cast<unsigned char>(c));
        }
        if (type == 0x2F) track.end = tick;
        continue;
      }
      const int kind = status & 0xF0;
      const int channel = status & 0x0F;
      // A program change has one data byte, not two; reading a second would swallow the next delta
      // time.
      if (kind == 0xC0) {
        byte();
        continue;
      }
      const int key = byte();
      const int velocity = byte();
      // A note-on with velocity 0 counts as a note-off, so it goes to the next branch.
      if (kind == 0x90 && velocity > 0) {
        if (sounding.count({channel, key}) != 0) ok = false;  // a key started twice
        sounding[{channel, key}] = tick;
        track.velocity = velocity;
      } else if (kind == 0x80 || kind == 0x90) {
        const auto found = sounding.find({channel, key});
        if (found == sounding.end()) {
          ok = false;
          continue;
        }
        // Notes are listed in the order they end, not the order they start.
        track.notes.push_back({channel, key, found->second, tick});
        sounding.erase(found);
      } else {
        ok = false;
      }
    }
    if (!sounding.empty()) ok = false;  // a note never ended
    return track;
  }
  static std::int64_t Number(const std::string& data) {
    std::int64_t value = 0;
    for (const char c : data) value = value << 8 | static_cast<unsigned char>(c);
    return value;
  }

  // A reference, not a copy: the string must outlive the Reader.
  const std::string& bytes_;
  // Never rewound, so a Reader serves for one read().
  std::size_t at_ = 0;
};

}  // namespace psgtune::test_support
