// Recording fakes of the platform interfaces, and a TestRig that bundles them with a Session.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "core/state.h"
#include "platform/console.h"
#include "platform/file_access.h"
#include "platform/playback_stop.h"
#include "platform/sound_port.h"
#include "sound/tone_tables.h"

namespace psgtune::test_support {

// A console that answers prompts from a script and records everything shown, prompts included.
class ScriptedConsole final : public Console {
 public:
  void add_lines(std::initializer_list<std::string> lines) { input.insert(input.end(), lines); }

  void write(std::string_view bytes) override { output.append(bytes); }
  std::optional<std::string> read_line(std::string_view prompt) override {
    output.append(prompt);
    ++prompts_read;
    if (input.empty()) return std::nullopt;
    std::string line = input.front();
    input.pop_front();
    return line;
  }

  std::deque<std::string> input;
  std::string output;
  int prompts_read = 0;
};

// A sound port that records its events in the port log's form: "out 159", "wait 6".
class RecordingPort final : public SoundPort {
 public:
  void write(std::uint8_t byte) override { events.push_back("out " + std::to_string(byte)); }
  void wait(std::int64_t delay_units) override {
    events.push_back("wait " + std::to_string(delay_units));
  }

  // The bytes written, in order, without the waits.
  std::vector<int> bytes() const {
    std::vector<int> out;
    for (const auto& event : events) {
      if (event.rfind("out ", 0) == 0) out.push_back(std::stoi(event.substr(4)));
    }
    return out;
  }

  std::vector<std::string> events;
};

// Files held in memory; `failure` makes every operation fail with that reason, and a folder in
// `refused_folders` ("" for a bare name) refuses every write into it with its reason.
class MemoryFiles final : public FileAccess {
 public:
  using FileAccess::write_atomically;
  using FileAccess::write_new;
  Status write_atomically(const std::string& name, FilePieces pieces) override {
    if (Status refused = refusal(name); !refused.ok()) return refused;
    files[name] = Joined(pieces);
    return Status();
  }
  Result<std::string> write_new(const NameSequence& names, FilePieces pieces) override {
    for (int attempt = 0;; ++attempt) {
      const std::string name = names(attempt);
      if (name.empty()) return Status::Error("File exists");
      if (Status refused = refusal(name); !refused.ok()) return refused;
      if (files.count(name) != 0) continue;
      files[name] = Joined(pieces);
      return name;
    }
  }
  Result<std::string> read_all(const std::string& name, std::size_t largest) override {
    if (!failure.empty()) return Status::Error(failure);
    auto found = files.find(name);
    if (found == files.end()) return Status::Error("No such file or directory");
    if (found->second.size() > largest) return Status::Error("File too large");
    return found->second;
  }

  std::map<std::string, std::string> files;
  std::string failure;
  std::map<std::string, std::string> refused_folders;

 private:
  static std::string Joined(FilePieces pieces) {
    std::string bytes;
    for (const std::string_view piece : pieces) bytes += piece;
    return bytes;
  }
  Status refusal(const std::string& name) const {
    if (!failure.empty()) return Status::Error(failure);
    const auto slash = name.rfind('/');
    const auto refused =
        refused_folders.find(slash == std::string::npos ? "" : name.substr(0, slash));
    return refused == refused_folders.end() ? Status() : Status::Error(refused->second);
  }
};

// A playback stop that a test raises by hand.
class ManualStop final : public PlaybackStop {
 public:
  bool requested() const override { return raised; }
  void clear() override { raised = false; }
  bool raised = false;
};

// A Session over the fakes, with the tone tables built as at start-up.
struct TestRig {
  TestRig() { BuildToneTables(session.state); }

  ScriptedConsole console;
  RecordingPort port;
  MemoryFiles files;
  ManualStop stop;
  Session session{console, port, files, stop};
  State& state = session.state;
};

}  // namespace psgtune::test_support
