// Every test is compiled with this header first (see tests/CMakeLists.txt).
//
// Qt Test's QTRY_VERIFY, QTRY_VERIFY2 and QTRY_COMPARE give up after five seconds. On a busy
// machine (two cores running the whole suite side by side) work that is merely slow takes
// longer than that, and the test fails though nothing is wrong. A wait that succeeds returns
// as soon as its condition holds, so the limit here only decides how long a real hang takes
// to be reported: the same limit as every other wait of the tests. Qt's own forms also wait
// twice the limit again after a failure to report how late the condition came; these don't.
// The _WITH_TIMEOUT forms wait at least as long: the times written in the tests were picked
// on a quiet machine, and under a full parallel run (CI) a 20 s page load or upload
// answer is no fault. Nothing in the tests uses them to assert how fast a thing happens.
#pragma once

#include <QtTest/qtestcase.h>

#include "hanglimit.h"

#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#undef QTRY_VERIFY_WITH_TIMEOUT
#undef QTRY_VERIFY2_WITH_TIMEOUT
#undef QTRY_COMPARE_WITH_TIMEOUT

#define KESTRIMO_TRY_LOOP_FOR(expr, limit)                                       \
    if (!(expr))                                                                 \
        QTest::qWait(0);                                                         \
    for (int kestrimoWaited = 0, kestrimoLimit = qMax(int(limit), kHangLimitMs); \
         kestrimoWaited < kestrimoLimit && !(expr); kestrimoWaited += 50)        \
        QTest::qWait(50);

#define KESTRIMO_TRY_LOOP(expr) KESTRIMO_TRY_LOOP_FOR(expr, kHangLimitMs)

#define QTRY_VERIFY(expr)       \
    do {                        \
        KESTRIMO_TRY_LOOP(expr) \
        QVERIFY(expr);          \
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

#define QTRY_VERIFY_WITH_TIMEOUT(expr, timeout) \
    do {                                        \
        KESTRIMO_TRY_LOOP_FOR(expr, timeout)    \
        QVERIFY(expr);                          \
    } while (false)

#define QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, timeout) \
    do {                                                            \
        KESTRIMO_TRY_LOOP_FOR(expr, timeout)                        \
        QVERIFY2(expr, messageExpression);                          \
    } while (false)

#define QTRY_COMPARE_WITH_TIMEOUT(expr, expected, timeout)     \
    do {                                                       \
        KESTRIMO_TRY_LOOP_FOR(((expr) == (expected)), timeout) \
        QCOMPARE((expr), expected);                            \
    } while (false)
