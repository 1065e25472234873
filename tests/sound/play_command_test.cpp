/*
 * Runs the play command against fakes and checks its screen text, chip writes and stored tempo.
 * PlayTune asks for a tempo until it gets an acceptable one, sets PlaybackDelay to 50 times that,
 * and then for each measure writes the place, the number and a line end before playing the notes.
 * However the playing ends, the cursor is turned on and the voices are silenced. An earlier stop
 * is forgotten, while one raised during the playing ends it after the current slot. PlaybackDelay
 * stays in the state, so later auditions use it as well.
 */
#include "sound/play_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/messages.h"
#include "sound/measure_player.h"
#include "support/fakes.h"
#include "support/tunes.h"

namespace psgtune {
namespace {

using test_support::TestRig;
using Events = std::vector<std::string>;

constexpr const char* kPrompt = "TEMPO (1 = FAST, 10 = SLOW): ";
constexpr const char* kPlace = "\x1bY# ";    // ESC Y row 3 column 0
constexpr const char* kCursorOn = "\x1by5";  // ESC y 5

using test_support::Note;

// A console that records its output into the port's event list, so that the order of text and
// sound can be checked together.
class InterleavedConsole final : public Console {
 public:
  // Keeps a reference to the port's own list, so the rig must outlive this console.
  explicit InterleavedConsole(std::vector<std::string>& events) : events_(events) {}
  // One call makes one event, so the expected lists also fix how the text is divided into writes,
  // not just its bytes.
  void write(std::string_view bytes) override {
    events_.push_back(std::string("text ").append(bytes));
  }
  std::optional<std::string> read_line(std::string_view prompt) override {
    write(prompt);
    // This fixed answer is tempo 1, hence the "wait 50" at the end of each slot in the test that
    // uses this console.
    return "1";
  }

 private:
  std::vector<std::string>& events_;
};

// A one-voice tune of one slot per measure: measure m holds note index 12 x m.
void SetUpTune(TestRig& rig, float measure_count) {
  // Measures 1 to 3 are filled whatever measure_count says, so a count of 0 shows that the count,
  // not the stored notes, decides what is played. Index 0 is left alone because measures are
  // numbered from 1.
  rig.state.tune.voice_count = 1;
  rig.state.tune.slots_per_measure = 1;
  rig.state.tune.measure_count = measure_count;
  for (int m = 1; m <= 3; ++m)
    rig.state.tune.measures[static_cast<std::size_t>(m)].assign(1, Note(12 * m));
}

TEST(PlayTuneTest, EachMeasureFollowsItsNumberAtTheFourthLine) {
  TestRig rig;
  SetUpTune(rig, 3);
  InterleavedConsole console(rig.port.events);
  Session session(console, rig.port, rig.files, rig.stop);
  // This session has a state of its own, so the tune must be copied in before playing, and the
  // result is read from session.state, not from the rig.
  session.state = rig.state;
  PlayTune(session);
  // The tone values halve with each octave: 136 and 35 give 8 + 560 = 568 for note 12, 140 and 17
  // give 284 for note 24, and 142 and 8 give 142 for note 36. A measure's number is complete on
  // the screen before its first chip write, and the silencing "out 159" comes after the closing
  // text.
  EXPECT_EQ(rig.port.events, (Events{"text TEMPO (1 = FAST, 10 = SLOW): ",
                                     "text \x1bY# ",
                                     "text  1 ",
                                     "text \n",
                                     "out 159",
                                     "out 136",
                                     "out 35",
                                     "out 150",
                                     "wait 50",
                                     "text \x1bY# ",
                                     "text  2 ",
                                     "text \n",
                                     "out 159",
                                     "out 140",
                                     "out 17",
                                     "out 150",
                                     "wait 50",
                                     "text \x1bY# ",
                                     "text  3 ",
                                     "text \n",
                                     "out 159",
                                     "out 142",
                                     "out 8",
                                     "out 150",
                                     "wait 50",
                                     "text \x1by5",
                                     "text \n",
                                     "out 159"}));
  EXPECT_EQ(session.state.tune.tempo, 1);
}

TEST(PlayTuneTest, ConsoleBytesOfThreeMeasures) {
  TestRig rig;
  SetUpTune(rig, 3);
  rig.console.add_lines({"4"});
  PlayTune(rig.session);
  // The fake console does not echo the typed answer, so the first place follows the prompt
  // directly.
  EXPECT_EQ(rig.console.output, std::string(kPrompt) + kPlace + " 1 \n" + kPlace + " 2 \n" +
                                    kPlace + " 3 \n" + kCursorOn + "\n");
}

TEST(PlayTuneTest, NoMeasuresStillAsksTheTempoAndSilences) {
  TestRig rig;
  SetUpTune(rig, 0);
  // Three voices show that the silencing covers the tune's voice count: 159, 191 and 223, one
  // write per channel.
  rig.state.tune.voice_count = 3;
  rig.console.add_lines({"7"});
  PlayTune(rig.session);
  EXPECT_EQ(rig.console.output, std::string(kPrompt) + kCursorOn + "\n");
  EXPECT_EQ(rig.port.events, (Events{"out 159", "out 191", "out 223"}));
  EXPECT_EQ(rig.state.tune.tempo, 7);
  EXPECT_EQ(rig.state.PlaybackDelay, 350);
}

TEST(PlayTuneTest, TempoSetsThePlaybackDelayForLaterAuditions) {
  struct Case {
    const char* answer;
    float delay;
    const char* audition_wait;  // the end-of-slot wait of a later one-slot audition
  };
  // Zero and negative tempos are accepted and stored: -3 gives a delay of -150, which the player
  // treats as no wait. A nullptr means that no end-of-slot wait is expected.
  const Case cases[] = {
      {"1", 50, "wait 50"},   {"10", 500, "wait 500"},    {"2.5", 125, "wait 125"},
      {"2", 100, "wait 100"}, {"100", 5000, "wait 5000"}, {"0", 0, nullptr},
      {"-3", -150, nullptr},  // no end-of-slot wait
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    TestRig rig;
    // With no measures, PlayTune does nothing here but take the tempo and silence the voice.
    SetUpTune(rig, 0);
    rig.console.add_lines({c.answer});
    PlayTune(rig.session);
    EXPECT_EQ(rig.state.PlaybackDelay, c.delay);
    // Drops the silencing that PlayTune wrote, leaving just the audition's events.
    rig.port.events.clear();
    AuditionMeasure(rig.session, std::string{Note(36)});
    Events expected{"out 159", "out 142", "out 8", "out 150"};
    if (c.audition_wait != nullptr) expected.push_back(c.audition_wait);
    expected.push_back("out 159");
    EXPECT_EQ(rig.port.events, expected);
  }
}

TEST(PlayTuneTest, ATempoAbove100IsAskedAgain) {
  TestRig rig;
  SetUpTune(rig, 0);
  rig.state.tune.tempo = 4;
  rig.console.add_lines({"101", "1e9", "slow", "8"});
  PlayTune(rig.session);
  const std::string refused = std::string(messages::kTempoAtMost100) + "\n";
  // The prompt appears four times, once for each answer. "1e9" gets the message about the limit,
  // so it was read as a number, unlike "slow".
  EXPECT_EQ(rig.console.output, std::string(kPrompt) + refused + kPrompt + refused + kPrompt +
                                    std::string(messages::kNotANumber) + "\n" + kPrompt +
                                    kCursorOn + "\n");
  EXPECT_EQ(rig.state.tune.tempo, 8);
  EXPECT_EQ(rig.state.PlaybackDelay, 400);
}

TEST(PlayTuneTest, AMissingMeasurePlaysAsSilence) {
  TestRig rig;
  SetUpTune(rig, 1);
  rig.state.tune.measures[1].clear();
  rig.console.add_lines({"1"});
  PlayTune(rig.session);
  // The first "out 159" and "wait 3" are the rest played for the missing slot; the last "out 159"
  // is the silencing after the tune.
  EXPECT_EQ(rig.port.events, (Events{"out 159", "wait 3", "wait 50", "out 159"}));
}

// A stop that is asked for once the number of measure 2 is on the screen.
class StopDuringMeasureTwo final : public PlaybackStop {
 public:
  // Refers to the live output instead of copying it, since requested() has to see text written
  // later; the output must outlive this object.
  explicit StopDuringMeasureTwo(const std::string& output) : output_(output) {}
  // The screen text drives the stop, so it rises at the same point in each run, after the number
  // and before the first note of measure 2. Text already shown is not taken back, so it stays
  // raised.
  bool requested() const override { return output_.find(" 2 \n") != std::string::npos; }
  // Counts calls without lowering the stop.
  void clear() override { ++clears; }
  int clears = 0;

