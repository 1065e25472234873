// Helpers for the tests of the chip outputs: scratch files, and readers for the WAV and VGM
// files that the timeline port writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace psgtune::test_support {

// A fresh scratch folder for one test, removed with everything in it when the test ends.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string path(const std::string& name) const { return (folder_ / name).string(); }

 private:
  std::filesystem::path folder_;
};

std::vector<std::uint8_t> ReadBytes(const std::string& path);

// Little-endian field of `width` bytes at `offset`.
std::uint32_t FieldAt(const std::vector<std::uint8_t>& bytes, std::size_t offset, int width);

// The samples of a 44-byte-header 16-bit mono WAV file (the data chunk's size as the header says).
std::vector<std::int16_t> WavSamples(const std::vector<std::uint8_t>& file);

// A VGM file's data read back: the chip writes with the sample at which each falls.
struct VgmWrite {
  std::int64_t sample;
  std::uint8_t byte;
  bool operator==(const VgmWrite&) const = default;
};
struct VgmData {
  std::vector<VgmWrite> writes;
  std::int64_t samples = 0;    // all waits added up
  std::size_t end_offset = 0;  // where the 0x66 stands
  bool ended = false;          // a 0x66 was found before the bytes ran out
  bool unknown_command = false;
};
VgmData ReadVgmData(const std::vector<std::uint8_t>& file);

// The frequency of the tone in samples [begin, end) of a 48 kHz stream, from the upward
// crossings of its middle level (with a margin, so that ripple does not count); 0 for none.
double ToneFrequency(const std::vector<std::int16_t>& samples, std::size_t begin, std::size_t end);

// The first sample from `from` on whose size is at least `level`; samples.size() for none.
std::size_t FirstAtLeast(const std::vector<std::int16_t>& samples, std::size_t from, int level);

// The first sample from `from` on from which `run` samples in a row are all smaller than
// `level`; samples.size() for none.
std::size_t FirstQuietRun(const std::vector<std::int16_t>& samples, std::size_t from, int level,
                          std::size_t run);

}  // namespace psgtune::test_support
