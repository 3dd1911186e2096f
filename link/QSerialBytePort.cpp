#include "link/QSerialBytePort.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSerialPortInfo>

#ifdef Q_OS_UNIX
#include <poll.h>
#include <sys/ioctl.h>
#endif

namespace {

// The line was hung up: the other end of a pseudo-terminal closed, or the adapter is gone.
// QSerialPort then reports whatever errno an earlier call left behind ("File exists").
bool Gone([[maybe_unused]] QSerialPort& port)
{
#ifdef Q_OS_UNIX
    pollfd p{int(port.handle()), POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
        return true;
    return !QFileInfo::exists(QSerialPortInfo(port).systemLocation());
#else
    return false;
#endif
}

} // namespace

QSerialBytePort::QSerialBytePort()
{
    Reader.setObjectName(QStringLiteral("serial reader"));
    Port = new QSerialPort;
    Port->moveToThread(&Reader);
    // Port as the context: both run on the reader thread.
    QObject::connect(Port, &QSerialPort::readyRead, Port, [this] { Received(); });
    QObject::connect(Port, &QSerialPort::errorOccurred, Port,
                     [this](QSerialPort::SerialPortError e) { ErrorOccurred(e); });
    Reader.start();
}

QSerialBytePort::~QSerialBytePort()
{
    // No callbacks into an owner that is going away.
    OnBytesArrived = nullptr;
    OnError = nullptr;
    OnReader([this] {
        Port->disconnect();
        Port->close();
        delete Port;
        Port = nullptr;
    });
    Reader.quit();
    Reader.wait();
}

void QSerialBytePort::OnReader(const std::function<void()>& fn)
{
    if (QThread::currentThread() == &Reader)
        fn();
    else
        QMetaObject::invokeMethod(Port, fn, Qt::BlockingQueuedConnection);
}

bool QSerialBytePort::Open(const QString& name, int32_t baud, QString* why)
{
    bool ok = false;
    QString reason;
    OnReader([&] {
        if (Port->isOpen())
            Port->close();
        Opened = false;
        Input.Clear();
        Input.Rearm();
        FailurePending = false;
        Port->setPortName(name);
        OpenName = name;
        Port->clearError();
        if (!Port->open(QIODevice::ReadWrite)) {
            reason = QSerialBytePort::tr("无法打开 %1：%2").arg(name, Port->errorString());
            Port->clearError();
            return;
        }
        // Rates such as 256000 are not in the termios table; Qt sets them as custom rates.
        const bool set = Port->setBaudRate(baud) && Port->setDataBits(QSerialPort::Data8)
                         && Port->setParity(QSerialPort::NoParity)
                         && Port->setStopBits(QSerialPort::OneStop)
                         && Port->setFlowControl(QSerialPort::NoFlowControl);
        if (!set) {
            reason = QSerialBytePort::tr("无法将 %1 设为 %2 bit/s 8N1：%3")
                         .arg(name)
                         .arg(baud)
                         .arg(Port->errorString());
            Port->close();
            Port->clearError();
            return;
        }
        // Pseudo-terminals have no modem lines; failing to assert them is harmless there.
        Port->setDataTerminalReady(true);
        Port->setRequestToSend(true);
        Port->clearError();
        Opened = true;
        ok = true;
    });
    if (!ok && why)
        *why = reason;
    return ok;
}

void QSerialBytePort::Close()
{
    OnReader([this] {
        Opened = false;
        if (Port->isOpen())
            Port->close();
        Input.Clear();
    });
    FailurePending = false;
}

bool QSerialBytePort::IsOpen() const
{
    return Opened.load();
}

int64_t QSerialBytePort::Write(const uint8_t* data, int64_t count)
{
    int64_t accepted = -1;
    OnReader([&] {
        if (!Port->isOpen())
            return;
        accepted = Port->write(reinterpret_cast<const char*>(data), count);
        // Hands the bytes to the driver now, so a drain mostly finds nothing left to wait for.
        Port->flush();
        Unsent = Port->bytesToWrite();
        if (accepted != count)
            FailIfGone();
    });
    return accepted;
}

bool QSerialBytePort::Drain(int timeoutMs)
{
    // Saves a round trip to the reader thread when the write went out whole.
    if (Unsent.load() == 0)
        return Opened.load();
    bool drained = false;
    OnReader([&] {
        QElapsedTimer t;
        t.start();
        while (Port->isOpen() && Port->bytesToWrite() > 0) {
            const qint64 left = timeoutMs - t.elapsed();
            if (left <= 0 || !Port->waitForBytesWritten(static_cast<int>(left)))
                break;
        }
        drained = Port->isOpen() && Port->bytesToWrite() == 0;
        Unsent = Port->isOpen() ? Port->bytesToWrite() : 0;
        if (!drained)
            FailIfGone();
    });
    return drained;
}

void QSerialBytePort::PurgeRead()
{
    // On the reader thread, so no arrival falls between the driver's flush and the queue's.
    OnReader([this] {
        if (Port->isOpen()) {
            Port->clear(QSerialPort::Input);
            if (Port->bytesAvailable() > 0)
                Port->skip(Port->bytesAvailable());
        }
        Input.Clear();
    });
}

void QSerialBytePort::PurgeWrite()
{
    OnReader([this] {
        if (Port->isOpen())
            Port->clear(QSerialPort::Output);
        Unsent = 0;
    });
}

int64_t QSerialBytePort::BytesWaiting()
{
    return Input.Size();
}

int64_t QSerialBytePort::Read(uint8_t* out, int64_t max, ArrivalTime* at)
{
    return Input.Take(out, max, at);
}

bool QSerialBytePort::WaitForBytes(int timeoutMs)
{
    if (!Opened.load())
        return Input.Size() > 0;
    return Input.Wait(timeoutMs);
}

void QSerialBytePort::Received()
{
    // Stamped before anything else, so a late read does not move the time.
    const ArrivalTime at = std::chrono::steady_clock::now();
    const QByteArray bytes = Port->readAll();
    if (bytes.isEmpty())
        return;
    Input.Push(bytes.constData(), bytes.size(), at);
    if (OnBytesArrived)
        OnBytesArrived();
}

void QSerialBytePort::TakeFailure()
{
    if (!FailurePending.exchange(false))
        return;
    QString reason;
    {
        std::lock_guard lock(FailureLock);
        reason = FailureReason;
    }
    if (OnError)
        OnError(reason);
}

void QSerialBytePort::FailIfGone()
{
    // A write to a line that went away may fail without an error of its own.
    if (Port->isOpen() && !LineStillThere())
        ErrorOccurred(QSerialPort::ResourceError);
}

bool QSerialBytePort::LineStillThere() const
{
#ifdef Q_OS_UNIX
    // Only the descriptor is asked: a pseudo-terminal is not among the ports the system lists.
    pollfd p{int(Port->handle()), POLLIN, 0};
    if (::poll(&p, 1, 0) < 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
        return false;
    if (!(p.revents & POLLIN))
        return true; // nothing to read: the bytes went with a purge
    // Readable without bytes is an end of file: the line is gone.
    int queued = 0;
    return ::ioctl(p.fd, FIONREAD, &queued) == 0 && queued > 0;
#else
    return false;
#endif
}

void QSerialBytePort::ErrorOccurred(QSerialPort::SerialPortError error)
{
    // A time-out is the normal end of a wait, not a failure of the port.
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError) {
        if (error == QSerialPort::TimeoutError)
            Port->clearError();
        return;
    }
    if (!Port->isOpen())
        return; // open failures are reported by Open itself
    // A descriptor that polls readable but yields nothing (a pty whose master closed, an
    // adapter pulled out) shows up as a read error; waiting on it would spin. A read error
    // on a line that is still there is only a notification that came after a purge.
    const bool fatal = error == QSerialPort::ResourceError
                       || ((error == QSerialPort::ReadError || error == QSerialPort::WriteError)
                           && !LineStillThere())
                       || error == QSerialPort::DeviceNotFoundError
                       || error == QSerialPort::PermissionError;
    if (!fatal) {
        Port->clearError();
        return;
    }
    const bool gone = error == QSerialPort::DeviceNotFoundError || Gone(*Port);
    const QString reason =
        gone ? QSerialBytePort::tr("串口 %1 已断开：设备已拔出或另一端已关闭").arg(OpenName)
             : QSerialBytePort::tr("串口 %1 故障：%2").arg(OpenName, Port->errorString());
    // Pending before closed: an owner that finds the port closed then finds the failure too.
    {
        std::lock_guard lock(FailureLock);
        FailureReason = reason;
    }
    FailurePending = true;
    Opened = false;
    Port->close();
    Port->clearError();
    // Wakes an owner waiting for bytes; it hears of the failure in its next TakeFailure.
    Input.Interrupt();
    // An owner that waits for nothing hears of it from its event loop.
    QMetaObject::invokeMethod(&Home, [this] { TakeFailure(); }, Qt::QueuedConnection);
}
