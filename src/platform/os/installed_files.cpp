#include "platform/os/installed_files.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace psgtune {
namespace {

// Set by the build: the guide and the examples relative to the folder the program is installed
// in, and the checkout's own.
constexpr const char* kInstalledGuide = PSGTUNE_INSTALLED_GUIDE;
constexpr const char* kInstalledExamples = PSGTUNE_INSTALLED_EXAMPLES;
constexpr const char* kCheckout = PSGTUNE_CHECKOUT;

bool IsRegularFile(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The folder of the running program, its links followed; empty when it cannot be told.
std::filesystem::path ProgramFolder() {
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : program.parent_path();
}

}  // namespace

DocumentPlaces FindDocuments() {
  const std::filesystem::path folder = ProgramFolder();
  if (!folder.empty()) {
    const auto guide = (folder / kInstalledGuide).lexically_normal();
    if (IsRegularFile(guide)) {
      return {guide.string(), (folder / kInstalledExamples).lexically_normal().string()};
    }
  }
  const std::filesystem::path checkout(kCheckout);
  if (IsRegularFile(checkout / "docs/guide.md")) {
    return {(checkout / "docs/guide.md").string(), (checkout / "examples").string()};
  }
  return {"docs/guide.md", "examples/"};
}

}  // namespace psgtune
