#include "core/prompt_help.h"

#include <array>
#include <cctype>

namespace psgtune {
namespace {

struct PromptHelp {
  std::string_view prompt;
  std::string_view help;
};

// Every prompt that reads a number, with two to six lines of help each. The tempo prompt is the
// same text in the create and the play command.
constexpr std::array<PromptHelp, 7> kNumberPromptHelp{{
    {"MAKE YOUR CHOICE: ",
     "TYPE THE NUMBER OF A COMMAND AND PRESS ENTER: 1 TO COMPOSE A NEW TUNE,\n"
     "5 TO LOAD A TUNE FILE, 2 TO PLAY IT, 6 TO LIST ITS NOTES, 4 TO SAVE IT.\n"
     "3 ENTERS SINGLE MEASURES AGAIN; A NEGATIVE MEASURE NUMBER ENDS IT.\n"
     "-1 ENDS PSGTUNE; SAVE YOUR TUNE WITH 4 FIRST."},
    {"HOW MANY OF THESE PER MEASURE? ",
     "HOW MANY SHORTEST NOTES MAKE ONE MEASURE, 1 TO 256.\n"
     "WITH SHORTEST NOTE E (AN EIGHTH) 8 MAKE A 4/4 MEASURE AND 6 A 3/4 MEASURE;\n"
     "WITH Q (A QUARTER) 4 MAKE A 4/4 MEASURE."},
    {"MEASURES: ",
     "HOW MANY MEASURES THE TUNE HAS, A WHOLE NUMBER FROM 0 TO 200.\n"
     "THEY ARE ENTERED ONE AFTER ANOTHER; A Q IN A SOPRANO LINE STOPS EARLY."},
    {"HOW MANY VOICES? ",
     "1 TO 3 VOICES, EACH PLAYING ONE NOTE AT A TIME: 1 IS THE SOPRANO ONLY,\n"
     "2 ADDS THE ALTO, 3 ADDS THE BASS. EACH MEASURE ASKS FOR EVERY VOICE IN TURN."},
    {"TEMPO (1 = FAST, 10 = SLOW): ",
     "EVERY SLOT LASTS ABOUT TEMPO TIMES 50 MS: 4 GIVES A FIFTH OF A SECOND.\n"
     "THE PLAY COMMAND ASKS FOR IT EACH TIME AND KEEPS IT AS THE TUNE'S (A SAVE\n"
     "WRITES IT); THE CREATE COMMAND ONLY STORES IT."},
    {"FIRST MEASURE? ",
     "THE MEASURE TO BEGIN ENTERING AT: 1 FOR A NEW TUNE. A LATER ONE KEEPS THE\n"
     "MEASURES BEFORE IT AS THEY ARE, TO GO ON WITH A TUNE LEFT UNFINISHED."},
    {"WHICH MEASURE? ",
     "THE NUMBER OF A MEASURE TO ENTER AGAIN, 0 TO 200. ONE THAT HOLDS NOTES IS\n"
     "LISTED AND PLAYED FIRST, THEN ENTERED ANEW; M,2 THERE COPIES MEASURE 2.\n"
     "A NEGATIVE NUMBER SUCH AS -1 ENDS THE EDIT COMMAND."},
}};

bool EqualsIgnoringCase(std::string_view text, std::string_view capitals) {
  if (text.size() != capitals.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != capitals[i]) return false;
  }
  return true;
}

}  // namespace

const std::string_view kNoteSyntaxHelp =
    "A NOTE IS A PITCH, A COMMA, A DURATION: C#3,Q IS C SHARP, OCTAVE 3, A QUARTER.\n"
    "PITCH: A TO G (CAPITALS), # SHARP OR \\ FLAT, OCTAVE 0 TO 5 (EACH BEGINS AT A).\n"
    "WITHOUT AN OCTAVE THE NOTE GOES NEAR THE VOICE'S LAST NOTE.\n"
    "DURATION: S E Q H W (SIXTEENTH TO WHOLE); A DOT AFTER IT ADDS HALF.\n"
    "WITHOUT THE COMMA (C3 Q) ALL IS PITCH: THE NOTE GOES NEAR THE LAST ONE AND\n"
    "KEEPS THE LENGTH LEFT FROM BEFORE (A VOICE'S FIRST NOTE: SPECIFY OCTAVE).\n"
    "4C3,E ENTERS IT 4 TIMES. R,Q RESTS, T,Q HOLDS THE NOTE BEFORE IT LONGER.\n"
    "Q ENDS THE VOICE (ITS SLOTS LEFT REST), M,2 COPIES MEASURE 2.";

bool AsksForHelp(std::string_view answer) {
  return answer == "?" || EqualsIgnoringCase(answer, "HELP");
}

std::optional<std::string_view> NumberPromptHelp(std::string_view prompt) {
  for (const auto& entry : kNumberPromptHelp) {
    if (entry.prompt == prompt) return entry.help;
  }
  return std::nullopt;
}

}  // namespace psgtune
