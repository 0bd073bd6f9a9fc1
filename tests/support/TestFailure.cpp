/*
 * Routes a failure to the innermost live CapturedFailures, else to QtTest, else to GoogleTest, and
 * aborts the process when none applies. Captures form a stack through previous_, so they must be
 * destroyed in reverse order of creation.
 */
#include "tests/support/TestFailure.h"

#include <QtTest>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace dz::test {

namespace {
CapturedFailures* capture = nullptr;

bool InGoogleTest() { return ::testing::UnitTest::GetInstance()->current_test_info() != nullptr; }
} // namespace

void FailTest(const QString& message) {
    // Checked first, so a captured failure doesn't reach the framework running the test.
    if (capture) {
        capture->Messages << message;
        return;
    }
    if (QTest::currentTestFunction()) {
        QTest::qFail(qPrintable(message), __FILE__, __LINE__);
        return;
    }
    if (InGoogleTest()) {
        ADD_FAILURE() << message.toStdString();
        return;
    }
    std::fprintf(stderr, "FAIL outside any test: %s\n", qPrintable(message));
    std::fflush(stderr);
    std::abort();
}

bool TestHasFailed() {
    if (QTest::currentTestFunction())
        return QTest::currentTestFailed();
    return InGoogleTest() && ::testing::Test::HasFailure();
}

CapturedFailures::CapturedFailures() : previous_(capture) { capture = this; }

CapturedFailures::~CapturedFailures() { capture = previous_; }

} // namespace dz::test
