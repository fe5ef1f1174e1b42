// Finding the file an address lies in, and reading memory that may not be there, as the
// crash handler does, compared with what the dynamic loader says.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "diag/crash_local.h"

namespace {

// Internal linkage is enough here: dladdr is asked only for the file and its load base, which it
// finds without an exported name.
void AFunctionOfThisProgram() {}

TEST(CrashModules, LocatesAddressesInTheProgramAndInLibraries) {
  const struct {
    const char* what;
    void* address;
  } cases[] = {
      {"this program", reinterpret_cast<void*>(&AFunctionOfThisProgram)},
      {"the C library", dlsym(RTLD_DEFAULT, "getpid")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.address, nullptr);
    Dl_info loader;
    ASSERT_NE(dladdr(c.address, &loader), 0);
    char path[4096];
    // Starts at 1 so that a call that leaves the offset alone fails the comparison below.
    std::uint64_t offset = 1;
    ASSERT_TRUE(LocateAddressInModule(std::uint64_t(c.address), path, sizeof path, offset));
    // The loader may give the same file by a relative name or through a symbolic link, so the
    // files are compared, not their spellings.
    EXPECT_TRUE(std::filesystem::equivalent(path, loader.dli_fname)) << path;
    EXPECT_EQ(offset, std::uint64_t(c.address) - std::uint64_t(loader.dli_fbase));
  }
}

TEST(CrashModules, AnonymousMemoryIsInNoModuleAndUnmappedMemoryIsNotRead) {
  const long page = sysconf(_SC_PAGESIZE);
  void* anonymous = mmap(nullptr, std::size_t(page), PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(anonymous, MAP_FAILED);
  static_cast<char*>(anonymous)[0] = 42;
  // Old values in both outputs show that a failed search clears them.
  char path[64] = "stale";
  std::uint64_t offset = 1;
  EXPECT_FALSE(LocateAddressInModule(std::uint64_t(anonymous), path, sizeof path, offset));
  EXPECT_STREQ(path, "");
  EXPECT_EQ(offset, 0u);

  char byte = 0;
  EXPECT_TRUE(ReadOwnMemory(std::uint64_t(anonymous), &byte, 1));
  EXPECT_EQ(byte, 42);
  ASSERT_EQ(munmap(anonymous, std::size_t(page)), 0);
  // The address was readable a moment ago. Map nothing between munmap and this line, or the kernel
  // could hand out the same page again.
  EXPECT_FALSE(ReadOwnMemory(std::uint64_t(anonymous), &byte, 1));
  EXPECT_FALSE(ReadOwnMemory(0, &byte, 1));
}

}  // namespace
