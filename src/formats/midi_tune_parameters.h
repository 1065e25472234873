// The text event by which psgtune's own MIDI files carry the five tune parameters, so that an
// import of such a file restores them exactly: "psgtune tune 1 16 20 3 4" (shortest note in
// sixteenths, slots per measure, measure count, voice count, tempo; each number in its shortest
// decimal form). A file written with the played timing carries "psgtune timing played" as well:
// its notes then start and end within their slots, where the sound does. Pure: text in and out.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace psgtune {

// The five tune parameters in the order of the tune file's parameter line.
using TuneParameters = std::array<float, 5>;

inline constexpr std::string_view kTuneParametersPrefix = "psgtune tune ";
inline constexpr std::string_view kPlayedTimingText = "psgtune timing played";

// "psgtune tune S N M V T".
std::string TuneParametersText(const TuneParameters& parameters);

// The parameters of a text that TuneParametersText wrote; nullopt for any other text.
std::optional<TuneParameters> ParseTuneParametersText(std::string_view text);

}  // namespace psgtune
