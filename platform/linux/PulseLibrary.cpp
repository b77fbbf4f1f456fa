/*
 * Loads libpulse once with dlopen and resolves each call listed in SV_PULSE_CALLS into one static
 * table, stopping at the first call not found.
 */
#include "PulseLibrary.h"

#include <dlfcn.h>

#include <string>

namespace sv {

namespace {

constexpr char kLibraryName[] = "libpulse.so.0";

Result<const PulseLibrary*> Load() {
  void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    return Error{std::string("the sound server's library cannot be loaded: ") + dlerror()};
  }
  // One table for the whole process, so the pointer handed out stays valid for the run.
  static PulseLibrary library;
#define SV_PULSE_RESOLVE(call)                                                                    \
  library.call = reinterpret_cast<decltype(library.call)>(dlsym(handle, #call));                  \
  if (!library.call) {                                                                            \
    return Error{std::string("the sound server's library ") + kLibraryName + " has no " + #call}; \
  }
  SV_PULSE_CALLS(SV_PULSE_RESOLVE)
#undef SV_PULSE_RESOLVE
  // Kept loaded for the run: the mixer may connect again at any time.
  return &library;
}

}  // namespace

Result<const PulseLibrary*> LoadPulseLibrary() {
  // Load runs only on the first call and its result, a failure included, is kept, so later calls
  // never try dlopen again.
  static const Result<const PulseLibrary*> loaded = Load();
  return loaded;
}

}  // namespace sv
