/*
 * Builds the status text from a run's counters, adding the rate, time left and failures only when
 * their numbers allow it.
 */
#include "catalog/progress_line.h"

#include <cmath>
#include <cstdio>

namespace intro {

std::string progressLine(const Progress& progress) {
  std::string line =
      std::to_string(progress.done) + "/" + std::to_string(progress.total) + " disks";
  // Both tests keep zero out of the divisors below: 12 of 40 disks in 1.5 s give 8.0 a second, and
  // 28 / 8 = 3.5 rounds up to 4.
  if (progress.done > 0 && progress.elapsedSeconds > 0) {
    const double rate = static_cast<double>(progress.done) / progress.elapsedSeconds;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", rate);
    line += std::string(", ") + text + " a second";
    const double left = static_cast<double>(progress.total - progress.done) / rate;
    line += ", " + std::to_string(static_cast<long long>(std::ceil(left))) + " s left";
  }
  if (progress.failed > 0) line += ", " + std::to_string(progress.failed) + " failed";
  if (line.size() > 79) line.resize(79);
  return line;
}

}  // namespace intro
