// libgme's streaming render of a VGM file to a WAV file, the yardstick of the whole-process
// bench (process_bench.py): 48 kHz, 16-bit, mono (libgme's left channel), the samples made a
// piece at a time and written as they are made, through a buffer of a mebibyte as psgtune's own
// WAV files are. The length is the VGM header's total, at 48 kHz.
//
//   gme_stream IN.vgm OUT.wav
#include <gme/gme.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

constexpr long kRate = 48'000;
constexpr std::size_t kFramesPerPiece = 4096;
constexpr std::size_t kFileBufferBytes = std::size_t{1} << 20;

void Put32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::array<std::uint8_t, 44> WavHeader(std::uint32_t data_bytes) {
  std::array<std::uint8_t, 44> header{'R', 'I', 'F', 'F', 0,  0, 0, 0, 'W', 'A', 'V', 'E',
                                      'f', 'm', 't', ' ', 16, 0, 0, 0, 1,   0,   1,   0};
  Put32(&header[4], 36 + data_bytes);
  Put32(&header[24], kRate);
  Put32(&header[28], kRate * 2);
  header[32] = 2;
  header[34] = 16;
  header[36] = 'd', header[37] = 'a', header[38] = 't', header[39] = 'a';
  Put32(&header[40], data_bytes);
  return header;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gme_stream IN.vgm OUT.wav\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<char> vgm{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (vgm.size() < 0x40) {
    std::fprintf(stderr, "gme_stream: %s is not a VGM file\n", argv[1]);
    return 1;
  }
  std::uint32_t total_44k = 0;
  for (int i = 3; i >= 0; --i)
    total_44k = total_44k << 8 | static_cast<std::uint8_t>(vgm[0x18 + i]);
  const std::int64_t frames = std::int64_t{total_44k} * kRate / 44'100;

  Music_Emu* emu = nullptr;
  if (const char* error = gme_open_data(vgm.data(), static_cast<long>(vgm.size()), &emu, kRate)) {
    std::fprintf(stderr, "gme_stream: %s\n", error);
    return 1;
  }
  gme_ignore_silence(emu, 1);
  gme_start_track(emu, 0);

  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  const auto buffer = std::make_unique<char[]>(kFileBufferBytes);
  std::setvbuf(out, buffer.get(), _IOFBF, kFileBufferBytes);
  const auto header = WavHeader(static_cast<std::uint32_t>(frames * 2));
  bool written = std::fwrite(header.data(), 1, header.size(), out) == header.size();
  std::vector<short> stereo(2 * kFramesPerPiece);
  std::vector<std::int16_t> mono(kFramesPerPiece);
  for (std::int64_t left = frames; written && left > 0;) {
    const auto now = static_cast<std::size_t>(
        std::min<std::int64_t>(left, static_cast<std::int64_t>(kFramesPerPiece)));
    gme_play(emu, static_cast<int>(2 * now), stereo.data());
    for (std::size_t i = 0; i < now; ++i) mono[i] = stereo[2 * i];
    written = std::fwrite(mono.data(), 2, now, out) == now;
    left -= static_cast<std::int64_t>(now);
  }
  gme_delete(emu);
  if (std::fclose(out) != 0 || !written) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
