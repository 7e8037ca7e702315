#pragma once
// Skips for want of an optional part, recorded so that a test run ends with the list of
// what it skipped and the Debian package that brings it (tests/e2e/skips.py writes the
// same lines and prints the list):
//
//   if (!found) INTRO_SKIP_WITHOUT("dosfstools", "no mkfs.fat");
//
// The package must be a line of dist/optional-packages, the one list of optional
// packages; a skip that names another fails the test instead.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <system_error>

#define INTRO_SKIP_WITHOUT(package, reason) \
  GTEST_SKIP() << ::intro::testing::recordSkip(package, reason)

// Skips the test unless every one of the tools (program names) is on the PATH; `package`
// brings them:
//
//   INTRO_NEED_TOOLS("dosfstools", "mkfs.fat");
#define INTRO_NEED_TOOLS(package, ...)                                                             \
  if (const std::string missing = ::intro::testing::missingTools({__VA_ARGS__}); !missing.empty()) \
  INTRO_SKIP_WITHOUT(package, "no " + missing)

namespace intro::testing {

// Those of `tools` that are not on the PATH, comma-separated; empty where all are.
inline std::string missingTools(std::initializer_list<const char*> tools) {
  std::string missing;
  for (const char* tool : tools) {
    const std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) continue;
    if (!missing.empty()) missing += ", ";
    missing += tool;
  }
  return missing;
}

inline bool isOptionalPackage(const std::string& package) {
  std::ifstream list(std::filesystem::path(INTRO_SOURCE_DIR) / "dist" / "optional-packages");
  std::string line;
  while (std::getline(list, line)) {
    if (line.rfind(package + ' ', 0) == 0) return true;
  }
  return false;
}

inline std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) >= 0x20) out += c;
  }
  return out + '"';
}

// Adds the running test's skip to the run's list (the folder INTRO_SKIPPED names, where
// CTest sets it), under the name of the test program; returns the reason as the test
// shows it.
inline std::string recordSkip(const std::string& package, const std::string& reason) {
  if (!isOptionalPackage(package)) ADD_FAILURE() << package << " is not in dist/optional-packages";
  if (const char* folder = std::getenv("INTRO_SKIPPED")) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::error_code failed;
    const std::string name =
        std::filesystem::read_symlink("/proc/self/exe", failed).filename().string();
    const std::string testCase =
        info ? std::string(info->test_suite_name()) + '.' + info->name() : std::string();
    std::filesystem::create_directories(folder);
    std::ofstream out(
        std::filesystem::path(folder) / (name + '-' + std::to_string(getpid()) + ".jsonl"),
        std::ios::app);
    out << "{\"test\": " << jsonString(name) << ", \"case\": " << jsonString(testCase)
        << ", \"reason\": " << jsonString(reason) << ", \"package\": " << jsonString(package)
        << "}\n";
  }
  return reason + " (Debian: " + package + ')';
}

}  // namespace intro::testing
