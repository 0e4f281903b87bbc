// Every test is compiled with this header first (see tests/CMakeLists.txt).
//
// Qt Test's QTRY_VERIFY, QTRY_VERIFY2 and QTRY_COMPARE give up after five seconds. On a busy
// machine (two cores running the whole suite side by side) work that is merely slow takes
// longer than that, and the test fails though nothing is wrong. A wait that succeeds returns
// as soon as its condition holds, so the limit here only decides how long a real hang takes
// to be reported: the same limit as every other wait of the tests. Qt's own forms also wait
// twice the limit again after a failure to report how late the condition came; these don't.
#pragma once

#include <QtTest/qtestcase.h>

#include "hanglimit.h"

#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE

#define KESTRIMO_TRY_LOOP(expr)                                                         \
    if (!(expr))                                                                        \
        QTest::qWait(0);                                                                \
    for (int kestrimoWaited = 0; kestrimoWaited < kHangLimitMs && !(expr); kestrimoWaited += 50) \
        QTest::qWait(50);

#define QTRY_VERIFY(expr)         \
    do {                          \
        KESTRIMO_TRY_LOOP(expr)   \
        QVERIFY(expr);            \
    } while (false)

#define QTRY_VERIFY2(expr, messageExpression) \
    do {                                      \
        KESTRIMO_TRY_LOOP(expr)               \
        QVERIFY2(expr, messageExpression);    \
    } while (false)

#define QTRY_COMPARE(expr, expected)              \
    do {                                          \
        KESTRIMO_TRY_LOOP(((expr) == (expected))) \
        QCOMPARE((expr), expected);               \
    } while (false)
