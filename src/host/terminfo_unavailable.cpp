// The terminfo side of a build made without ncurses' terminfo library: every terminal is
// told by the name in TERM.
#include "host/terminfo.h"

namespace intro {

std::optional<TerminfoEntry> readTerminfo(const std::string&) {
  return std::nullopt;
}

}  // namespace intro
