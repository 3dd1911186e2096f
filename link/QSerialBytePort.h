#pragma once
#include "link/BytePort.h"

#include <QCoreApplication>
#include <QSerialPort>

// BytePort over a real serial device (or a pseudo-terminal): 8N1, no flow control, DTR and RTS
// asserted. Any of the eight serial rates, the non-standard ones set as custom rates.
class QSerialBytePort : public BytePort {
    Q_DECLARE_TR_FUNCTIONS(QSerialBytePort)
public:
    QSerialBytePort();
    ~QSerialBytePort() override;

    bool Open(const QString& name, int32_t baud, QString* why) override;
    void Close() override;
    bool IsOpen() const override;

    int64_t Write(const uint8_t* data, int64_t count) override;
    bool Drain(int timeoutMs) override;
    void PurgeRead() override;
    void PurgeWrite() override;
    int64_t BytesWaiting() override;
    int64_t Read(uint8_t* out, int64_t max) override;
    bool WaitForBytes(int timeoutMs) override;

private:
    void ErrorOccurred(QSerialPort::SerialPortError error);
    // Moves whatever the driver holds into Qt's buffer without blocking.
    void Pump();
    // Takes Qt's buffered bytes into Rx. Qt keeps a buffer chunk per arrival until read, which
    // costs far more than the bytes while reports wait unread (a modal window is open).
    void TakeBuffered();
    int64_t Queued() const { return Rx.size() - RxPos; }

    QSerialPort Port;
    QString OpenName; // as given, so messages name the device the user chose
    QByteArray Rx;
    qsizetype RxPos = 0;
    // Input kept unread at most; the oldest bytes go first beyond it.
    static constexpr qsizetype MaxQueued = 1 << 20;
};
