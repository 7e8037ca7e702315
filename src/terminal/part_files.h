#pragma once
// Files that must not outlive an interrupted run: the FILE.part of a screenshot or a
// recording being written. A signal that ends the program (SIGINT, SIGQUIT, SIGTERM,
// SIGHUP) removes them before the program dies, whether or not a terminal session is
// there to catch it: the first file registered installs the catching itself where the
// signal still has its default action, and the session's handlers, installed later,
// remove them too (and give this catching back when the session ends).
//
// The registry is a small fixed table, so the signal path needs no allocation and no
// lock: at most kMaxPartFiles paths of fewer than kMaxPartPath bytes each.

#include <cstddef>
#include <string_view>

namespace intro {

inline constexpr std::size_t kMaxPartFiles = 8;
inline constexpr std::size_t kMaxPartPath = 4096;

// Registers `path` for removal on a signal; false when the table is full or the path too
// long (the file is then only removed on the program's own ways out).
bool removeOnSignal(std::string_view path);
// The file is complete, renamed or already removed: a signal leaves it alone.
void keepOnSignal(std::string_view path);
// Removes every registered file. Async-signal-safe: for the signal handlers.
void removePartFilesFromSignal();

}  // namespace intro
