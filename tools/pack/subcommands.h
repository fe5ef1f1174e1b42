// The subcommands of flakton-pack, one file each. Each takes the arguments from its own
// name on (argv[0] is "levels", "tpk" ...) and returns the process exit code.
#pragma once

int RunLevels(int argc, char** argv);
int RunTpk(int argc, char** argv);
int RunMpk(int argc, char** argv);
