#include "tools/tools.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "files/tune_file_commands.h"
#include "platform/setup/options.h"
#include "tools/info_tool.h"
#include "tools/list_tool.h"
#include "tools/render/render_tool.h"
#include "tools/tones_tool.h"
#include "tools/tool_support.h"

namespace psgtune {
namespace {

int RunHelp(const std::vector<std::string>& arguments);
std::string OpenHelp();

// One tool: its name, the line that shows how it is called, what it does in a line, how it runs
// (its arguments are all but its name) and which of its options take a value.
struct Tool {
  std::string_view name;
  std::string_view call;
  std::string_view summary;
  int (*run)(const std::vector<std::string>& arguments);
  bool (*takes_value)(std::string_view option);
  std::string (*help)();
};

bool NoValues(std::string_view) { return false; }

constexpr std::string_view kOpen = "open";
constexpr std::string_view kTuneFileEnding = ".tun";

// "open" is no tool that runs here: RunTools hands the editor's part back to main (run is null).
constexpr std::array<Tool, 6> kTools{{
    {"open", "open FILE [OPTION]...", "the editor with FILE loaded (also: psgtune FILE.tun)",
     nullptr, NoValues, OpenHelp},
    {"render", "render FILE.tun [OPTION]...",
     "play the tune into WAV, VGM, MIDI, stems or a PSG stream", RunRender, RenderTakesValue,
     RenderHelp},
    {"list", "list FILE.tun [--measures A-B]", "the tune's listing, as menu choice 6 prints it",
     RunList, ListTakesValue, ListHelp},
    {"info", "info FILE.tun [--json]", "what the tune file holds; status 1 for no tune file",
     RunInfo, InfoTakesValue, InfoHelp},
    {"tones", "tones [--csv] [--clock HZ]",
     "each note's frequency, divisor, bytes and error in cents", RunTones, TonesTakesValue,
     TonesHelp},
    {"help", "help [TOOL]", "this text, or a tool's --help", RunHelp, NoValues, EditorHelp},
}};

const Tool* FindTool(std::string_view name) {
  const auto tool =
      std::find_if(kTools.begin(), kTools.end(), [&](const Tool& t) { return t.name == name; });
  return tool == kTools.end() ? nullptr : &*tool;
}

bool IsOption(const std::string& argument) {
  return argument.size() > 1 && argument.front() == '-';
}

bool TakesValueAnywhere(std::string_view option) {
  if (TakesValue(EditorOptions(), option)) return true;
  return std::any_of(kTools.begin(), kTools.end(),
                     [&](const Tool& t) { return t.takes_value(option); });
}

// The position of the first argument that is neither an option nor an option's value.
std::optional<std::size_t> FirstWord(const std::vector<std::string>& arguments) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (!IsOption(arguments[i])) return i;
    if (TakesValueAnywhere(arguments[i])) ++i;
  }
  return std::nullopt;
}

std::vector<std::string> AllBut(const std::vector<std::string>& arguments, std::size_t at) {
  std::vector<std::string> rest = arguments;
  rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(at));
  return rest;
}