 private:
  const std::string& output_;
};

TEST(PlayTuneTest, AStopPlaysNoFurtherMeasuresAndEndsAsUsual) {
  TestRig rig;
  SetUpTune(rig, 3);
  rig.state.tune.slots_per_measure = 2;  // measure 2: note index 24, then the missing slot
  rig.console.add_lines({"1"});
  StopDuringMeasureTwo stop(rig.console.output);
  Session session(rig.console, rig.port, rig.files, stop);
  session.state = rig.state;
  PlayTune(session);
  // One clear for the whole playing: clearing again before each measure could lose a stop asked
  // for in between.
  EXPECT_EQ(stop.clears, 1);
  EXPECT_EQ(rig.console.output,
            std::string(kPrompt) + kPlace + " 1 \n" + kPlace + " 2 \n" + kCursorOn + "\n");
  // Measure 1 whole (a note, then a missing slot as a rest), measure 2 up to the end of its
  // first slot, then the silencing.
  EXPECT_EQ(rig.port.events,
            (Events{"out 159", "out 136", "out 35", "out 150", "wait 50", "out 159", "wait 3",
                    "wait 50", "out 159", "out 140", "out 17", "out 150", "wait 50", "out 159"}));
}

TEST(PlayTuneTest, AnEarlierStopIsForgotten) {
  TestRig rig;
  SetUpTune(rig, 2);
  // Raised before the command starts; if it were kept, the playing would end after the first slot
  // and number 2 would never be shown.
  rig.stop.raised = true;
  rig.console.add_lines({"1"});
  PlayTune(rig.session);
  EXPECT_EQ(rig.console.output,
            std::string(kPrompt) + kPlace + " 1 \n" + kPlace + " 2 \n" + kCursorOn + "\n");
}

}  // namespace
}  // namespace psgtune
