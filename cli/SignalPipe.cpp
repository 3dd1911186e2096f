#include "cli/SignalPipe.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
int PipeFds[2] = {-1, -1};
struct sigaction OldInt;
struct sigaction OldTerm;

void Handler(int sig)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(PipeFds[1], &byte, 1);
    errno = saved;
}
} // namespace

SignalPipe::SignalPipe(std::function<void(int)> onSignal) : OnSignal(std::move(onSignal))
{
    if (::pipe2(PipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    Notifier = std::make_unique<QSocketNotifier>(PipeFds[0], QSocketNotifier::Read);
    QObject::connect(Notifier.get(), &QSocketNotifier::activated, [this] { Drain(); });
    struct sigaction sa = {};
    sa.sa_handler = Handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, &OldInt);
    sigaction(SIGTERM, &sa, &OldTerm);
}

SignalPipe::~SignalPipe()
{
    if (!Notifier)
        return;
    sigaction(SIGINT, &OldInt, nullptr);
    sigaction(SIGTERM, &OldTerm, nullptr);
    Notifier.reset();
    ::close(PipeFds[0]);
    ::close(PipeFds[1]);
    PipeFds[0] = PipeFds[1] = -1;
}

void SignalPipe::Drain()
{
    unsigned char byte = 0;
    bool any = false;
    while (::read(PipeFds[0], &byte, 1) == 1) {
        Last = byte;
        any = true;
    }
    if (any && OnSignal)
        OnSignal(Last);
}
