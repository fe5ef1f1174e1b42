// The main of every test program: the tests, then the sanitized build's leak check
// (see platform/leak_check.h).
#include <gmock/gmock.h>

#include "platform/leak_check.h"

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  int result = RUN_ALL_TESTS();
  CheckForLeaksNow();
  return result;
}
