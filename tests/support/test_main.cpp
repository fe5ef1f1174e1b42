// The main of every test program.
//
// The leak check that a sanitized build runs at exit has to stop every thread of the
// process while exit handlers are tearing the graphics driver and its worker threads
// down, and its thread tracer has crashed there. Checking as soon as the tests are done,
// while the driver's threads are idle, finds the same leaks without that race; the check
// at exit is then skipped.
#include <gmock/gmock.h>

#include "platform/leak_check.h"

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  int result = RUN_ALL_TESTS();
  CheckForLeaksNow();
  return result;
}
