#pragma once
// A library of the system that the program loads itself, by its SONAME, the first time a
// part needs it, instead of having the dynamic linker load it at every start: a run from
// a directory never pays for the archive library. The SONAME is the name the dynamic
// linker would look for, so the system's own copy runs, with its security updates.
//
// The library stays loaded for the rest of the process; its functions are set once and
// never change.

#include <string>

#include "runtime/result.h"

namespace intro {

class SharedLibrary {
 public:
  // The library called `soname` ("libarchive.so.13"), loaded with every symbol it needs
  // resolved. A failure says `need` ("archives need libarchive"), the Debian package that
  // holds the library (`package`, left out where it is ""), and the loader's reason:
  // "archives need libarchive (Debian: libarchive13), which cannot be loaded
  // (libarchive.so.13: cannot open shared object file: No such file or directory)".
  static Result<SharedLibrary> open(const char* soname, const char* package,
                                    const std::string& need);

  // Sets `function` to the library's function `name`; a failure says which is missing, as
  // from a library older than the one the program was built with: "archives need
  // libarchive (Debian: libarchive13), whose installed version lacks NAME (...)".
  template <typename Function>
  Result<void> bind(Function*& function, const char* name) const {
    void* address = nullptr;
    if (Result<void> found = find(name, address); !found) return found;
    function = reinterpret_cast<Function*>(address);
    return {};
  }

 private:
  SharedLibrary(void* handle, std::string need) : handle_(handle), need_(std::move(need)) {}
  Result<void> find(const char* name, void*& address) const;

  void* handle_;
  std::string need_;  // as a failure begins
};

}  // namespace intro
