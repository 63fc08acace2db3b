// The frames of the finder's machine (list/DefinitionFinder.h): one for each brace open, telling
// what kind of body it opened, the scope text inside it, whether a namespace with no name holds it
// and, for a function body, its definition.
#pragma once

#include <cstddef>
#include <cstdint>

#include "list/Definition.h"

namespace funcscan {
namespace list {

enum class FrameKind : std::uint8_t { namespaceBody, linkage, classBody, functionBody, block };

/// The id of no definition: the frame of a brace that is no function body.
inline constexpr std::size_t noDefinition = static_cast<std::size_t>(-1);

struct Frame {
  FrameKind kind;
  ScopeKind scopeKind;
  std::size_t scopeLength;  // of the scope text inside this frame
  std::size_t definition;   // of a function body: the id of its definition
  bool tryBlock;
  bool internal;  // inside a namespace with no name, where every name has internal linkage
};

}  // namespace list
}  // namespace funcscan
