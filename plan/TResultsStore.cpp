#include "plan/TResultsStore.h"

#include "plan/TResultsDb.h"

#include <QFileInfo>

TResultsStore::TResultsStore(QString target, QString spool, std::function<void(const QString&)> say)
    : Target(std::move(target)), Spool(spool.isEmpty() ? TResultsDb::SpoolFile() : std::move(spool)),
      Say(std::move(say))
{
}

int TResultsStore::Waiting()
{
    if (!QFileInfo::exists(Spool))
        return 0;
    TResultsDb spool(QStringLiteral("sqlite:") + Spool);
    if (!spool.Open(nullptr))
        return 0;
    return int(spool.Runs({}, false, nullptr).size());
}

int TResultsStore::Flush(QString* why)
{
    if (!QFileInfo::exists(Spool))
        return 0;
    TResultsDb db(Target);
    if (!db.Open(why))
        return -1;
    return FlushInto(db, why);
}

int TResultsStore::FlushInto(TResultsDb& db, QString* why)
{
    if (!QFileInfo::exists(Spool))
        return 0;
    TResultsDb spool(QStringLiteral("sqlite:") + Spool);
    if (!spool.Open(why))
        return -1;
    const std::vector<RunResult> waiting = spool.Runs({}, true, why);
    int sent = 0;
    for (const RunResult& run : waiting) {
        // Removed from the spool only once the database has it; sent again after a failure
        // in between, the database keeps it once.
        if (db.Store(run, why) == TResultsDb::Stored::Failed)
            break;
        if (!spool.Remove(run.Uuid, why))
            break;
        ++sent;
    }
    if (Say && sent > 0)
        Say(tr("结果数据库已恢复：%1 个暂存的测试结果已发送到 %2").arg(sent).arg(db.Shown()));
    return sent;
}

TResultsStore::Outcome TResultsStore::Keep(const RunResult& run)
{
    Outcome out;
    TResultsDb db(Target);
    QString why;
    if (db.Open(&why)) {
        if (db.IsShared())
            FlushInto(db, nullptr);
        if (db.Store(run, &why) != TResultsDb::Stored::Failed) {
            out.Kept = true;
            return out;
        }
    }
    out.Why = why;
    if (!db.IsShared())
        return out;
    TResultsDb spool(QStringLiteral("sqlite:") + Spool);
    QString spoolWhy;
    if (spool.Open(&spoolWhy) && spool.Store(run, &spoolWhy) != TResultsDb::Stored::Failed) {
        out.Kept = true;
        out.Spooled = true;
        if (Say)
            Say(tr("结果数据库无法访问（%1）：测试结果暂存在 %2，数据库恢复后发送").arg(why, Spool));
    } else {
        out.Why = why + QStringLiteral("; ") + spoolWhy;
    }
    return out;
}
