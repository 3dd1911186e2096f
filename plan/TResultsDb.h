#pragma once
#include "plan/TRunResult.h"

#include <QCoreApplication>
#include <QString>
#include <optional>
#include <vector>

// The history of runs in a database through Qt SQL: a SQLite file (the default, in the user's
// data folder) or a PostgreSQL server that the benches of a line share. The schema carries its
// version and is brought up to date on opening. Each instance has a connection of its own, on
// the thread that made it.
class TResultsDb {
    Q_DECLARE_TR_FUNCTIONS(TResultsDb)
public:
    // target: "postgresql://[user[:password]@]host[:port]/db[?host=/socket/dir&sslmode=...]"
    // (no password: libpq's PGPASSFILE or ~/.pgpass), "sqlite:PATH" or a file path; empty for
    // the default file.
    explicit TResultsDb(const QString& target = {});
    ~TResultsDb();
    TResultsDb(const TResultsDb&) = delete;
    TResultsDb& operator=(const TResultsDb&) = delete;

    static constexpr int SchemaVersion = 2;

    // Connects and brings the schema up to date (to upTo, for tests of the migrations); false
    // with *why (never holding a password).
    bool Open(QString* why, int upTo = SchemaVersion);
    bool IsOpen() const;
    // The schema version the database is at; 0 before any.
    int Version();

    enum class Stored { Added, AlreadyThere, Failed };
    // Keeps the run with its steps and measured values in one transaction; a run whose uuid is
    // there already is left as it is, so a run sent twice is kept once.
    Stored Store(const RunResult& run, QString* why);

    struct Filter {
        QString Label;         // empty: all
        QDateTime Since;       // invalid: all
        int Last = 0;          // > 0: only the newest so many
        QString Uuid;          // one run
        QDateTime Before;      // started before; invalid: all
    };
    // Runs oldest first, with their steps when withSteps.
    std::vector<RunResult> Runs(const Filter& filter, bool withSteps, QString* why);
    // Removes one run (the spool, once the shared database has it).
    bool Remove(const QString& uuid, QString* why);

    bool IsShared() const { return Shared; }
    // The target as it may be shown: no password.
    QString Shown() const { return ShownName; }

    // The user's data folder of the tool and the two files in it.
    static QString DataFolder();
    static QString DefaultFile();
    static QString SpoolFile();
    // The database a run goes to: option (--db) when given, else ResultsDb= in [Set] of the
    // settings file, else empty (the default file).
    static QString ChosenTarget(const QString& option, const QString& iniFile);
    // A target with its password taken out, for messages.
    static QString WithoutPassword(const QString& target);

private:
    bool Migrate(int upTo, QString* why);
    QString Fail(const QString& what) const;
    // false, with Fail(what) in *why.
    bool Failed(QString* why, const QString& what) const;

    QString Connection;
    QString ShownName;
    bool Shared = false;
    bool Opened = false;
    QString Target;
};
