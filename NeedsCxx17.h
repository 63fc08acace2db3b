// Stops a compile in a language mode older than C++17 with one message that says so. Every
// installed header includes this first: their own code (std::string_view, inline variables)
// would otherwise fail in a score of errors that do not say why. funcscan.h then leaves out the
// rest of its content, so that `#include <funcscan.h>` gives this message alone.
#pragma once

#if __cplusplus >= 201703L || (defined(_MSVC_LANG) && _MSVC_LANG >= 201703L)
#define FUNCSCAN_HAS_CXX17 1
#else
#define FUNCSCAN_HAS_CXX17 0
#error "funcscan needs C++17 or later: compile with -std=c++17"
#endif
