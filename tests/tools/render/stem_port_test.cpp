#include "tools/render/stem_port.h"

#include <gtest/gtest.h>

#include <set>

#include "sound/measure_player.h"
#include "support/fakes.h"

namespace psgtune {
namespace {

using test_support::RecordingPort;
using test_support::TestRig;

TEST(StemPortTest, OnlyItsOwnVoiceComesOn) {
  TestRig rig;
  RecordingPort out;
  StemPort alto(rig.state.tables, 2, out);
  for (const int byte : {150, 182, 214, 246, 159, 142, 8, 191})
    alto.write(static_cast<std::uint8_t>(byte));
  alto.wait(6);
  EXPECT_EQ(out.events,
            (std::vector<std::string>{"out 159", "out 182", "out 223", "out 255", "out 159",
                                      "out 142", "out 8", "out 191", "wait 6"}));
}

TEST(StemPortTest, NoOtherByteOfThePlayerHasAVolumeOnCodesValue) {
  TestRig rig;
  for (int voice = 1; voice <= 4; ++voice) {
    for (int note = 0; note <= kHighestNoteIndex; ++note) StartNote(rig.session, voice, note);
  }
  const std::set<int> volume_on(rig.state.tables.VolumeOnCode.begin() + 1,
                                rig.state.tables.VolumeOnCode.end());
  for (const int byte : rig.port.bytes()) EXPECT_EQ(volume_on.count(byte), 0u) << byte;
}

}  // namespace
}  // namespace psgtune
