#pragma once
#include "node/NodeOutcome.h"
#include "node/TCycleTest.h"
#include "settings/CommSettings.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>

class TNodeSession;

// The timed two-point cycle test on the link in force, for the window and the command line:
// a set-point each interval, PWM1 and PWM2 in turn, counted as TCycleTest counts. Nothing goes
// out while the link is down or something else holds its line: the cycle waits where it is and
// goes on once the link is its own again. Nothing goes out on another link or to another node
// than the one it was started on: a link in force opened with other settings ends the cycle.
class TCycleDriver : public QObject {
    Q_OBJECT
public:
    // Sends one set-point to the node the cycle was started for; what it came to.
    using SendFn = std::function<NodeOutcome(int16_t pwm)>;
    // Why the cycle waits.
    enum class Wait { None, LinkDown, LineHeld };
    // One tick that sent a set-point.
    struct Step {
        int16_t Pwm = 0;
        NodeOutcome Outcome;
        // The count's change and the end, when the set-point counted (see Counted).
        TCycleTest::Tick Tick;
        // False when the send failed on a link found lost: the cycle sends it again once
        // the link is back.
        bool Counted = false;
        // The exchange took longer than the interval: the ticks meanwhile were skipped.
        bool Slow = false;
    };

    TCycleDriver(TNodeSession& session, SendFn send, QObject* parent = nullptr);

    // The timer whose ticks drive the cycle: the driver's own unless the owner gives one
    // before the first Start.
    void SetTimer(QTimer& timer);
    QTimer& Timer() { return *Ticks; }

    // Starts with PWM1, PWM2, Inter and Timers of the settings, copied; an interval of 0
    // runs no ticks (a zero-interval timer would fire continuously).
    void Start(const CommSettings& cycle);
    void Stop();
    bool Running() const { return On; }
    const TCycleTest& Cycle() const { return State; }
    // Why the last tick sent nothing.
    Wait Waiting() const { return Waits; }

signals:
    // The first tick that could send nothing; why.
    void Paused(TCycleDriver::Wait why);
    // The first tick that sends again after a pause.
    void Resumed();
    void Stepped(const TCycleDriver::Step& step);
    // A counted test has run its cycles; the timer is stopped.
    void Finished();
    // The link in force now runs on another line or kind of link, or to another node: the
    // cycle ended before sending anything there.
    void LinkChanged();

private:
    void Tick();
    // The line, the kind of link and the node the set-points go to.
    struct Where {
        QString Line;
        bool OnCan = false;
        uint8_t Node = 0;
        bool operator==(const Where&) const = default;
    };
    Where Now() const;

    TNodeSession& Session;
    SendFn Send;
    QTimer OwnTimer;
    QTimer* Ticks = &OwnTimer;
    CommSettings Settings;
    TCycleTest State;
    bool On = false;
    Where StartedOn;
    Wait Waits = Wait::None;
};
