#include "common.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/file.h"

namespace fs = std::filesystem;

int Usage(const char* usage) {
  std::fputs(usage, stderr);
  return 2;
}

bool ParseArguments(int argc, char** argv, PackArguments& arguments, bool jsonSwitch) {
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-o") {
      if (i + 1 >= argc || !arguments.output.empty()) return false;
      arguments.output = argv[++i];
    } else if (jsonSwitch && arg == "--json") {
      arguments.json = true;
    } else {
      arguments.positional.push_back(arg);
    }
  }
  return true;
}

int RunBuildListExtract(int argc, char** argv, const char* usage, const BuildListExtract& verbs) {
  if (argc < 2) return Usage(usage);
  const std::string verb = argv[1];
  PackArguments a;
  if (!ParseArguments(argc, argv, a)) return Usage(usage);
  if (verb == "build" && a.positional.size() == 1 && !a.output.empty()) return verbs.build(a.positional[0], a.output);
  if (verb == "list" && a.positional.size() == 1 && a.output.empty()) return verbs.list(a.positional[0]);
  if (verb == "extract" && a.positional.size() == 2 && !a.output.empty())
    return verbs.extract(a.positional[0], a.positional[1], a.output);
  return Usage(usage);
}

bool ReadFile(const fs::path& path, std::vector<std::byte>& bytes, std::uint64_t maxBytes) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<std::uint64_t>(size) > maxBytes) return false;
  bytes.resize(static_cast<std::size_t>(size));
  in.seekg(0);
  return static_cast<bool>(in.read(reinterpret_cast<char*>(bytes.data()), size));
}

bool WriteFileAtomically(const fs::path& path, std::span<const std::byte> bytes) {
  return SUCCEEDED(WriteFileReplacing(path.string(), bytes));
}

bool FilesOfFolder(const char* tool, const fs::path& dir, bool (*keep)(const fs::path&),
                   std::vector<std::string>& names) {
  std::error_code error;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file(error) && keep(it->path())) names.push_back(it->path().filename().string());
  if (error) {
    std::fprintf(stderr, "%s: cannot read the folder %s: %s\n", tool, dir.c_str(), error.message().c_str());
    return false;
  }
  return true;
}

bool HasExtension(const fs::path& path, std::string_view extension) {
  std::string actual = path.extension().string();
  std::transform(actual.begin(), actual.end(), actual.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return actual == extension;
}
