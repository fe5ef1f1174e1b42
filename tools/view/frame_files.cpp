// Frames written as PNG files, and the viewer's file names and exit status.
#include <cstdio>
#include <filesystem>

#include "platform/file.h"
#include "view.h"

namespace view {

bool WritePng(const std::string& path, const Image& image) {
  // Stands as the message unless WritePngFile puts its own text there.
  std::string problem = "cannot write " + path;
  if (SUCCEEDED(WritePngFile(path, image, &problem))) return true;
  std::fprintf(stderr, "flakton-view: %s\n", problem.c_str());
  return false;
}

// WriteMeshSheet returns this last, so output that cannot be finished turns its status into 1.
int FinishRun() {
  std::string problem;
  if (FinishStandardOutput(&problem)) return 0;
  std::fprintf(stderr, "flakton-view: %s\n", problem.c_str());
  return 1;
}

// Takes the lowest free number: with 000 and 002 present, 001.
std::string NextScreenshotPath(const std::string& folder) {
  for (int n = 0; n < 1000; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "flakton-view-%03d.png", n);
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    std::error_code error;
    // A failed check counts as taken, so a folder that cannot be examined ends in the empty path,
    // which SaveScreenshot reports.
    if (!std::filesystem::exists(path, error) && !error) return path.string();
  }
  return {};
}

}  // namespace view
