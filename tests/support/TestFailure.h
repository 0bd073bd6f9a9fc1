#pragma once
// Failing the running test from code that is not a test body (dialog doubles, fault seams),
// whichever framework runs it: QtTest or GoogleTest. Outside any test the process stops with
// the message, so a failure can never pass unnoticed.

#include <QString>
#include <QStringList>

namespace dz::test {

// Marks the running test failed with message; the test goes on to its end.
void FailTest(const QString& message);

// True when the running test has already failed (its later complaints add nothing).
bool TestHasFailed();

// While it lives, failures are collected here instead of failing the test: for the tests of
// the doubles themselves.
class CapturedFailures {
public:
    CapturedFailures();
    ~CapturedFailures();
    CapturedFailures(const CapturedFailures&) = delete;
    CapturedFailures& operator=(const CapturedFailures&) = delete;

    QStringList Messages;

private:
    CapturedFailures* previous_;
};

} // namespace dz::test
