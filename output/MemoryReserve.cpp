// The reserve behind a new handler: the handler is a plain function, so the reserve it frees is
// the one piece of state of the program's own that it can reach.
#include "output/MemoryReserve.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace funcscan {
namespace {

constexpr std::size_t reserveSize = 16 * 1024;  // room for many exceptions in flight
std::atomic<void*> reserve{nullptr};
constexpr int defaultTopPad = 128 * 1024;  // the allocator's own

void giveBackReserve() {
  void* spare = reserve.exchange(nullptr);
  if (spare == nullptr) throw std::bad_alloc();
  std::free(spare);  // the allocation is tried again; failing, it comes back and throws
}

}  // namespace

MemoryReserve::MemoryReserve() {
  // The heap grown by no more than the reserve needs, where little is left to grow into.
  mallopt(M_TOP_PAD, 0);
  reserve.store(std::malloc(reserveSize));
  mallopt(M_TOP_PAD, defaultTopPad);
  std::set_new_handler(giveBackReserve);
}

MemoryReserve::~MemoryReserve() {
  std::set_new_handler(nullptr);
  std::free(reserve.exchange(nullptr));
}

}  // namespace funcscan
