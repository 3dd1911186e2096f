#include "plan/TResultsQuery.h"

#include "plan/TResultsStore.h"

TResultsQuery::TResultsQuery(QObject* parent) : QObject(parent) {}

TResultsQuery::~TResultsQuery()
{
    if (Worker.joinable())
        Worker.join();
}

bool TResultsQuery::Ask(const QString& target, const TResultsDb::Filter& filter)
{
    if (Busy())
        return false;
    Worker = std::thread([this, target, filter] {
        std::vector<RunResult> runs;
        QString why;
        QString shown;
        {
            // Runs waiting in the spool for this database (a bench killed mid-run among them)
            // are sent first, so the list holds them.
            TResultsStore(target).Flush();
            // Made, used and gone on this thread: a database connection belongs to one.
            TResultsDb db(target);
            shown = db.Shown();
            if (db.Open(&why))
                runs = db.Runs(filter, false, &why);
        }
        // Dropped unrun when this object goes first.
        QMetaObject::invokeMethod(
            this,
            [this, runs = std::move(runs), why, shown] {
                Worker.join();
                emit Answered(runs, why, shown);
            },
            Qt::QueuedConnection);
    });
    return true;
}
