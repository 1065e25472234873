#include "platform/setup/render_output_table.h"

#include <algorithm>

namespace psgtune {

std::vector<std::string> RenderOutputFiles(const RenderOutput& output, const RenderFileNames& names,
                                           int voices) {
  const std::string& name = names.*output.name;
  if (name.empty()) return {};
  if (output.source != RenderSource::kStems) return {name};
  std::vector<std::string> files;
  for (int v = 1; v <= voices; ++v) files.push_back(StemName(name, v));
  return files;
}

std::string StemName(const std::string& folder, int voice) {
  std::string name = folder;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  return name + "/voice" + std::to_string(voice) + ".wav";
}

bool AsksForOutput(const RenderFileNames& names) {
  return std::any_of(kRenderOutputs.begin(), kRenderOutputs.end(),
                     [&](const RenderOutput& output) { return !(names.*output.name).empty(); });
}

bool AsksForOutputFrom(const RenderFileNames& names, RenderSource source) {
  return std::any_of(kRenderOutputs.begin(), kRenderOutputs.end(), [&](const RenderOutput& output) {
    return output.source == source && !(names.*output.name).empty();
  });
}

std::string RenderOutputOptionList() {
  std::string list;
  for (std::size_t i = 0; i < kRenderOutputs.size(); ++i) {
    if (i > 0) list += i + 1 == kRenderOutputs.size() ? " or " : ", ";
    list += kRenderOutputs[i].option;
  }
  return list;
}

}  // namespace psgtune
