#pragma once
// The character set of the user's locale, which the terminal is set to show.

#include <string>

#include "render/glyph_set.h"
#include "setup/environment.h"

namespace intro {

// The codeset the locale the environment names (LC_ALL, LC_CTYPE, LANG) has: its
// nl_langinfo(CODESET), or where that locale is not installed, the codeset its name
// gives after the dot ("en_US.UTF-8"); the C locale's where no variable names one.
CharacterSet localeCharacterSet(const EnvLookup& env);

}  // namespace intro
