#include "plan/TResultsSpool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// An exclusive lock on a file of its own, held until the descriptor closes, however the
// program ends; -1 when it is held elsewhere or cannot be made.
int LockOf(const QString& path, bool create, bool wait)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd < 0)
        return -1;
    int r;
    do
        r = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

QString Why(const QSqlQuery& q)
{
    return q.lastError().text().trimmed();
}

} // namespace

TResultsSpool::TResultsSpool(const QString& file) : Path(file.isEmpty() ? TResultsDb::SpoolFile() : file) {}

TResultsSpool::~TResultsSpool()
{
    for (const auto& [uuid, fd] : Held)
        ::close(fd); // a run not ended here is then found as aborted
}

bool TResultsSpool::Exists() const
{
    return QFileInfo::exists(Path);
}

QString TResultsSpool::LockFile(const QString& uuid) const
{
    return Path + QStringLiteral(".running/") + uuid;
}

bool TResultsSpool::Open(QString* why)
{
    if (Opened)
        return true;
    Db = std::make_unique<TResultsDb>(QStringLiteral("sqlite:") + Path);
    if (!Db->Open(why))
        return false;
    QSqlDatabase db = QSqlDatabase::database(Db->ConnectionName(), false);
    QSqlQuery q(db);
    // Each step on disk as it is kept, even through a power cut.
    q.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    q.exec(QStringLiteral("PRAGMA synchronous = FULL"));
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS spooled (uuid TEXT PRIMARY KEY, destination TEXT NOT NULL, "
                               "state TEXT NOT NULL)"))) {
        if (why)
            *why = tr("暂存文件 %1：%2").arg(Path, Why(q));
        return false;
    }
    Opened = true;
    return true;
}

bool TResultsSpool::Begin(const RunResult& run, const QString& destination, QString* why)
{
    if (!Open(why))
        return false;
    // The lock first: a run marked running always has its program's lock while it lives.
    QDir().mkpath(QFileInfo(LockFile(run.Uuid)).absolutePath());
    const int fd = LockOf(LockFile(run.Uuid), true, false);
    if (fd < 0) {
        if (why)
            *why = tr("暂存文件 %1：无法建立 %2").arg(Path, LockFile(run.Uuid));
        return false;
    }
    Held[run.Uuid] = fd;
    QSqlDatabase db = QSqlDatabase::database(Db->ConnectionName(), false);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO spooled (uuid, destination, state) VALUES (?, ?, 'running')"));
    q.addBindValue(run.Uuid);
    q.addBindValue(destination);
    bool ok = q.exec();
    if (!ok && why)
        *why = tr("暂存文件 %1：%2").arg(Path, Why(q));
    // Until it ends it is an aborted run: that is what stays when its program goes.
    RunResult header = run;
    header.Steps.clear();
    header.Result = Verdict::Aborted;
    header.Finished = {};
    ok = ok && Db->Store(header, why) != TResultsDb::Stored::Failed;
    if (!ok) {
        ::close(fd);
        Held.erase(run.Uuid);
    }
    return ok;
}

bool TResultsSpool::Step(const QString& uuid, const StepResult& step, QString* why)
{
    return Opened && Held.count(uuid) && Db->AddStep(uuid, step, why);
}

bool TResultsSpool::End(const RunResult& run, const QString& destination, QString* why)
{
    if (!Open(why))
        return false;
    QSqlDatabase db = QSqlDatabase::database(Db->ConnectionName(), false);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE runs SET finished = ?, node_version = ?, verdict = ? WHERE uuid = ?"));
    q.addBindValue(run.Finished.toUTC().toString(Qt::ISODateWithMs));
    q.addBindValue(run.NodeVersion);
    q.addBindValue(VerdictText::Key(run.Result));
    q.addBindValue(run.Uuid);
    bool ok = q.exec();
    if (!ok && why)
        *why = tr("暂存文件 %1：%2").arg(Path, Why(q));
    if (ok && q.numRowsAffected() == 0) {
        // Not begun here: kept whole now.
        ok = Db->Store(run, why) != TResultsDb::Stored::Failed;
    } else {
        // Steps that could not be kept as they ended are kept now.
        for (const StepResult& s : run.Steps)
            ok = ok && Db->AddStep(run.Uuid, s, why);
    }
    if (ok) {
        q.prepare(QStringLiteral("INSERT INTO spooled (uuid, destination, state) VALUES (?, ?, 'done') "
                                 "ON CONFLICT (uuid) DO UPDATE SET state = 'done'"));
        q.addBindValue(run.Uuid);
        q.addBindValue(destination);
        ok = q.exec();
        if (!ok && why)
            *why = tr("暂存文件 %1：%2").arg(Path, Why(q));
    }
    if (const auto held = Held.find(run.Uuid); held != Held.end()) {
        if (ok)
            QFile::remove(LockFile(run.Uuid));
        ::close(held->second);
        Held.erase(held);
    }
    return ok;
}

