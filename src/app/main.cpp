// FLAKTON: the program's arguments become one command line, as the game reads it.
#include <string>

#include "app/shell.h"
#include "platform/leak_check.h"

int main(int argc, char** argv) {
  if (AsksForUsage(argc, argv)) return PrintUsage();
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  int result = RunFlakton(commandLine);
  CheckForLeaksNow();
  return result;
}
