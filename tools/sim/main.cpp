/*
 * Turns the command line into options, runs the simulation and prints its text. Bad arguments exit
 * with 2, a failed run with its own status, and only a successful run writes to standard output.
 */
#include <cstdio>

#include "sim.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  SimOptions options;
  std::string error, out;
  if (!ParseSimArguments(args, options, error)) {
    std::fprintf(stderr, "flakton-sim: %s\n", error.c_str());
    return 2;
  }
  const int status = RunSimulation(options, out, error);
  if (status != 0) {
    std::fprintf(stderr, "flakton-sim: %s\n", error.c_str());
    return status;
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
