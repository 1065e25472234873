// psgtune render FILE.tun [OPTION]...: plays the tune of a tune file as the play command would
// after loading it, into files (WAV, VGM, MIDI, one WAV per voice), as fast as the machine can,
// with no sound device.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/setup/options.h"
#include "tools/tool_support.h"

namespace psgtune {

// What a render is asked for on its command line.
struct RenderRequest {
  std::vector<std::string> operands;     // the tune file
  std::optional<float> tempo;            // the tune file's tempo when not given
  std::optional<MeasureRange> measures;  // all of them when not given
  std::string wav;
  std::string vgm;
  std::string midi;
  std::string stems;  // a folder: voice1.wav, voice2.wav, ...
  long delay_unit_us = 1000;
  // For the real machines: VGM synced to video frames, a loop, the frame stream formats.
  std::optional<int> frame_rate;  // 50 or 60; the VGM keeps exact times when not given
  std::optional<int> loop_from;   // the measure the loop begins with
  std::optional<int> loops;       // passes of the loop in the WAV files, 1 when not given
  std::string psg;                // the PSG stream of sound drivers
  std::string c_array;            // the same as a C array
  std::string asm_data;           // the same as assembler data
  bool help = false;
  ChipChoice chip;  // the chip the port bytes are made for and the recordings play on
};

// Runs the render tool on its arguments (those after "render"); returns the exit status: 0, 1
// for a tune file that does not load or an output that cannot be written, 2 for a bad command
// line, 128 + N when signal N stopped it (nothing is left under any output's name then).
int RunRender(const std::vector<std::string>& arguments);

// Whether `option` of render takes a value.
bool RenderTakesValue(std::string_view option);

// The text of psgtune render --help.
std::string RenderHelp();

}  // namespace psgtune
