// Runs one test case again in a copy of the running test program placed where no engine module
// (lib/libpelumo-*.so) sits beside it, as a build whose modules were not installed: the copy's
// facilities find their module missing. The copy runs with PELUMO_TEST_WITHOUT_MODULES=1 set, so
// the case can tell which side it runs on:
//
//   if (!running_without_modules()) {
//       const ProcessResult r = rerun_without_modules("Suite.Case");
//       EXPECT_EQ(r.exit_code, 0) << r.output;
//       return;
//   }
//   ... what the facility does without its module ...
#pragma once

#include <string>

#include "support/run_process.h"

namespace pelumo::testing {

bool running_without_modules();

// Runs the case named `test` ("Suite.Case") in the copy; its output says what it checked.
ProcessResult rerun_without_modules(const std::string& test);

}  // namespace pelumo::testing
