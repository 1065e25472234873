#include "platform/terminal/warning_placement.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace psgtune {
namespace {

// What reaches the screen, in order: the console's bytes and the warnings (as "[warning]").
struct Screen {
  std::string shown;
};

class ScreenConsole final : public Console {
 public:
  explicit ScreenConsole(Screen& screen) : screen_(screen) {}
  void write(std::string_view bytes) override { screen_.shown += bytes; }
  std::optional<std::string> read_line(std::string_view prompt) override {
    screen_.shown += prompt;
    screen_.shown += "answer\n";  // as the terminal echoes it
    return "answer";
  }

 private:
  Screen& screen_;
};

struct Placed {
  Placed()
      : placement([this](std::string_view w) { screen.shown += "[" + std::string(w) + "]"; }),
        console(std::make_unique<ScreenConsole>(screen), placement) {}
  Screen screen;
  WarningPlacement placement;
  WarningPlacingConsole console;
};

// The play command's screen: the measure number placed with ESC Y, the cursor shown with ESC y 5.
TEST(WarningPlacementTest, AWarningInThePlayScreenWaitsForItsEnd) {
  Placed p;
  p.console.write("MENU\n");
  p.console.write("\x1bY# ");
  p.console.write(" 1 ");
  p.placement.post("no sound device");  // the first note sounds
  p.console.write("\n");
  p.console.write("\x1bY# ");
  p.console.write(" 2 ");
  p.console.write("\n");
  p.console.write("\x1by5");
  p.console.write("\n");
  p.console.write("OPTIONS:\n");
  EXPECT_EQ(p.screen.shown, "MENU\n\x1bY#  1 \n\x1bY#  2 \n\x1by5\n[no sound device]OPTIONS:\n");
}

TEST(WarningPlacementTest, OutsideThePlayScreenAWarningWaitsForALineStart) {
  Placed p;
  p.console.write("MEASURE 1 \n");
  p.placement.post("now");  // at the start of a line: at once
  p.console.write("SOPRANO");
  p.placement.post("later");  // behind text: after its line end
  p.console.write(" LINE\n");
  EXPECT_EQ(p.screen.shown, "MEASURE 1 \n[now]SOPRANO LINE\n[later]");
}

// An audition after an answer (no play screen): the terminal stands at the start of a line.
TEST(WarningPlacementTest, AfterAnAnswerAWarningIsWrittenAtOnce) {
  Placed p;
  EXPECT_EQ(p.console.read_line("PITCH, DURATION: "), "answer");
  p.placement.post("no sound device");
  EXPECT_EQ(p.console.read_line("OK? ? "), "answer");
  EXPECT_EQ(p.screen.shown, "PITCH, DURATION: answer\n[no sound device]OK? ? answer\n");
}

TEST(WarningPlacementTest, BehindTextOnAPromptsLineAWarningWaitsForTheAnswer) {
  Placed p;
  p.console.write("TEXT ON THE PROMPT'S LINE ");
  p.placement.post("held");
  EXPECT_EQ(p.console.read_line("? "), "answer");
  EXPECT_EQ(p.screen.shown, "TEXT ON THE PROMPT'S LINE ? answer\n[held]");
}

TEST(WarningPlacementTest, WhatIsStillHeldIsWrittenAtTheEnd) {
  std::string shown;
  {
    WarningPlacement placement([&](std::string_view w) { shown += std::string(w) + ";"; });
    placement.written("\x1bY# ");
    placement.post("recording stopped");
    placement.post("no sound device");
    EXPECT_EQ(shown, "");
  }
  EXPECT_EQ(shown, "recording stopped;no sound device;");
}

}  // namespace
}  // namespace psgtune
