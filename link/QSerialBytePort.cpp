#include "link/QSerialBytePort.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>
#include <cstring>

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
    QObject::connect(&Port, &QSerialPort::readyRead, [this] {
        TakeBuffered();
        if (OnBytesArrived)
            OnBytesArrived();
    });
    QObject::connect(&Port, &QSerialPort::errorOccurred,
                     [this](QSerialPort::SerialPortError e) { ErrorOccurred(e); });
}

QSerialBytePort::~QSerialBytePort()
{
    // No callbacks into an owner that is going away.
    OnBytesArrived = nullptr;
    OnError = nullptr;
    Port.disconnect();
    Port.close();
}

bool QSerialBytePort::Open(const QString& name, int32_t baud, QString* why)
{
    if (Port.isOpen())
        Port.close();
    Port.setPortName(name);
    OpenName = name;
    Port.clearError();
    if (!Port.open(QIODevice::ReadWrite)) {
        if (why)
            *why = QSerialBytePort::tr("无法打开 %1：%2").arg(name, Port.errorString());
        Port.clearError();
        return false;
    }
    // Rates such as 256000 are not in the termios table; Qt sets them as custom rates.
    const bool set = Port.setBaudRate(baud) && Port.setDataBits(QSerialPort::Data8)
                     && Port.setParity(QSerialPort::NoParity)
                     && Port.setStopBits(QSerialPort::OneStop)
                     && Port.setFlowControl(QSerialPort::NoFlowControl);
    if (!set) {
        if (why)
            *why = QSerialBytePort::tr("无法将 %1 设为 %2 bit/s 8N1：%3")
                       .arg(name)
                       .arg(baud)
                       .arg(Port.errorString());
        Port.close();
        Port.clearError();
        return false;
    }
    // Pseudo-terminals have no modem lines; failing to assert them is harmless there.
    Port.setDataTerminalReady(true);
    Port.setRequestToSend(true);
    Port.clearError();
    return true;
}

void QSerialBytePort::Close()
{
    if (Port.isOpen())
        Port.close();
    Rx.clear();
    RxPos = 0;
}

bool QSerialBytePort::IsOpen() const
{
    return Port.isOpen();
}

int64_t QSerialBytePort::Write(const uint8_t* data, int64_t count)
{
    if (!Port.isOpen())
        return -1;
    return Port.write(reinterpret_cast<const char*>(data), count);
}

bool QSerialBytePort::Drain(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (Port.isOpen() && Port.bytesToWrite() > 0) {
        const qint64 left = timeoutMs - t.elapsed();
        if (left <= 0 || !Port.waitForBytesWritten(static_cast<int>(left)))
            return Port.isOpen() && Port.bytesToWrite() == 0;
    }
    return Port.isOpen();
}

void QSerialBytePort::PurgeRead()
{
    if (!Port.isOpen())
        return;
    // Flushes the driver's queue; Qt's own buffer may still hold bytes read earlier.
    Port.clear(QSerialPort::Input);
    if (Port.bytesAvailable() > 0)
        Port.skip(Port.bytesAvailable());
    Rx.clear();
    RxPos = 0;
}

void QSerialBytePort::PurgeWrite()
{
    if (Port.isOpen())
        Port.clear(QSerialPort::Output);
}

void QSerialBytePort::Pump()
{
    // The GUI thread does not run its event loop during an exchange, so bytes reach Qt's
    // buffer only when asked for; a zero wait reads what the driver holds.
    if (!Port.isOpen())
        return;
#ifdef Q_OS_UNIX
    // Cheap look first: an empty zero wait costs a poll and a time-out error signal.
    int queued = 0;
    if (::ioctl(Port.handle(), FIONREAD, &queued) == 0 && queued == 0)
        return;
#endif
    Port.waitForReadyRead(0);
}

void QSerialBytePort::TakeBuffered()
{
    if (Port.bytesAvailable() <= 0)
        return;
    if (RxPos > 0 && RxPos >= Rx.size() / 2) {
        Rx.remove(0, RxPos);
        RxPos = 0;
    }
    Rx.append(Port.readAll());
    if (Queued() > MaxQueued)
        RxPos = Rx.size() - MaxQueued;
}

int64_t QSerialBytePort::BytesWaiting()
{
    if (!Port.isOpen())
        return 0;
    if (Queued() == 0) {
        Pump();
        TakeBuffered();
    }
    return Port.isOpen() ? Queued() : 0;
}

int64_t QSerialBytePort::Read(uint8_t* out, int64_t max)
{
    if (!Port.isOpen() || max <= 0)
        return 0;
    if (Queued() == 0) {
        Pump();
        TakeBuffered();
    }
    if (!Port.isOpen())
        return 0;
    const int64_t n = std::min(max, Queued());
    std::memcpy(out, Rx.constData() + RxPos, static_cast<size_t>(n));
    RxPos += n;
    if (RxPos == Rx.size()) {
        Rx.clear();
        RxPos = 0;
    }
    return n;
}

bool QSerialBytePort::WaitForBytes(int timeoutMs)
{
    if (!Port.isOpen())
        return false;
    TakeBuffered();
    if (Queued() > 0)
        return true;
    // Sleeps in poll() on the descriptor until bytes come or the time runs out.
    const bool got = Port.waitForReadyRead(timeoutMs < 0 ? 0 : timeoutMs);
    TakeBuffered();
    return got && Port.isOpen();
}

void QSerialBytePort::ErrorOccurred(QSerialPort::SerialPortError error)
{
    // A time-out is the normal end of a wait, not a failure of the port.
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError) {
        if (error == QSerialPort::TimeoutError)
            Port.clearError();
        return;
    }
    if (!Port.isOpen())
        return; // open failures are reported by Open itself
    // A descriptor that polls readable but yields nothing (a pty whose master closed, an
    // adapter pulled out) shows up as a read error; waiting on it would spin.
    const bool fatal = error == QSerialPort::ResourceError || error == QSerialPort::ReadError
                       || error == QSerialPort::DeviceNotFoundError
                       || error == QSerialPort::PermissionError;
    if (!fatal) {
        Port.clearError();
        return;
    }
    const bool gone = error == QSerialPort::DeviceNotFoundError || Gone(Port);
    const QString reason =
        gone ? QSerialBytePort::tr("串口 %1 已断开：设备已拔出或另一端已关闭").arg(OpenName)
             : QSerialBytePort::tr("串口 %1 故障：%2").arg(OpenName, Port.errorString());
    Port.close();
    Port.clearError();
    if (OnError)
        OnError(reason);
}
