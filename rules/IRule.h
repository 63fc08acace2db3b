// The extension point of the scanner: a rule tests each semi-expression for a shape, and on a
// match runs the actions attached to it, in the order they were attached.
#pragma once

#include "NeedsCxx17.h"

#include <cstddef>
#include <vector>

#include "semi/SemiExp.h"

namespace funcscan {

class IAction {
 public:
  virtual ~IAction() = default;
  /// What to do with a semi-expression that a rule matched.
  virtual void perform(const SemiExp& semi) = 0;
};

class IRule {
 public:
  virtual ~IRule() = default;
  /// True when `semi` has the rule's shape; the attached actions have run by then.
  virtual bool test(const SemiExp& semi) = 0;

  /// Appends `action`, which the rule does not own and which must outlive every test. The same
  /// action may be attached more than once; it then runs once per attachment.
  void attachAction(IAction* action) { actions.push_back(action); }

 protected:
  /// Runs every attached action on `semi`, first attached first. An error raised by an action
  /// passes out unchanged, and the actions after it do not run.
  void runActions(const SemiExp& semi) {
    for (std::size_t i = 0; i < actions.size(); ++i) actions[i]->perform(semi);
  }

  std::vector<IAction*> actions;
};

}  // namespace funcscan
