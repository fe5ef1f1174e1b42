// The include rule of the source tree, stated once:
//
//   core < platform < store < mission < assets < world < render
//        < frontend, audio, input, diag < app
//
// A file of src/F includes only public headers of folders ranked below F, and any header
// of F itself (world/enemy belongs to world). Folders of one rank never include each
// other. An internal header (one whose name ends in _local.h) is included only from its
// own folder, that folder's tests and the fuzz targets, which drive readers from inside.
// tools/ and tests/ stand above app: they include any public header. Only src/platform
// includes SDL, OpenGL or OpenAL headers.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

struct IncludeViolation {
  std::string file;  // relative to the tree's root
  int line = 0;
  std::string include;
  std::string why;
};

// Every violation in the src/, tools/ and tests/ folders under root.
std::vector<IncludeViolation> CheckIncludes(const std::filesystem::path& root);
