// The version of the funcscan library that a program is linked with, for the programs that show
// it beside their own (`--version`) and for consumers that check what they got at run time.
#pragma once

#include "NeedsCxx17.h"

namespace funcscan {

/// The library's version as "MAJOR.MINOR.PATCH", the version its build was configured with.
const char* libraryVersion() noexcept;

}  // namespace funcscan
