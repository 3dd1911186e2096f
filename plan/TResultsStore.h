#pragma once
#include "plan/TRunResult.h"

#include <QCoreApplication>
#include <QString>
#include <functional>

class TResultsDb;

// Where a finished run is kept: the chosen database, or, when that is a shared server that
// cannot be reached, the local spool (a SQLite file in the user's data folder) until the
// server is back. Each run goes to the server once: its uuid is the key there, and it leaves
// the spool only after the server has it.
class TResultsStore {
    Q_DECLARE_TR_FUNCTIONS(TResultsStore)
public:
    // target as for TResultsDb; spool: the spool file (default TResultsDb::SpoolFile()).
    // say: where the store tells what it did with the spool (stderr, the status bar).
    explicit TResultsStore(QString target, QString spool = {},
                           std::function<void(const QString&)> say = {});

    struct Outcome {
        bool Kept = false;    // in the database or in the spool
        bool Spooled = false; // in the spool: the database could not be reached
        QString Why;          // why not in the database
    };
    // Sends what the spool holds first, then the run.
    Outcome Keep(const RunResult& run);
    // Sends the spooled runs to the shared database; the number sent, -1 when it could not
    // be reached (*why).
    int Flush(QString* why = nullptr);
    // Runs waiting in the spool.
    int Waiting();

private:
    int FlushInto(TResultsDb& db, QString* why);

    QString Target;
    QString Spool;
    std::function<void(const QString&)> Say;
};
