#pragma once
#include <QSocketNotifier>
#include <functional>
#include <memory>

// Turns SIGINT and SIGTERM into a call on the event loop: the handler only writes the signal
// number to a pipe, and a socket notifier reads it there. While one exists, those signals no
// longer end the program; the previous handlers come back when it is destroyed. One at a time.
class SignalPipe {
public:
    explicit SignalPipe(std::function<void(int)> onSignal);
    ~SignalPipe();
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    // The last signal caught, 0 for none.
    int Caught() const { return Last; }

private:
    void Drain();

    std::function<void(int)> OnSignal;
    std::unique_ptr<QSocketNotifier> Notifier;
    int Last = 0;
};
