// funcscan: everything a rule writer needs in one include. The tokenizer cuts a file or a text
// into tokens, SemiExp groups them into semi-expressions, and rules (IRule) test each one and run
// their actions (IAction) on a match. FunctionDefinition and PrintFunction are the rule and the
// action of the funcscan program; the newline tally gives the line numbers it prints;
// libraryVersion() tells which library a program runs with.
#pragma once

#include "NeedsCxx17.h"

// Before C++17 the one error above, and not the score that the rest would add.
#if FUNCSCAN_HAS_CXX17
#include "rules/FunctionDefinition.h"
#include "rules/IRule.h"
#include "rules/NewlineTally.h"
#include "rules/PrintFunction.h"
#include "semi/SemiExp.h"
#include "tokenizer/CharSource.h"
#include "tokenizer/Error.h"
#include "tokenizer/Tokenizer.h"
#include "Version.h"
#endif