TResultsSpool::Sending::Sending(TResultsSpool& spool)
{
    if (!spool.Open(nullptr))
        return;
    Fd = LockOf(spool.Path + QStringLiteral(".lock"), true, true);
    if (Fd >= 0)
        spool.Recover();
}

TResultsSpool::Sending::~Sending()
{
    if (Fd >= 0)
        ::close(Fd);
}

void TResultsSpool::Recover()
{
    QSqlDatabase db = QSqlDatabase::database(Db->ConnectionName(), false);
    QSqlQuery q(db);
    QStringList running;
    q.exec(QStringLiteral("SELECT uuid FROM spooled WHERE state = 'running'"));
    while (q.next())
        running << q.value(0).toString();
    for (const QString& uuid : running) {
        if (Held.count(uuid))
            continue;
        const int fd = LockOf(LockFile(uuid), false, false);
        if (fd < 0 && QFileInfo::exists(LockFile(uuid)))
            continue; // its program is still at it
        // Its header says aborted since it began; it is sent on as it stands.
        q.prepare(QStringLiteral("UPDATE spooled SET state = 'done' WHERE uuid = ? AND state = 'running'"));
        q.addBindValue(uuid);
        if (q.exec())
            QFile::remove(LockFile(uuid));
        if (fd >= 0)
            ::close(fd);
    }
    // What a program ended in the middle of taking out.
    q.exec(QStringLiteral("DELETE FROM spooled WHERE state = 'done' AND uuid NOT IN (SELECT uuid FROM runs)"));
}

QStringList TResultsSpool::Waiting(const QString& destination)
{
    QStringList out;
    if (!Open(nullptr))
        return out;
    QSqlDatabase db = QSqlDatabase::database(Db->ConnectionName(), false);
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "SELECT r.uuid FROM runs r LEFT JOIN spooled s ON s.uuid = r.uuid "
        "WHERE (s.state = 'done' AND s.destination = ?) OR (s.uuid IS NULL AND ?) ORDER BY r.started, r.uuid"));
    q.addBindValue(destination);
    q.addBindValue(destination.startsWith(QLatin1String("postgresql:")));
    if (q.exec())
        while (q.next())
            out << q.value(0).toString();
    return out;
}

std::map<QString, int> TResultsSpool::WaitingByDestination()
{
    std::map<QString, int> out;
    if (!Open(nullptr))
        return out;
    QSqlDatabase db = QSqlDatabase::database(Db->ConnectionName(), false);
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("SELECT destination, COUNT(*) FROM spooled WHERE state = 'done' GROUP BY destination")))
        while (q.next())
            out[q.value(0).toString()] = q.value(1).toInt();
    return out;
}

std::optional<RunResult> TResultsSpool::Run(const QString& uuid, QString* why)
{
    if (!Open(why))
        return std::nullopt;
    TResultsDb::Filter f;
    f.Uuid = uuid;
    std::vector<RunResult> runs = Db->Runs(f, true, why);
    if (runs.empty())
        return std::nullopt;
    return std::move(runs.front());
}

bool TResultsSpool::Sent(const QString& uuid, QString* why)
{
    if (!Open(why) || !Db->Remove(uuid, why))
        return false;
    QSqlDatabase db = QSqlDatabase::database(Db->ConnectionName(), false);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("DELETE FROM spooled WHERE uuid = ?"));
    q.addBindValue(uuid);
    return q.exec(); // a row left is cleared by the next Recover
}
