// The system's state: the Tune and the values that live for the whole run, and the Session
// that carries it, with the platform interfaces, to every command.
#pragma once

#include <array>
#include <string>

#include "core/tune.h"
#include "sound/tone_tables.h"

namespace psgtune {

class Console;
class SoundPort;
class FileAccess;
class PlaybackStop;

// Everything the commands remember from one to the next. All numbers start at 0 and every string
// empty; nothing resets them between commands.
struct State {
  Tune tune;
  ToneTables tables;  // constant once BuildToneTables has run

  float current_measure = 0;  // the measure being entered, played, edited or listed
  int current_voice = 0;      // 1 soprano, 2 alto, 3 bass
  std::string pitch_field;     // of the last "PITCH, DURATION: " answer, without repeat prefix
  std::string duration_field;  // also the create command's "SHORTEST NOTE:" answer
  float last_duration = 0;     // in sixteenths; between notes a remaining count of slots
  std::array<float, kVoiceTableSize> ReferenceNote{};  // per voice; 0 = no reference yet
  float PlaybackDelay = 0;                             // delay units at the end of every slot
  std::array<bool, kVoiceTableSize> VoiceSilent{};     // set by a rest, cleared by a note
  int octave_digit_last_shown = 0;                     // of the listing

  // The tune as last saved or loaded (the empty tune at start-up): a tune that differs from it
  // has unsaved changes.
  Tune tune_as_saved;
};

// What every command works with: the state and the platform's interfaces.
// The interfaces must outlive the Session.
struct Session {
  Session(Console& console_in, SoundPort& port_in, FileAccess& files_in, PlaybackStop& stop_in)
      : console(console_in), port(port_in), files(files_in), stop(stop_in) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  State state;
  Console& console;
  SoundPort& port;
  FileAccess& files;
  PlaybackStop& stop;
};

}  // namespace psgtune
