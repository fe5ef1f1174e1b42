#pragma once

// Runs the sanitizers' leak check now, at the end of main, instead of in the exit
// handlers, in builds that have one (and does nothing in others). A leak found here ends
// the process with the sanitizer's report, exactly as the check at exit would, and the
// check at exit is then skipped. Header-only, so programs that use nothing else of the
// platform layer can call it.

#if defined(__SANITIZE_ADDRESS__)
#define FLAK_HAS_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define FLAK_HAS_LEAK_CHECK 1
#endif
#endif

#ifdef FLAK_HAS_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

inline void CheckForLeaksNow() {
#ifdef FLAK_HAS_LEAK_CHECK
  __lsan_do_leak_check();
#endif
}
