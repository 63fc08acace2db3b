// Runs of a program under the preload library of this folder (faultinject.c): one configuration
// of its faults, and the calls it counted in the run.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "../cli/CliSupport.h"
#include "../cli/RunProgram.h"

namespace funcscan {
namespace testing_support {

/// One configuration of the library (see faultinject.c).
struct Fault {
  std::string call;  // malloc, read, write, open; empty: count only
  std::string mode;
  unsigned long at = 0;     // the first call to fail, from 1
  unsigned long times = 1;  // how many from there
  double rate = -1;         // instead of `at`: the chance of each call to fail
  unsigned long seed = 0;
  bool anyDescriptor = false;  // writes: counted on every descriptor, not standard output's alone

  std::string describe() const {
    std::ostringstream text;
    text << call << " " << mode;
    if (rate >= 0) {
      text << " at rate " << rate << ", seed " << seed;
    } else {
      text << " at call " << at;
      if (times != 1) text << " and " << times - 1 << " after it";
    }
    return text.str();
  }
};

inline const unsigned long allCalls = 1000000000;

/// Calls counted from main, and faults made.
struct Counts {
  unsigned long malloc = 0, read = 0, write = 0, open = 0, faults = 0;
};

struct FaultRun {
  Result result;
  Counts counts;
};

/// What the program's environment gets for the fault, with the counts written to `report`.
inline std::vector<std::string> environmentFor(const Fault& fault, const std::string& report) {
  std::vector<std::string> environment = {"LD_PRELOAD=" FAULT_LIBRARY, "FAULT_FD=-1"};
  if (!report.empty()) environment.push_back("FAULT_REPORT=" + report);
  if (fault.call.empty()) return environment;
  environment.push_back("FAULT_CALL=" + fault.call);
  environment.push_back("FAULT_MODE=" + fault.mode);
  environment.push_back("FAULT_AT=" + std::to_string(fault.at));
  environment.push_back("FAULT_TIMES=" + std::to_string(fault.times));
  if (fault.rate >= 0) {
    environment.push_back("FAULT_RATE=" + std::to_string(fault.rate));
    environment.push_back("FAULT_SEED=" + std::to_string(fault.seed));
  }
  // Writes count on standard output alone: the line on standard error is part of the promise.
  if (fault.call == "write" && !fault.anyDescriptor) environment.emplace_back("FAULT_FD=1");
  return environment;
}

inline FaultRun runWith(const std::vector<std::string>& args, const Fault& fault,
                        RunOptions options = {}, const std::string& program = FUNCSCAN_EXE) {
  Scratch scratch;
  const std::string report = scratch.dir + "/counts";
  std::vector<std::string> environment = environmentFor(fault, report);
  environment.insert(environment.end(), options.environment.begin(), options.environment.end());
  options.environment = environment;
  FaultRun run;
  run.result = runProgram(program, args, options);
  std::istringstream counts(readFile(report));
  std::string name;
  counts >> name >> run.counts.malloc >> name >> run.counts.read >> name >> run.counts.write >>
      name >> run.counts.open >> name >> run.counts.faults;
  return run;
}

}  // namespace testing_support
}  // namespace funcscan
