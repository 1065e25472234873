// The outputs of psgtune render, one row each: its option, the request field it fills, where its
// files come from, and whether the editor records it too. The render tool reads its options, its
// checks and its set-up from the table, and the editor refuses the outputs it does not record. A
// new output is a row here (with its encoder in formats/), and a field of RenderFileNames.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/psg_stream.h"

namespace psgtune {

// The files a render is asked to write, empty for those not asked for.
struct RenderFileNames {
  std::string wav;
  std::string vgm;
  std::string midi;
  std::string stems;  // a folder: voice1.wav, voice2.wav, ...
  std::string psg;
  std::string c_array;
  std::string asm_data;
};

// Where an output's files come from.
enum class RenderSource {
  kMix,          // a recording of the whole tune's timeline (WAV, VGM)
  kStems,        // a WAV per voice played, the other voices silent, in a folder
  kTune,         // made from the tune before the playing (MIDI)
  kFrameStream,  // the PSG stream of the chip's writes, made as the playing goes
};

// One output of psgtune render.
struct RenderOutput {
  std::string_view option;             // "--wav"
  std::string_view value_name;         // "FILE", or "DIR" for a folder of files
  std::string_view help;               // its text in render --help
  std::string RenderFileNames::*name;  // the field its option fills
  RenderSource source;
  bool editor_records;  // the editor records it too (an option of its own); else refused there
  // For kFrameStream: the form its file holds the stream in (the C and assembler forms take
  // their symbol from the file's name).
  PsgStreamForm stream_form;
};

// In the order render --help lists them.
inline constexpr std::array<RenderOutput, 7> kRenderOutputs{{
    {"--wav", "FILE", "the chip's sound as 48 kHz 16-bit mono WAV", &RenderFileNames::wav,
     RenderSource::kMix, true, PsgStreamForm::kBytes},
    {"--vgm", "FILE", "the port bytes as a VGM 1.51 file", &RenderFileNames::vgm,
     RenderSource::kMix, true, PsgStreamForm::kBytes},
    {"--midi", "FILE", "the notes as a Standard MIDI File (format 1)", &RenderFileNames::midi,
     RenderSource::kTune, false, PsgStreamForm::kBytes},
    {"--stems", "DIR",
     "one WAV per voice, DIR/voice1.wav ..., the other voices\nsilent (DIR is made when there is "
     "none)",
     &RenderFileNames::stems, RenderSource::kStems, false, PsgStreamForm::kBytes},
    {"--psg", "FILE",
     "the PSG stream of 8-bit sound drivers, one frame at a\ntime (60 Hz unless --frame-rate)",
     &RenderFileNames::psg, RenderSource::kFrameStream, false, PsgStreamForm::kBytes},
    {"--c-array", "FILE", "the PSG stream as a C array", &RenderFileNames::c_array,
     RenderSource::kFrameStream, false, PsgStreamForm::kCArray},
    {"--asm", "FILE", "the PSG stream as assembler data (.db lines)", &RenderFileNames::asm_data,
     RenderSource::kFrameStream, false, PsgStreamForm::kAsmData},
}};

// The options of psgtune render beside its outputs that shape them (for the real machines, the
// MIDI file's timing for a sequencer); the editor refuses them too, as its recordings are of a
// live session.
struct RenderShapingOption {
  std::string_view option;
  std::string_view value_name;
};
inline constexpr std::array<RenderShapingOption, 4> kRenderShapingOptions{{
    {"--midi-timing", "nominal|played"},
    {"--frame-rate", "50|60"},
    {"--loop-from", "M"},
    {"--loops", "N"},
}};

// The files `output` writes for `names`, none when it was not asked for: the name given, or for
// the stems one file per voice of `voices`.
std::vector<std::string> RenderOutputFiles(const RenderOutput& output, const RenderFileNames& names,
                                           int voices);

// A stem's file: DIR/voiceN.wav.
std::string StemName(const std::string& folder, int voice);

// Whether `names` asks for any output, or for one from `source`.
bool AsksForOutput(const RenderFileNames& names);
bool AsksForOutputFrom(const RenderFileNames& names, RenderSource source);

// The outputs' options as a list to read: "--wav, --vgm, ... or --asm".
std::string RenderOutputOptionList();

}  // namespace psgtune