bool IsTuneFileName(std::string_view word) {
  if (word.size() <= kTuneFileEnding.size()) return false;
  const std::string_view ending = word.substr(word.size() - kTuneFileEnding.size());
  return std::equal(ending.begin(), ending.end(), kTuneFileEnding.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

// Standard output carried all that the tool wrote; otherwise one line and status 1.
int WithOutputWritten(std::string_view tool, int status) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  const int error = errno;
  return Fail(tool, std::string("cannot write standard output: ") + std::strerror(error),
              kExitFailure);
}

// Runs `tool`: memory that runs out anywhere in it ends it as any failure does, with one line
// ("not enough memory") and status 1; what it began is removed as its owners unwind.
int RunCatchingMemory(const Tool& tool, const std::vector<std::string>& arguments) {
  try {
    return tool.run(arguments);
  } catch (const std::bad_alloc&) {
    return Fail(tool.name, kNotEnoughMemory, kExitFailure);
  }
}

// psgtune open FILE [OPTION]...: the editor's options beside the one tune file.
CommandLine Open(std::vector<std::string> arguments) {
  CommandLine line;
  if (std::any_of(arguments.begin(), arguments.end(),
                  [](const std::string& a) { return a == "--help" || a == "-h"; })) {
    std::fputs(OpenHelp().c_str(), stdout);
    line.exit_status = WithOutputWritten(kOpen, kExitSuccess);
    return line;
  }
  const std::optional<std::size_t> file = FirstWord(arguments);
  if (!file) {
    line.exit_status = Fail(kOpen, "name the tune file to open (try --help)", kExitUsage);
    return line;
  }
  line.tune_file = arguments[*file];
  line.editor_arguments = AllBut(arguments, *file);
  if (const auto second = FirstWord(line.editor_arguments)) {
    line.exit_status =
        Fail(kOpen, "one tune file, not also " + line.editor_arguments[*second], kExitUsage);
  }
  return line;
}

std::string ToolList() {
  std::string text = "Tools (psgtune TOOL --help tells more of each):\n";
  for (const Tool& tool : kTools) {
    std::string call = "  psgtune " + std::string(tool.call);
    call.resize(std::max<std::size_t>(call.size() + 1, 42), ' ');
    text += call + std::string(tool.summary) + "\n";
  }
  return text;
}

int RunHelp(const std::vector<std::string>& arguments) {
  if (arguments.empty()) {
    std::fputs(EditorHelp().c_str(), stdout);
    return kExitSuccess;
  }
  const Tool* tool = FindTool(arguments.front());
  if (tool == nullptr || arguments.size() > 1) {
    return Fail("help", "no tool named " + arguments.front() + " (psgtune help lists them)",
                kExitUsage);
  }
  std::fputs(tool->help().c_str(), stdout);
  return kExitSuccess;
}

std::string OpenHelp() {
  return "Usage: psgtune open FILE [OPTION]...\n"
         "       psgtune FILE.tun [OPTION]...\n"
         "Starts the editor with the tune file FILE loaded as menu choice 5 would load it, before\n"
         "the first menu. A file that does not load: the load's message on standard error, then\n"
         "the editor with no tune. The options are the editor's:\n"
         "\n" +
         OptionHelp(EditorOptions());
}

}  // namespace

CommandLine RunTools(const std::vector<std::string>& arguments) {
  CommandLine line;
  const std::optional<std::size_t> word = FirstWord(arguments);
  if (!word) {
    line.editor_arguments = arguments;
    return line;
  }
  const std::string& name = arguments[*word];
  if (name == kOpen) return Open(AllBut(arguments, *word));
  if (IsTuneFileName(name)) {
    line.tune_file = name;
    line.editor_arguments = AllBut(arguments, *word);
    if (const auto second = FirstWord(line.editor_arguments)) {
      line.exit_status =
          Fail(kOpen, "one tune file, not also " + line.editor_arguments[*second], kExitUsage);
    }
    return line;
  }
  const Tool* tool = FindTool(name);
  if (tool == nullptr) {
    std::fprintf(stderr,
                 "psgtune: no tool named %s (psgtune help lists the tools; a tune file to open "
                 "ends in .tun)\n",
                 name.c_str());
    line.exit_status = kExitUsage;
    return line;
  }
  line.exit_status =
      WithOutputWritten(tool->name, RunCatchingMemory(*tool, AllBut(arguments, *word)));
  return line;
}

std::string EditorHelp() {
  // The editor's usage without its first line and its closing pointers, then the tools, then
  // the pointers, which end --help.
  const std::string usage = UsageText();
  const std::size_t body = usage.find('\n') + 1;
  const std::size_t pointers = usage.rfind(GuidePointers());
  return "Usage: psgtune [OPTION]... [FILE.tun]\n"
         "       psgtune TOOL [ARGUMENT]...\n" +
         usage.substr(body, pointers - body) + ToolList() + "\n" + GuidePointers();
}

void OpenAtStart(Session& session, const std::string& name) {
  if (name.empty()) return;
  if (Status loaded = LoadTuneFile(session, name); !loaded.ok()) {
    std::fprintf(stderr, "psgtune: %s\n", loaded.why().c_str());
  }
}

}  // namespace psgtune
