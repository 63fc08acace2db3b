// The library's version, compiled in from the build's project version (FUNCSCAN_LIBRARY_VERSION
// is defined for this file alone, so a new version rebuilds nothing else).
#include "Version.h"

#ifndef FUNCSCAN_LIBRARY_VERSION
#error "FUNCSCAN_LIBRARY_VERSION must be defined by the build"
#endif

namespace funcscan {

const char* libraryVersion() noexcept {
  return FUNCSCAN_LIBRARY_VERSION;
}

}  // namespace funcscan
