#pragma once
// The platform's timer: an interval in milliseconds, an enabled switch and an OnTimer
// handler, which runs through the application's guard. Intervals below 10 ms run at 10 ms,
// as the original platform's timers did; interval 0 or no handler means no ticks.

#include <QObject>
#include <QTimer>
#include <functional>

namespace dz {

class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject* owner = nullptr);

    int Interval() const { return interval_; }
    void SetInterval(int milliseconds);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    void SetOnTimer(std::function<void()> handler);

    // The period the timer really runs at (0 when it does not run).
    int EffectiveInterval() const;

    static constexpr int MinimumInterval = 10;

private:
    void Update();
    void Tick();

    QTimer timer_;
    int interval_ = 1000;
    bool enabled_ = true;
    bool running_ = false;
    std::function<void()> onTimer_;
};

} // namespace dz
