// The events of a loop's first pass, recorded as they reach the sound port, to be played again
// for the passes after it (psgtune render --loops).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/sound_port.h"

namespace psgtune {

class LoopEvents final : public SoundPort {
 public:
  void write(std::uint8_t byte) override { events_.push_back({true, byte}); }
  void wait(std::int64_t delay_units) override { events_.push_back({false, delay_units}); }

  // Plays the events again into `port`.
  void replay(SoundPort& port) const {
    for (const Event& event : events_) {
      if (event.write) {
        port.write(static_cast<std::uint8_t>(event.value));
      } else {
        port.wait(event.value);
      }
    }
  }

 private:
  struct Event {
    bool write;
    std::int64_t value;  // the byte, or the delay units
  };
  std::vector<Event> events_;
};

}  // namespace psgtune
