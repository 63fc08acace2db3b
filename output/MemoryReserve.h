// A little memory set aside at start and given back the first time an allocation fails, so that
// the std::bad_alloc thrown then can itself be allocated. The C++ runtime keeps a pool for such
// exceptions, but it is made at start too and may be missing when memory was short from the
// beginning; a throw with neither ends the program by std::terminate instead of by a report.
#pragma once

namespace funcscan {

class MemoryReserve {
 public:
  MemoryReserve();
  ~MemoryReserve();
  MemoryReserve(const MemoryReserve&) = delete;
  MemoryReserve& operator=(const MemoryReserve&) = delete;
};

}  // namespace funcscan
