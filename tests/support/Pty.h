#pragma once
#include <QByteArray>
#include <QString>

// A pseudo-terminal pair: the tool opens SlavePath with QSerialPort, the test plays the peer
// on the master side.
class Pty {
public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool IsValid() const { return Master >= 0; }
    QString SlavePath() const { return Slave; }
    int MasterFd() const { return Master; }

    void Write(const QByteArray& bytes);
    // Reads what arrived on the master side within the time, stopping early once `want`
    // bytes are in (0: read for the whole time).
    QByteArray Read(int timeoutMs, int want = 0);
    void CloseMaster();

private:
    int Master = -1;
    int SlaveKeep = -1; // keeps the slave side alive between opens
    QString Slave;
};
