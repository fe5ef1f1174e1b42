// flakton-pack: builds, lists and unpacks the game's packs, one subcommand per kind of
// pack.
#include <cstdio>
#include <string_view>

#include "subcommands.h"

namespace {

struct Subcommand {
  std::string_view name;
  int (*run)(int argc, char** argv);
};

constexpr Subcommand kSubcommands[] = {
    {"levels", RunLevels},  // the mission pack levels.dat
    {"tpk", RunTpk},        // the texture pack Flakton.tpk
    {"mpk", RunMpk},        // the mesh pack Flakton.mpk
};

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2)
    for (const Subcommand& s : kSubcommands)
      if (s.name == argv[1]) return s.run(argc - 1, argv + 1);
  std::fputs("usage: flakton-pack SUBCOMMAND ...\nsubcommands:", stderr);
  for (const Subcommand& s : kSubcommands)
    std::fprintf(stderr, " %.*s", static_cast<int>(s.name.size()), s.name.data());
  std::fputs("\n", stderr);
  return 2;
}
