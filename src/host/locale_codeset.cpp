#include "host/locale_codeset.h"

#include <langinfo.h>
#include <locale.h>

namespace intro {
namespace {

// The locale that decides LC_CTYPE, as the C library chooses it.
std::string localeName(const EnvLookup& env) {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    if (const auto value = env(name); value && !value->empty()) return *value;
  }
  return "C";
}

// "nl_NL.ISO-8859-1@euro" -> "ISO-8859-1"; "" without a dot.
std::string codesetOfName(const std::string& name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) return {};
  return name.substr(dot + 1, name.find('@', dot) - dot - 1);
}

}  // namespace

CharacterSet localeCharacterSet(const EnvLookup& env) {
  const std::string name = localeName(env);
  // Only for the question: the process goes on in the "C" locale for everything else.
  // (newlocale would leave the process's locale alone too, but leaks the search path of
  // LOCPATH in glibc.)
  const std::string before = setlocale(LC_CTYPE, nullptr);
  if (setlocale(LC_CTYPE, name.c_str()) == nullptr) {
    return characterSetOfCodeset(codesetOfName(name));
  }
  const CharacterSet set = characterSetOfCodeset(nl_langinfo(CODESET));
  setlocale(LC_CTYPE, before.c_str());
  return set;
}

}  // namespace intro
