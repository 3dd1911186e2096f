#pragma once
#include "plan/TRunResult.h"

#include <QCoreApplication>
#include <QString>
#include <functional>
#include <memory>

class TResultsDb;
class TResultsSpool;

// Where a run is kept: in the bench's spool (TResultsSpool) from its start, each step as it
// ends, and in the chosen database once it has ended; a run the database cannot take now (a
// server away, a time-out, a refusal) waits in the spool and is sent with the next run or
// the next look at the history. Each run goes only to the database it was meant for, and
// there once: its uuid is the key there, and it leaves the spool only after the database has
// it. Used on one thread.
class TResultsStore {
    Q_DECLARE_TR_FUNCTIONS(TResultsStore)
public:
    // target as for TResultsDb; spool: the spool file (default TResultsDb::SpoolFile()).
    // say: where the store tells what it did with the spool (stderr, the status bar).
    explicit TResultsStore(QString target, QString spool = {},
                           std::function<void(const QString&)> say = {});
    ~TResultsStore();

    struct Outcome {
        bool Kept = false;    // in the database or in the spool
        bool Spooled = false; // in the spool: the database could not take it now
        bool Refused = false; // the database was reached and said no: it needs its owner or the set-up
        QString Why;          // why not in the database
    };
    // The run as it starts (its header, no steps): on disk before anything is sent; false,
    // said, when the spool cannot be written (the run is then kept only at its end).
    bool Begin(const RunResult& run);
    // A step of the run begun, as it ends.
    void StepEnded(const QString& uuid, const StepResult& step);
    // The run as it ended, on disk in the spool (Keep does it when it was not done); false
    // when the spool cannot be written.
    bool End(const RunResult& run, QString* why = nullptr);
    // The run as it ended: sends what the spool holds for its database, oldest first, this
    // run with them.
    Outcome Keep(const RunResult& run);
    // Sends the spooled runs meant for this database; the number sent, -1 when it could not
    // take them (*why).
    int Flush(QString* why = nullptr);
    // Runs waiting in the spool for this database.
    int Waiting();

private:
    // Sends the runs waiting for this database; the number sent besides the run with uuid
    // self, whether self was sent, and why the sending stopped.
    struct Sent {
        int Others = 0;
        bool Self = false;
        bool Stopped = false;
        bool Refused = false;
        QString Why;
    };
    Sent Send(const QString& self);

    QString Target;
    QString Destination;
    std::unique_ptr<TResultsSpool> Spool;
    std::function<void(const QString&)> Say;
    bool Journalled = false; // the run under way is in the spool
    QString Ended;           // the run kept as it ended
};
