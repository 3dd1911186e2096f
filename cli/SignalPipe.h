#pragma once
#include <QObject>
#include <functional>
#include <memory>

// Turns SIGINT and SIGTERM (on Unix SIGHUP too) into a call on the event loop. On Unix the
// handler only writes the signal number to a pipe that a socket notifier reads; elsewhere it
// sets a flag that a short timer looks at. While one exists, those signals no longer end the
// program; the previous handlers come back when it is destroyed. One at a time.
class SignalPipe {
public:
    explicit SignalPipe(std::function<void(int)> onSignal);
    ~SignalPipe();
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    // The last signal caught, 0 for none.
    int Caught() const { return Last; }

private:
    void Deliver(int sig);

    std::function<void(int)> OnSignal;
    std::unique_ptr<QObject> Watcher; // the notifier or the timer
    int Last = 0;
};
