// The play command (menu choice 2): plays the whole tune at a chosen tempo, the running measure
// number at the start of the fourth screen line.
#pragma once

#include <string_view>

namespace psgtune {

struct Session;

// The tempo question, of the play command and of the create command alike.
inline constexpr std::string_view kTempoPrompt = "TEMPO (1 = FAST, 10 = SLOW): ";

void PlayTune(Session& session);

}  // namespace psgtune
