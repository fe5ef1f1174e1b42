// A gunner that plays by itself: it leads the mission's marked target, or else the nearest
// aircraft, in range of the current gun with that gun's projectile speed and fires in
// bursts, through g_InputValues exactly as a player's controls would. Like a player who
// knows the guns, it leaves a launcher for the machine gun of the most damage when a light
// aircraft is to be shot, changing at most every 4 s (the change key's NextGun).
// The simulator, the demo run and the tests use it.
#pragma once

struct AutoGunner {
  float burstSeconds = 0.6f;  // trigger held ...
  float pauseSeconds = 0.2f;  // ... then let go
  float turnRate = 4.0f;      // radians per second the gunner can swing the gun
  float burstTimer = 0;
  float gunChangeTimer = 0;  // seconds since the last gun change
  bool pausing = false;
};

// Writes this frame's aim and fire into g_InputValues (call before UpdateFrame).
void RunAutoGunner(AutoGunner& gunner, float dt);
