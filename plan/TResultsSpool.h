#pragma once
#include "plan/TResultsDb.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>

// The bench's own journal of runs (a SQLite file in WAL mode in the user's data folder): a run
// is in it from its start, each step kept as it ends, and stays until its database has it.
// Each run keeps the database it is meant for and goes only there. A run whose program ended
// before the run did (killed, a crash, a power cut) is found by the next program that looks,
// since the lock its program held has gone with it, and is sent on as aborted with the steps
// it had finished.
class TResultsSpool {
    Q_DECLARE_TR_FUNCTIONS(TResultsSpool)
public:
    // file: the spool file (default TResultsDb::SpoolFile()).
    explicit TResultsSpool(const QString& file = {});
    ~TResultsSpool();
    TResultsSpool(const TResultsSpool&) = delete;
    TResultsSpool& operator=(const TResultsSpool&) = delete;

    QString File() const { return Path; }
    bool Exists() const;
    bool Open(QString* why);

    // The run as it starts, for destination (TResultsDb::Destination); held by this process
    // until End.
    bool Begin(const RunResult& run, const QString& destination, QString* why);
    bool Step(const QString& uuid, const StepResult& step, QString* why);
    // The run as it ended: ready to be sent (for destination, when Begin did not keep it).
    bool End(const RunResult& run, const QString& destination, QString* why);

    // Held while runs are taken out for sending, so that several programs sending from one
    // spool at once send each run once. Finds the runs whose program has gone first.
    class Sending {
    public:
        explicit Sending(TResultsSpool& spool);
        ~Sending();
        Sending(const Sending&) = delete;
        Sending& operator=(const Sending&) = delete;
        bool Held() const { return Fd >= 0; }

    private:
        int Fd = -1;
    };

    // The ended runs waiting for destination, oldest first (runs of an older spool that did
    // not keep their destination go to the first shared database they can).
    QStringList Waiting(const QString& destination);
    // The ended runs waiting, by destination.
    std::map<QString, int> WaitingByDestination();
    std::optional<RunResult> Run(const QString& uuid, QString* why);
    // Out of the spool once its database has it.
    bool Sent(const QString& uuid, QString* why);

private:
    // Runs still marked running whose program holds no lock on them any more end here.
    void Recover();
    QString LockFile(const QString& uuid) const;

    QString Path;
    std::unique_ptr<TResultsDb> Db;
    bool Opened = false;
    std::map<QString, int> Held; // the lock of each run this program has under way
};
