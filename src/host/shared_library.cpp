#include "host/shared_library.h"

#include <dlfcn.h>

namespace intro {
namespace {

// `need`, then `why` and the loader's reason in brackets.
Failure loaderFailure(const std::string& need, const std::string& why) {
  const char* reason = ::dlerror();
  return Failure{need + why + " (" + (reason ? reason : "the loader gave no reason") + ")"};
}

}  // namespace

Result<SharedLibrary> SharedLibrary::open(const char* soname, const char* package,
                                          const std::string& need) {
  std::string needs = need;
  if (*package != '\0') needs.append(" (Debian: ").append(package).append(")");
  // Every symbol resolved now, so that a library that cannot work fails here, in words,
  // and never in the middle of reading a disk. Local: its names serve only the part.
  void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return loaderFailure(needs, ", which cannot be loaded");
  return SharedLibrary(handle, std::move(needs));
}

Result<void> SharedLibrary::find(const char* name, void*& address) const {
  ::dlerror();
  address = ::dlsym(handle_, name);
  if (!address) return loaderFailure(need_, std::string(", whose installed version lacks ") + name);
  return {};
}

}  // namespace intro
