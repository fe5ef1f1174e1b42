// What the subcommands of flakton-pack share: their argument form, reading a whole input
// file and writing an output file through the file layer (platform/file.h), and the end of
// what they print.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Prints the subcommand's usage text to standard error; returns the exit code of bad use.
int Usage(const char* usage);

struct PackArguments {
  std::vector<std::string> positional;
  std::string output;  // the value of -o
  bool json = false;   // --json, where the subcommand has that switch
};
// Splits the arguments after the verb (argv[2] on). Without `jsonSwitch`, "--json" is a
// positional argument like any other. False when -o has no value or comes twice.
bool ParseArguments(int argc, char** argv, PackArguments& arguments, bool jsonSwitch = false);

// A subcommand of the three verbs  build DIR -o FILE,  list FILE,  extract FILE NAME -o OUT.
struct BuildListExtract {
  int (*build)(const std::filesystem::path& dir, const std::string& output);
  int (*list)(const std::string& path);
  int (*extract)(const std::string& path, const std::string& name, const std::string& output);
};
// Runs the verb argv[1] names; bad use prints `usage` and gives its exit code.
int RunBuildListExtract(int argc, char** argv, const char* usage, const BuildListExtract& verbs);

// Reads a whole input file of at most maxBytes. On failure prints "TOOL: <what is wrong>"
// and returns false.
bool ReadInput(const char* tool, const std::filesystem::path& path, std::uint64_t maxBytes,
               std::vector<std::byte>& bytes);
// Writes the output file as platform/file.h writes files: replaced whole, written into
// when it is a device or a pipe, through a symbolic link. On failure prints
// "TOOL: <what is wrong>" and returns false.
bool WriteOutput(const char* tool, const std::string& path, std::span<const std::byte> bytes);
// The exit code of a run that printed its results: 0, or 1 (with a message) when what it
// printed to standard output was lost.
int FinishOutput(const char* tool);

// The file names of the regular files of `dir` (not its subfolders) that `keep` takes, in
// the folder's order. Prints "TOOL: cannot read the folder ..." and returns false when the
// folder cannot be read.
bool FilesOfFolder(const char* tool, const std::filesystem::path& dir,
                   bool (*keep)(const std::filesystem::path&), std::vector<std::string>& names);
// Whether the file name ends in `extension` (".x", in lower case) in any letter case.
bool HasExtension(const std::filesystem::path& path, std::string_view extension);
