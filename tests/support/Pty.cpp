#include "tests/support/Pty.h"

#include <QElapsedTimer>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

Pty::Pty()
{
    char name[256] = {};
    termios tio{};
    cfmakeraw(&tio);
    if (openpty(&Master, &SlaveKeep, name, &tio, nullptr) != 0) {
        Master = -1;
        return;
    }
    Slave = QString::fromLocal8Bit(name);
    fcntl(Master, F_SETFL, fcntl(Master, F_GETFL) | O_NONBLOCK);
}

Pty::~Pty()
{
    CloseMaster();
    if (SlaveKeep >= 0)
        ::close(SlaveKeep);
}

void Pty::CloseMaster()
{
    if (Master >= 0)
        ::close(Master);
    Master = -1;
}

void Pty::Write(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(Master, bytes.constData() + done, bytes.size() - done);
        if (n > 0)
            done += n;
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        else {
            pollfd p{Master, POLLOUT, 0};
            ::poll(&p, 1, 10);
        }
    }
}

QByteArray Pty::Read(int timeoutMs, int want)
{
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (true) {
        const int left = timeoutMs - static_cast<int>(t.elapsed());
        if (left <= 0 || (want > 0 && out.size() >= want))
            break;
        pollfd p{Master, POLLIN, 0};
        if (::poll(&p, 1, left) <= 0)
            continue;
        char buf[512];
        const ssize_t n = ::read(Master, buf, sizeof buf);
        if (n > 0)
            out.append(buf, n);
    }
    return out;
}
