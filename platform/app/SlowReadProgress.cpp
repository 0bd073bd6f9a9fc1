/*
 * Runs slow work on a thread of its own while the calling thread keeps handling events, and
 * returns once the work has ended. A short wait without user input comes first; only work that
 * outlasts it gets a progress dialog with a cancel button. An exception from the work is rethrown
 * to the caller.
 */
#include "platform/app/SlowReadProgress.h"

#include "platform/app/Application.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <exception>
#include <memory>
#include <thread>

namespace dz {

namespace {

std::function<SlowReadTexts()>& InstalledTexts() {
    static std::function<SlowReadTexts()> texts;
    return texts;
}

SlowReadTexts CurrentTexts() {
    if (const auto& texts = InstalledTexts())
        return texts();
    return {QStringLiteral("Reading \"%1\""), QStringLiteral("Cancel")};
}

} // namespace

void SetSlowReadTexts(std::function<SlowReadTexts()> texts) { InstalledTexts() = std::move(texts); }

void RunSlowReadWithProgress(const SlowWork& work, const QString& label) {
    struct Shared {
        std::atomic<bool> cancelled{false};
        std::atomic<bool> done{false};
        // Needs no lock: the worker writes it, and the caller reads it only after the join.
        std::exception_ptr error;
        QPointer<QEventLoop> loop;
    };
    auto shared = std::make_shared<Shared>();
    QEventLoop loop;
    shared->loop = &loop;
    // Capturing work by reference holds because the join below comes before the return.
    std::thread worker([shared, &work] {
        try {
            work(shared->cancelled);
        } catch (...) {
            shared->error = std::current_exception();
        }
        // Set before the quit is posted, so a grace loop ended by that quit finds done true and
        // shows no dialog.
        shared->done = true;
        QMetaObject::invokeMethod(qApp, [shared] {
            if (shared->loop)
                shared->loop->quit();
        }, Qt::QueuedConnection);
    });
    // The grace: events go on, but no key press or click starts another command.
    QTimer grace;
    grace.setSingleShot(true);
    QObject::connect(&grace, &QTimer::timeout, &loop, &QEventLoop::quit);
    grace.start(SlowReadGrace);
    if (!shared->done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    grace.stop();
    if (!shared->done) {
        const SlowReadTexts texts = CurrentTexts();
        QProgressDialog progress(texts.Reading.arg(label), texts.Cancel, 0, 0, QApplication::activeWindow());
        progress.setWindowTitle(ApplicationTitle());
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setMinimumDuration(0);
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        // Cancelling only raises the flag; the wait lasts until the work itself returns or throws.
        QObject::connect(&progress, &QProgressDialog::canceled, &loop, [shared] { shared->cancelled = true; });
        progress.show();
        if (!shared->done)
            loop.exec();
    }
    // The posted quit may still be queued after the return; it then finds no loop.
    shared->loop = nullptr;
    worker.join();
    if (shared->error)
        std::rethrow_exception(shared->error);
}

} // namespace dz
