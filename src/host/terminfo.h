#pragma once
// The system's terminfo database, read through ncurses' terminfo library (libtinfo), the
// library every terminal program of the system already trusts with it.

#include <optional>
#include <string>

#include "setup/terminal_profile.h"

namespace intro {

// The capabilities of the entry called `term` (TERMINFO and ~/.terminfo are searched as
// the library searches them); none where there is no such entry, or the build has no
// terminfo library, or the system's shared library (loaded at the first call) cannot be
// loaded. Never prints, never exits, never writes to the terminal.
std::optional<TerminfoEntry> readTerminfo(const std::string& term);

}  // namespace intro
