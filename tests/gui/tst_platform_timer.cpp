/*
 * Runs a timer on a live event loop and checks which interval it really uses, when it stands
 * still, and what becomes of errors its handler throws. The waits turn the loop so that ticks can
 * arrive, and the handlers count them in captured local variables. Thrown errors are read back
 * from the scripted dialogs.
 */
#include "tests/support/ScriptedDialogs.h"
#include "platform/app/Application.h"
#include "platform/base/Errors.h"
#include "platform/app/Timer.h"
#include "platform/app/Dialogs.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace dz;

class PlatformTimerTest : public QObject {
    Q_OBJECT
private slots:
    void ShortIntervalsRunAtTenMilliseconds() {
        TTimer timer;
        int ticks = 0;
        timer.SetInterval(1);
        QCOMPARE(timer.EffectiveInterval(), 0); // no handler, no ticks
        timer.SetOnTimer([&] { ++ticks; });
        QCOMPARE(timer.Interval(), 1);
        QCOMPARE(timer.EffectiveInterval(), 10);
        QTRY_VERIFY(ticks >= 3);

        // Stopped, by interval 0 or by disabling: no tick in the time of ten intervals.
        timer.SetInterval(0);
        QCOMPARE(timer.EffectiveInterval(), 0);
        int before = ticks;
        QTest::qWait(100);
        QCOMPARE(ticks, before);
        timer.SetInterval(10);
        QTRY_VERIFY(ticks > before); // running again: the wait below could see a tick
        timer.SetEnabled(false);
        QCOMPARE(timer.EffectiveInterval(), 0);
        before = ticks;
        QTest::qWait(100);
        QCOMPARE(ticks, before);
    }

    void HandlerErrorsGoThroughTheGuardWithoutReentering() {
        ScriptedDialogs dialogs;
        TTimer timer;
        int depth = 0, maxDepth = 0, ticks = 0;
        timer.SetInterval(10);
        // The first tick waits 60 ms, several intervals of 10 ms; a tick let in during that wait
        // would raise maxDepth to 2.
        timer.SetOnTimer([&] {
            ++depth;
            maxDepth = std::max(maxDepth, depth);
            if (++ticks == 1)
                QTest::qWait(60); // a modal box would turn the loop like this
            // Must come before the throw, which skips the rest of the handler; otherwise each
            // later tick would look nested.
            --depth;
            throw EInOutError(5);
        });
        QTRY_VERIFY(ticks >= 3);
        timer.SetEnabled(false);
        QCOMPARE(maxDepth, 1);
        QVERIFY(dialogs.Errors().size() >= 3);
        QCOMPARE(dialogs.Errors().front(), QString("File access denied."));
    }
};

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    PlatformTimerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_platform_timer.moc"
