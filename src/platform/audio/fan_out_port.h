// A sound port that passes every event on to several ports (the port log, the chip model).
#pragma once

#include <vector>

#include "platform/sound_port.h"

namespace psgtune {

class FanOutPort final : public SoundPort {
 public:
  // The ports must outlive this one.
  void add(SoundPort& port) { ports_.push_back(&port); }

  void write(std::uint8_t byte) override {
    for (auto* port : ports_) port->write(byte);
  }
  void wait(std::int64_t delay_units) override {
    for (auto* port : ports_) port->wait(delay_units);
  }
  void idle() override {
    for (auto* port : ports_) port->idle();
  }

 private:
  std::vector<SoundPort*> ports_;
};

}  // namespace psgtune
