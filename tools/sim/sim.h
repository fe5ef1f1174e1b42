// The headless simulator as a library: parse the arguments, play the mission (or a whole
// episode as the shell plays it), write the result. RunSimulation is flakton-sim's main
// without the process around it.
#pragma once
#include <string>
#include <vector>

struct SimOptions {
  std::string mission;  // LEVELeMM, or empty with script or campaign set
  std::string script;   // path of a script file
  int campaign = 0;      // 1..4: play that episode from mission 1
  int tries = 3;         // a campaign's tries per mission: the first and two retries
  std::string data;
  int skill = 2;
  unsigned seed = 1;
  float dt = 0.02f;
  float seconds = 600;
  bool autoGunner = false;
  int gun = 0;  // 1..9, 0 the mission's
  std::vector<float> nukeAt;
  bool json = false;
};

// False with error set for bad arguments.
bool ParseSimArguments(const std::vector<std::string>& args, SimOptions& options, std::string& error);
// Plays the mission; 0, or 2 with error set when the mission cannot be had. out is the
// text flakton-sim prints.
int RunSimulation(const SimOptions& options, std::string& out, std::string& error);
