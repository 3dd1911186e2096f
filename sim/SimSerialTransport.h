#pragma once
#include "sim/SimFaults.h"
#include "sim/SimStreamPeer.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class QSerialPort;
class QSocketNotifier;
class QTcpServer;
class QTcpSocket;
class SimNode;

// The simulated node on a serial line: a device opened with QSerialPort, or a pseudo-terminal
// it creates itself (the tool then opens SlavePath()), or a TCP port it listens on as a network
// serial server does (one client at a time). Plain RS485 or the adapter card.
// Lives on the thread that runs its event loop.
class SimSerialTransport : public QObject {
    Q_OBJECT
public:
    SimSerialTransport(std::shared_ptr<SimNode> node, bool card, const SimFaults& faults,
                       QObject* parent = nullptr);
    ~SimSerialTransport() override;

    // Both return false with the reason in *why.
    bool OpenPty(QString* why);
    bool OpenDevice(const QString& path, int32_t baud, QString* why);
    // Listens on host:port (port 0: one the system picks); SlavePath() is then "HOST:PORT".
    // A further client while one is served is turned away.
    bool OpenTcp(const QString& host, uint16_t port, QString* why);
    void Close();
    // The path peers open: the pseudo-terminal's slave, or the device.
    QString SlavePath() const { return Path; }
    // Each client that comes and goes, for --verbose.
    std::function<void(const QString&)> OnClient;

    // A further node on the same line: it hears every frame and answers for itself.
    void AddNode(std::shared_ptr<SimNode> node, const SimFaults& faults);

    // Each frame taken in or sent, for --verbose.
    void SetFrameLogger(std::function<void(bool in, const QByteArray&)> log);

private:
    void BytesIn(const QByteArray& bytes);
    void ReadPty();
    void SendDue();
    void Reschedule();
    void WriteOut(const QByteArray& bytes);
    void ClientArrived();

    struct OtherNode {
        std::shared_ptr<SimNode> Node;
        std::unique_ptr<SimStreamPeer> Peer;
    };

    std::shared_ptr<SimNode> Node;
    SimStreamPeer Peer;
    std::vector<OtherNode> Others;
    QSerialPort* Port = nullptr;
    int Master = -1;
    int SlaveKeep = -1; // held open so the master never sees a hang-up between clients
    QSocketNotifier* ReadNotifier = nullptr;
    QTcpServer* Server = nullptr;
    QTcpSocket* Client = nullptr;
    QTimer Timer;
    QString Path;
};
