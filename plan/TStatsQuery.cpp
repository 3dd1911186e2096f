#include "plan/TStatsQuery.h"

#include "plan/TResultsDb.h"
#include "plan/TResultsStore.h"

TStatsQuery::TStatsQuery(QObject* parent) : QObject(parent) {}

TStatsQuery::~TStatsQuery()
{
    if (Worker.joinable())
        Worker.join();
}

bool TStatsQuery::Start(const QString& target,
                        std::function<std::function<void()>(TResultsDb*, QString why, QString shown)> job)
{
    if (Busy())
        return false;
    Worker = std::thread([this, target, job = std::move(job)] {
        std::function<void()> done;
        {
            // Runs waiting in the spool for this database count too.
            TResultsStore(target).Flush();
            // Made, used and gone on this thread: a database connection belongs to one.
            TResultsDb db(target);
            QString why;
            const bool open = db.Open(&why);
            done = job(open ? &db : nullptr, why, db.Shown());
        }
        // Dropped unrun when this object goes first.
        QMetaObject::invokeMethod(
            this,
            [this, done = std::move(done)] {
                Worker.join();
                done();
            },
            Qt::QueuedConnection);
    });
    return true;
}

bool TStatsQuery::Ask(const QString& target, const TResultsStats::Filter& filter)
{
    return Start(target, [this, filter](TResultsDb* db, QString why, QString shown) -> std::function<void()> {
        std::optional<TResultsStats::Figures> figures;
        if (db)
            figures = TResultsStats::Compute(*db, filter, &why);
        return [this, figures = figures.value_or(TResultsStats::Figures{}), why, shown] {
            emit Answered(figures, why, shown);
        };
    });
}

bool TStatsQuery::AskValues(const QString& target, const TResultsStats::Filter& filter,
                            const TResultsStats::Quantity& of)
{
    return Start(target, [this, filter, of](TResultsDb* db, QString why, QString) -> std::function<void()> {
        std::optional<std::vector<double>> values;
        if (db)
            values = TResultsStats::Values(*db, filter, of, &why);
        return [this, of, values = values.value_or(std::vector<double>{}), why] { emit ValuesCame(of, values, why); };
    });
}
