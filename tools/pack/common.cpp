/*
 * Parses the command line and does the file and console work that the pack subcommands have in
 * common. RunBuildListExtract checks a command in two steps: ParseArguments sorts the words, then
 * a test of the verb, the number of positionals and -o picks a callback or falls through to Usage.
 * The helpers that read, write and list files report a failure on standard error under the
 * caller's tool name and return false, which leaves the caller to choose the exit code.
 */
#include "common.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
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
      // Takes the next word whatever it looks like, so "-o --json" names a file called --json.
      arguments.output = argv[++i];
    } else if (jsonSwitch && arg == "--json") {
      arguments.json = true;
    } else {
      // An unknown switch lands here too, and the caller's count then refuses it: "list FILE
      // --json" without jsonSwitch gives two positionals where list takes one.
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

bool ReadInput(const char* tool, const fs::path& path, std::uint64_t maxBytes, std::vector<std::byte>& bytes) {
  std::string problem;
  if (SUCCEEDED(ReadWholeFile(path.string(), maxBytes, bytes, &problem))) return true;
  std::fprintf(stderr, "%s: %s\n", tool, problem.c_str());
  return false;
}

bool WriteOutput(const char* tool, const std::string& path, std::span<const std::byte> bytes) {
  std::string problem;
  if (SUCCEEDED(WriteFileReplacing(path, bytes, {}, &problem))) return true;
  std::fprintf(stderr, "%s: %s\n", tool, problem.c_str());
  return false;
}

int FinishOutput(const char* tool) {
  std::string problem;
  if (FinishStandardOutput(&problem)) return 0;
  std::fprintf(stderr, "%s: %s\n", tool, problem.c_str());
  return 1;
}

bool FilesOfFolder(const char* tool, const fs::path& dir, bool (*keep)(const fs::path&),
                   std::vector<std::string>& names) {
  std::error_code error;
  // A folder that cannot be opened and a step that fails both leave error set and end the loop, so
  // the one test below covers both.
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file(error) && keep(it->path())) names.push_back(it->path().filename().string());
  if (error) {
    std::fprintf(stderr, "%s: cannot read the folder %s: %s\n", tool, dir.c_str(), error.message().c_str());
    return false;
  }
  return true;
}

bool HasExtension(const fs::path& path, std::string_view extension) {
  // A file named just ".x" has no extension in std::filesystem and does not match.
  std::string actual = path.extension().string();
  std::transform(actual.begin(), actual.end(), actual.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return actual == extension;
}
