/*
 * Checks what the caller is told when a library, or one function in it, cannot be had. The need
 * given to open() stays with the opened library, so a later failed bind() begins its message with
 * the same words and package.
 */
#include "host/shared_library.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace intro {
namespace {

// The C library is there on every machine that runs the tests.
constexpr char kLibc[] = "libc.so.6";

TEST(SharedLibrary, AMissingLibraryIsRefusedWithWhatNeedsItItsPackageAndTheLoadersReason) {
  struct Case {
    const char* package;
    const char* begins;
  };
  // An empty package name drops the whole "(Debian: ...)" part instead of leaving empty
  // parentheses.
  const Case cases[] = {
      {"libintro-none1", "archives need it (Debian: libintro-none1), which cannot be loaded ("},
      {"", "archives need it, which cannot be loaded ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.package);
    const Result<SharedLibrary> library =
        SharedLibrary::open("libintro-none.so.1", c.package, "archives need it");
    ASSERT_FALSE(library);
    const std::string& what = library.failure().what;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the loader's own wording after it may vary.
    EXPECT_EQ(what.rfind(c.begins, 0), 0U) << what;
    EXPECT_NE(what.find("libintro-none.so.1"), std::string::npos) << what;
    EXPECT_EQ(what.back(), ')') << what;
  }
}

TEST(SharedLibrary, ItsFunctionsAreBoundByNameAndAMissingOneIsNamed) {
  const Result<SharedLibrary> libc = SharedLibrary::open(kLibc, "libc6", "the test needs libc");
  ASSERT_TRUE(libc) << libc.failure().what;
  std::size_t (*length)(const char*) = nullptr;
  ASSERT_TRUE(libc->bind(length, "strlen"));
  EXPECT_EQ(length("intro"), 5U);

  void (*missing)() = nullptr;
  const Result<void> bound = libc->bind(missing, "intro_no_such_function");
  ASSERT_FALSE(bound);
  // A failed bind leaves the pointer null.
  EXPECT_EQ(missing, nullptr);
  const std::string& what = bound.failure().what;
  EXPECT_EQ(what.rfind("the test needs libc (Debian: libc6), whose installed version lacks "
                       "intro_no_such_function (",
                       0),
            0U)
      << what;
}

}  // namespace
}  // namespace intro
