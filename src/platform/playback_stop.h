// A request to stop the playing (Ctrl-C while a measure or a tune plays).
// Abstract so that tests can raise it at a chosen moment.
#pragma once

namespace psgtune {

class PlaybackStop {
 public:
  virtual ~PlaybackStop() = default;

  // True once a stop has been asked for since the last clear().
  virtual bool requested() const = 0;
  // Forgets an earlier request; called as a playing starts.
  virtual void clear() = 0;
};

// A stop that is never requested.
class NeverStop final : public PlaybackStop {
 public:
  bool requested() const override { return false; }
  void clear() override {}
};

}  // namespace psgtune
