#include "node/TCycleDriver.h"

#include "node/TNodeOps.h"
#include "node/TNodeSession.h"

#include <QElapsedTimer>
#include <utility>

TCycleDriver::TCycleDriver(TNodeSession& session, SendFn send, QObject* parent)
    : QObject(parent), Session(session), Send(std::move(send))
{
    // A coarse timer may fire up to 5 % early: the cycle's period is the one asked for.
    OwnTimer.setTimerType(Qt::PreciseTimer);
    connect(&OwnTimer, &QTimer::timeout, this, &TCycleDriver::Tick);
}

void TCycleDriver::SetTimer(QTimer& timer)
{
    disconnect(Ticks, &QTimer::timeout, this, &TCycleDriver::Tick);
    Ticks = &timer;
    Ticks->setTimerType(Qt::PreciseTimer);
    connect(Ticks, &QTimer::timeout, this, &TCycleDriver::Tick);
}

TCycleDriver::Where TCycleDriver::Now() const
{
    return {Session.Line(), Session.Ops().OnCan(), Session.Settings().NodeAddr};
}

void TCycleDriver::Start(const CommSettings& cycle)
{
    Settings = cycle;
    StartedOn = Now();
    State.Start(Settings.Timers);
    Waits = Wait::None;
    On = true;
    Ticks->setInterval(Settings.Inter);
    if (Settings.Inter > 0)
        Ticks->start();
}

void TCycleDriver::Stop()
{
    Ticks->stop();
    On = false;
    Waits = Wait::None;
}

void TCycleDriver::Tick()
{
    if (!On)
        return;
    if (Now() != StartedOn) {
        Stop();
        emit LinkChanged();
        return;
    }
    const Wait wait = Session.LinkLost() ? Wait::LinkDown
                      : Session.IsHeld() ? Wait::LineHeld
                                         : Wait::None;
    if (wait != Wait::None) {
        if (Waits != wait) {
            Waits = wait;
            emit Paused(wait);
        }
        return;
    }
    if (std::exchange(Waits, Wait::None) != Wait::None)
        emit Resumed();
    Step step;
    step.Pwm = State.NextPwm(Settings);
    QElapsedTimer took;
    took.start();
    step.Outcome = Send(step.Pwm);
    // The timer drops the ticks that fall due while a set-point waits for its answer.
    step.Slow = took.elapsed() > Ticks->interval();
    // A set-point that went out counts even unanswered; one that could not be sent does not.
    step.Counted = step.Outcome.Ok() || !Session.LinkLost();
    if (step.Counted)
        step.Tick = State.Sent(Settings, step.Outcome.Ok() || step.Outcome.Status != NodeStatus::SendFailed);
    emit Stepped(step);
    if (step.Tick.Stop && On) {
        Stop();
        emit Finished();
    }
}
