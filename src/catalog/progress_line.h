#pragma once
// The line a run keeps up to date on a terminal while its workers play the disks.

#include <cstddef>
#include <string>

namespace intro {

struct Progress {
  std::size_t done = 0;   // disks finished, made or failed
  std::size_t total = 0;  // disks to make in this run
  std::size_t failed = 0;
  double elapsedSeconds = 0;
};

// "12/40 disks, 8.3 a second, 4 s left, 2 failed": the rate and the time left once a
// disk is done, the failures once there are any. No wider than 79 columns.
std::string progressLine(const Progress& progress);

}  // namespace intro
