/*
 * Feeds console output to a TerminalTranslator and checks the ANSI bytes that come back: ESC Y
 * places become cursor moves, ESC y 5 turns the cursor on, and byte 156 becomes a sharp mark.
 * translate() returns what is settled and keeps the start of a possible sequence for its next
 * call, while release() hands over what is still kept. Because of that carried state, the tests
 * build a fresh translator for each independent text.
 */
#include "platform/terminal/terminal_translator.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <ostream>
#include <string>
#include <vector>

namespace psgtune {
namespace {

const std::string kUtf8Sharp = "\u266f";

struct TranslationCase {
  const char* what;
  std::string written;
  std::string shown;

  // GoogleTest finds this by argument-dependent lookup and prints the case's description instead
  // of its control bytes.
  friend void PrintTo(const TranslationCase& c, std::ostream* os) { *os << c.what; }
};

class TerminalTranslatorTest : public ::testing::TestWithParam<TranslationCase> {};

TEST_P(TerminalTranslatorTest, TranslatesOnePiece) {
  TerminalTranslator translator(kUtf8Sharp);
  EXPECT_EQ(translator.translate(GetParam().written), GetParam().shown) << GetParam().what;
  // Bytes that prove to be no known sequence must already have left translate(); anything still
  // kept here would reach the screen late.
  EXPECT_EQ(translator.release(), "");
}

// Row and column bytes count from 32 and ANSI counts from 1: '*' (42) is row 10, sent as 11, and
// 'H' (72) is column 40, sent as 41. Some literals are split after a hex escape because a
// following 'c' or '3' would be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Sequences, TerminalTranslatorTest,
    ::testing::Values(
        TranslationCase{"measure number place: row 3, column 0", "\x1bY# ", "\x1b[4;1H\x1b[K"},
        TranslationCase{"top left corner", "\x1bY  ", "\x1b[1;1H\x1b[K"},
        TranslationCase{"row 10, column 40", "\x1bY*H", "\x1b[11;41H\x1b[K"},
        TranslationCase{"cursor on", "\x1by5", "\x1b[?25h\x1b[J"},
        TranslationCase{"the play command's measure line", "\x1bY#  12 \n",
                        "\x1b[4;1H\x1b[K 12 \n"},
        TranslationCase{"ESC y with another mode passes as written", "\x1by4x", "\x1by4x"},
        TranslationCase{"ESC Y with a control byte passes as written", "\x1bY\n!", "\x1bY\n!"},
        TranslationCase{"other ESC sequences pass as written",
                        "\x1b[2J\x1b"
                        "c",
                        "\x1b[2J\x1b"
                        "c"},
        TranslationCase{"text, LF and bytes above 127", "OPTIONS:\n\xe9\xff", "OPTIONS:\n\xe9\xff"},
        TranslationCase{"the listing's sharp mark",
                        "C\x9c"
                        "3  ",
                        "C\u266f"
                        "3  "},
        TranslationCase{"156 inside a UTF-8 character is kept", "\xc3\x9c.tun", "\xc3\x9c.tun"},
        TranslationCase{"156 after a finished UTF-8 character", "\xc3\xa9\x9c", "\xc3\xa9\u266f"}),
    [](const auto& param) { return std::to_string(param.index); });

TEST(TerminalTranslator, RecognisesASequenceSplitAcrossWrites) {
  const std::string whole = "\x1bY#  7 \n\x1by5\n";
  // The 12 bytes are cut after 1 to 11, so neither part is empty and breaks fall inside both
  // sequences.
  for (std::size_t cut = 1; cut < whole.size(); ++cut) {
    TerminalTranslator translator(kUtf8Sharp);
    std::string shown = translator.translate(whole.substr(0, cut));
    shown += translator.translate(whole.substr(cut));
    EXPECT_EQ(shown, "\x1b[4;1H\x1b[K 7 \n\x1b[?25h\x1b[J\n") << "cut after " << cut << " bytes";
  }
}

TEST(TerminalTranslator, HoldsAnUnfinishedSequenceUntilReleased) {
  TerminalTranslator translator(kUtf8Sharp);
  EXPECT_EQ(translator.translate("A\x1bY#"), "A");
  EXPECT_EQ(translator.release(), "\x1bY#");
  // If ESC Y # were still remembered, this space would complete it as column 0.
  EXPECT_EQ(translator.translate(" B"), " B");  // released bytes start nothing new
}

TEST(TerminalTranslator, SharpMarkFollowsTheCharacterSet) {
  struct Case {
    const char* codeset;
    const char* term;
    std::string mark;
  };
  for (const Case& c : std::vector<Case>{{"UTF-8", "xterm-256color", kUtf8Sharp},
                                         {"utf8", "tmux-256color", kUtf8Sharp},
                                         {"UTF-8", "linux", "#"},
                                         {"ANSI_X3.4-1968", "xterm", "#"},
                                         {"ISO-8859-1", "xterm", "#"}}) {
    EXPECT_EQ(SharpMarkFor(c.codeset, c.term), c.mark) << c.codeset << " " << c.term;
  }
}

TEST(TerminalTranslator, PlainSharpInTheCLocale) {
  // With this mark C3 9C is two separate bytes, whereas the translators built with the UTF-8 mark
  // keep it as one character.
  TerminalTranslator translator("#");
  // In the C locale nothing is UTF-8: a 156 after a byte above 127 is still the sharp mark.
  EXPECT_EQ(translator.translate("C\x9c"
                                 "3  \xc3\x9c"),
            "C#3  \xc3#");
}

// The columns a terminal gives `text` in a UTF-8 locale (wcswidth), or -1 when it cannot say.
int ColumnsInUtf8(const std::string& text) {
  // Copied because a later setlocale call may overwrite the string it returned.
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) return -1;
  // A wide character takes at least one byte of the text, so the byte count is always room enough.
  std::wstring wide(text.size(), L'\0');
  const std::size_t length = std::mbstowcs(wide.data(), text.c_str(), wide.size());
  const int columns = length == static_cast<std::size_t>(-1) ? -1 : wcswidth(wide.c_str(), length);
  std::setlocale(LC_CTYPE, saved.c_str());
  return columns;
}

// A listing row of 16 slots, all sharps and holds, keeps five columns a slot: 80 columns.
TEST(TerminalTranslator, ListingRowOfSixteenSlotsStaysEightyColumns) {
  // Two slots a pass, "C#3  " and "T 3  ", make 10 columns, so 8 passes make 80. The UTF-8 mark
  // takes three bytes, giving 96 bytes for the same 80 columns.
  std::string row;
  for (int slot = 0; slot < 8; ++slot)
    row +=
        "C\x9c"
        "3  T 3  ";
  for (const std::string& mark : {kUtf8Sharp, std::string("#")}) {
    TerminalTranslator translator(mark);
    const std::string shown = translator.translate(row);
    const int columns = ColumnsInUtf8(shown);
    if (columns < 0) GTEST_SKIP() << "no C.UTF-8 locale";
    EXPECT_EQ(columns, 80) << mark;
  }
}

}  // namespace
}  // namespace psgtune
