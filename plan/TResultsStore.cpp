#include "plan/TResultsStore.h"

#include "plan/TResultsDb.h"
#include "plan/TResultsSpool.h"

TResultsStore::TResultsStore(QString target, QString spool, std::function<void(const QString&)> say)
    : Target(std::move(target)), Destination(TResultsDb::Destination(Target)),
      Spool(std::make_unique<TResultsSpool>(spool)), Say(std::move(say))
{
}

TResultsStore::~TResultsStore() = default;

bool TResultsStore::Begin(const RunResult& run)
{
    QString why;
    Journalled = Spool->Begin(run, Destination, &why);
    if (!Journalled && Say)
        Say(tr("测试结果无法在运行中保存（%1）：运行结束时再保存").arg(why));
    return Journalled;
}

void TResultsStore::StepEnded(const QString& uuid, const StepResult& step)
{
    QString why;
    if (Journalled && !Spool->Step(uuid, step, &why)) {
        Journalled = false; // said once; the run's end keeps the steps still missing
        if (Say)
            Say(tr("测试结果无法在运行中保存（%1）：运行结束时再保存").arg(why));
    }
}

TResultsStore::Sent TResultsStore::Send(const QString& self)
{
    Sent out;
    if (!Spool->Exists())
        return out;
    const TResultsSpool::Sending hold(*Spool);
    if (!hold.Held()) {
        out.Stopped = true;
        out.Why = tr("暂存文件 %1 无法打开").arg(Spool->File());
        return out;
    }
    const QStringList waiting = Spool->Waiting(Destination);
    out.Self = !waiting.contains(self); // sent before: the database has it
    if (waiting.isEmpty())
        return out;
    TResultsDb db(Target);
    QString why;
    if (!db.Open(&why)) {
        out.Stopped = true;
        out.Refused = db.LastFailure() == TResultsDb::Failure::Refused;
        out.Why = why;
        return out;
    }
    int aborted = 0;
    for (const QString& uuid : waiting) {
        const std::optional<RunResult> run = Spool->Run(uuid, &why);
        if (!run)
            continue;
        // Out of the spool only once the database has it; sent again after a failure in
        // between, the database keeps it once.
        if (db.Store(*run, &why) == TResultsDb::Stored::Failed) {
            out.Stopped = true;
            out.Refused = db.LastFailure() == TResultsDb::Failure::Refused;
            if (out.Why.isEmpty() || uuid == self)
                out.Why = why;
            if (!out.Refused)
                break; // the server is away or slow: the rest waits too
            continue;  // refused: the others may still go
        }
        if (!Spool->Sent(uuid, &why)) {
            out.Stopped = true;
            out.Why = why;
            break;
        }
        if (uuid == self) {
            out.Self = true;
        } else {
            ++out.Others;
            aborted += run->Result == Verdict::Aborted;
        }
    }
    if (Say && out.Others > 0)
        Say(aborted == 0 ? tr("%1 个暂存的测试结果已发送到 %2").arg(out.Others).arg(db.Shown())
                         : tr("%1 个暂存的测试结果已发送到 %2，其中 %3 个中断（运行结束前程序已终止）")
                               .arg(out.Others)
                               .arg(db.Shown())
                               .arg(aborted));
    return out;
}

bool TResultsStore::End(const RunResult& run, QString* why)
{
    Journalled = false;
    if (!Spool->End(run, Destination, why))
        return false;
    Ended = run.Uuid;
    return true;
}

TResultsStore::Outcome TResultsStore::Keep(const RunResult& run)
{
    Outcome out;
    QString why;
    if (Ended != run.Uuid && !End(run, &why)) {
        // No spool to wait in: straight to the database, or not kept at all.
        TResultsDb db(Target);
        QString dbWhy;
        if (db.Open(&dbWhy) && db.Store(run, &dbWhy) != TResultsDb::Stored::Failed) {
            out.Kept = true;
            return out;
        }
        out.Why = dbWhy + QStringLiteral("; ") + why;
        return out;
    }
    const Sent sent = Send(run.Uuid);
    out.Kept = true;
    if (sent.Self)
        return out;
    out.Spooled = true;
    out.Refused = sent.Refused;
    out.Why = sent.Why;
    if (Say)
        Say(sent.Refused ? tr("结果数据库不接受测试结果（%1）：测试结果暂存在 %2，问题解决后发送").arg(sent.Why, Spool->File())
                         : tr("结果数据库无法访问（%1）：测试结果暂存在 %2，数据库恢复后发送").arg(sent.Why, Spool->File()));
    return out;
}

int TResultsStore::Flush(QString* why)
{
    const Sent sent = Send({});
    if (sent.Stopped && why)
        *why = sent.Why;
    return sent.Stopped && sent.Others == 0 ? -1 : sent.Others;
}

int TResultsStore::Waiting()
{
    if (!Spool->Exists())
        return 0;
    const TResultsSpool::Sending hold(*Spool); // finds the runs whose program has gone
    return int(Spool->Waiting(Destination).size());
}
