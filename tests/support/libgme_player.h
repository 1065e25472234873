// A VGM file played by libgme, an emulator independent of psgtune's chip model, for the tests
// that check psgtune's VGM files by ear.
#pragma once

#include <gme/gme.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace psgtune::test_support {

// libgme's output of `vgm` at `rate` samples per second, `samples` of them, left channel.
inline std::vector<std::int16_t> PlayWithLibgme(const std::vector<std::uint8_t>& vgm,
                                                std::size_t samples, int rate = 48'000) {
  Music_Emu* emu = nullptr;
  const gme_err_t error = gme_open_data(vgm.data(), static_cast<long>(vgm.size()), &emu, rate);
  EXPECT_EQ(error, nullptr) << error;
  if (emu == nullptr) return {};
  gme_ignore_silence(emu, 1);
  EXPECT_EQ(gme_start_track(emu, 0), nullptr);
  std::vector<short> stereo(2 * samples);
  EXPECT_EQ(gme_play(emu, static_cast<int>(stereo.size()), stereo.data()), nullptr);
  gme_delete(emu);
  std::vector<std::int16_t> left;
  for (std::size_t i = 0; i < stereo.size(); i += 2) left.push_back(stereo[i]);
  return left;
}

}  // namespace psgtune::test_support
