#pragma once

#include <QtGlobal>

namespace Patience {

// The longest a test waits for something it started and knows will come: a child program that ends,
// another thread that arrives. It goes on as soon as that is there. Beside other test programs, or in
// the sanitizers' build, a child program may take minutes where it takes seconds alone, so no shorter
// limit says anything about the code: the limit is the test function's own, after which QtTest's
// watchdog ends a test that hangs and prints where each thread was.
inline int untilItComes()
{
    bool given = false;
    const int functionLimit = qEnvironmentVariableIntValue("QTEST_FUNCTION_TIMEOUT", &given);
    return given && functionLimit > 0 ? functionLimit : 300000;
}

} // namespace Patience
