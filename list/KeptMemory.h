// How the finder's parts empty their containers from one file to the next: the memory stays, but
// for a container that a file made larger than any real source needs, whose memory is let go, so
// that what hostile input made a thread hold does not stay with it.
#pragma once

#include <cstddef>

#include "list/HeadRules.h"

namespace funcscan {
namespace list {

inline constexpr std::size_t keptBytes = 1 << 16;

template <typename Container>
void clearKeeping(Container& c) {
  if (c.capacity() * sizeof(typename Container::value_type) > keptBytes) {
    Container().swap(c);
  } else {
    c.clear();
  }
}

inline void clearKeeping(Head& h) {
  if (h.heldBytes() > keptBytes) {
    h = Head();
  } else {
    h.clear();
  }
}

}  // namespace list
}  // namespace funcscan
