#include "platform/app/Timer.h"

#include "platform/app/Application.h"

#include <QPointer>

namespace dz {

TTimer::TTimer(QObject* owner) : QObject(owner) {
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &TTimer::Tick);
}

void TTimer::SetInterval(int milliseconds) {
    interval_ = milliseconds < 0 ? 0 : milliseconds;
    Update();
}

void TTimer::SetEnabled(bool enabled) {
    enabled_ = enabled;
    Update();
}

void TTimer::SetOnTimer(std::function<void()> handler) {
    onTimer_ = std::move(handler);
    Update();
}

int TTimer::EffectiveInterval() const {
    if (!enabled_ || interval_ == 0 || !onTimer_)
        return 0;
    return interval_ < MinimumInterval ? MinimumInterval : interval_;
}

void TTimer::Update() {
    const int period = EffectiveInterval();
    if (period == 0)
        timer_.stop();
    else
        timer_.start(period); // restarts the period, as setting an interval does there
}

void TTimer::Tick() {
    // A handler that opens a modal box (an error box) keeps the event loop turning; ticks
    // arriving meanwhile are skipped instead of stacking up further boxes.
    if (running_)
        return;
    running_ = true;
    QPointer<TTimer> alive(this); // the handler may destroy the timer's owner, and so the timer
    std::function<void()> handler = onTimer_;
    TApplication::Guard(handler);
    if (alive)
        running_ = false;
}

} // namespace dz
