#include "cli/SignalPipe.h"

#include <csignal>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
int PipeFds[2] = {-1, -1};
struct sigaction OldInt;
struct sigaction OldTerm;
struct sigaction OldHup; // the terminal closed: the same orderly end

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
    auto notifier = std::make_unique<QSocketNotifier>(PipeFds[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] {
        unsigned char byte = 0;
        int sig = 0;
        while (::read(PipeFds[0], &byte, 1) == 1)
            sig = byte;
        if (sig)
            Deliver(sig);
    });
    Watcher = std::move(notifier);
    struct sigaction sa = {};
    sa.sa_handler = Handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, &OldInt);
    sigaction(SIGTERM, &sa, &OldTerm);
    sigaction(SIGHUP, &sa, &OldHup);
}

SignalPipe::~SignalPipe()
{
    if (!Watcher)
        return;
    sigaction(SIGINT, &OldInt, nullptr);
    sigaction(SIGTERM, &OldTerm, nullptr);
    sigaction(SIGHUP, &OldHup, nullptr);
    Watcher.reset();
    ::close(PipeFds[0]);
    ::close(PipeFds[1]);
    PipeFds[0] = PipeFds[1] = -1;
}

#else
#include <QTimer>

namespace {
volatile std::sig_atomic_t Pending = 0;
void (*OldInt)(int) = SIG_DFL;
void (*OldTerm)(int) = SIG_DFL;

void Handler(int sig)
{
    Pending = sig;
    std::signal(sig, Handler); // some platforms reset the handler on delivery
}
} // namespace

SignalPipe::SignalPipe(std::function<void(int)> onSignal) : OnSignal(std::move(onSignal))
{
    Pending = 0;
    auto timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, [this] {
        if (const int sig = Pending) {
            Pending = 0;
            Deliver(sig);
        }
    });
    timer->start(50);
    Watcher = std::move(timer);
    OldInt = std::signal(SIGINT, Handler);
    OldTerm = std::signal(SIGTERM, Handler);
}

SignalPipe::~SignalPipe()
{
    std::signal(SIGINT, OldInt);
    std::signal(SIGTERM, OldTerm);
}
#endif

void SignalPipe::Deliver(int sig)
{
    Last = sig;
    if (OnSignal)
        OnSignal(sig);
}
