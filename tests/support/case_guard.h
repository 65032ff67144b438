// Many cases of a test program run in one process. The guard makes sure that a
// case that hangs or takes the process down is still named: a case running over
// its time limit is reported and ends the process with a failure, and a crash or
// an abort reports the case it happened in before the process goes.
#pragma once

// Installs the guard for the cases that RUN_ALL_TESTS runs; limitSeconds is the
// time one case may take.
void InstallCaseGuard(unsigned limitSeconds);
