#include "plan/TResultsDb.h"

#include "settings/AppFolders.h"
#include "settings/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <QVariant>

namespace {

// One migration: the statements that take the schema from the version before to this one.
struct Migration {
    int Version;
    QStringList Statements;
};

const std::vector<Migration>& Migrations()
{
    static const std::vector<Migration> m = {
        {1,
         {QStringLiteral("CREATE TABLE runs (uuid TEXT PRIMARY KEY, started TEXT NOT NULL, finished TEXT, "
                         "plan_name TEXT, plan_file TEXT, plan_hash TEXT, node TEXT, node_version TEXT, "
                         "tool_version TEXT, label TEXT, operator TEXT, bench TEXT, verdict TEXT NOT NULL)"),
          QStringLiteral("CREATE TABLE steps (run_uuid TEXT NOT NULL REFERENCES runs(uuid) ON DELETE CASCADE, "
                         "step_no INTEGER NOT NULL, name TEXT, kind TEXT, line INTEGER, verdict TEXT NOT NULL, "
                         "message TEXT, duration_s DOUBLE PRECISION, PRIMARY KEY (run_uuid, step_no))"),
          QStringLiteral("CREATE TABLE measures (run_uuid TEXT NOT NULL REFERENCES runs(uuid) ON DELETE CASCADE, "
                         "step_no INTEGER NOT NULL, seq INTEGER NOT NULL, quantity TEXT, point INTEGER, "
                         "measured DOUBLE PRECISION, measured_text TEXT, unit TEXT, min_value DOUBLE PRECISION, "
                         "max_value DOUBLE PRECISION, limits TEXT, verdict TEXT NOT NULL, "
                         "PRIMARY KEY (run_uuid, step_no, seq))")}},
        {2,
         {QStringLiteral("CREATE INDEX runs_label ON runs(label)"),
          QStringLiteral("CREATE INDEX runs_started ON runs(started)")}},
    };
    return m;
}

QVariant Opt(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant(QMetaType::fromType<double>());
}

std::optional<double> OptOf(const QVariant& v)
{
    return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
}

QString Iso(const QDateTime& t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

// Rolls back what is not committed when it goes out of scope.
class Transaction {
public:
    explicit Transaction(QSqlDatabase& db) : Db(db) { Open = Db.transaction(); }
    ~Transaction()
    {
        if (Open)
            Db.rollback();
    }
    bool Began() const { return Open; }
    bool Commit()
    {
        Open = false;
        return Db.commit();
    }

private:
    QSqlDatabase& Db;
    bool Open = false;
};

} // namespace

TResultsDb::TResultsDb(const QString& target) : Target(target)
{
    Connection = QStringLiteral("results-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QUrl url(target);
    Shared = url.scheme() == QLatin1String("postgresql") || url.scheme() == QLatin1String("postgres");
    if (Shared) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), Connection);
        QUrlQuery q(url);
        // A socket folder given as ?host= wins over the URL's host, as in libpq.
        db.setHostName(q.hasQueryItem(QStringLiteral("host")) ? q.queryItemValue(QStringLiteral("host"))
                                                              : url.host());
        if (url.port() > 0)
            db.setPort(url.port());
        db.setDatabaseName(url.path().mid(1));
        db.setUserName(url.userName());
        if (!url.password().isEmpty())
            db.setPassword(url.password());
        QStringList options;
        for (const auto& [k, v] : q.queryItems(QUrl::FullyDecoded))
            if (k != QLatin1String("host"))
                options << k + u'=' + v;
        // An unreachable server is told within seconds, not minutes.
        if (!q.hasQueryItem(QStringLiteral("connect_timeout")))
            options << QStringLiteral("connect_timeout=5");
        db.setConnectOptions(options.join(u';'));
        ShownName = WithoutPassword(target);
    } else {
        QString path = target.startsWith(QLatin1String("sqlite:")) ? target.mid(7) : target;
        if (path.isEmpty())
            path = DefaultFile();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Connection);
        db.setDatabaseName(path);
        // Several writers on one file wait for each other instead of failing.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        ShownName = path;
    }
}

TResultsDb::~TResultsDb()
{
    {
        QSqlDatabase db = QSqlDatabase::database(Connection, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(Connection);
}

QString TResultsDb::DataFolder()
{
    // The window and the command line share one folder, whatever the program is called.
    return AppFolders::DataFolder();
}

QString TResultsDb::DefaultFile()
{
    return DataFolder() + QStringLiteral("/results.sqlite");
}

QString TResultsDb::SpoolFile()
{
    return DataFolder() + QStringLiteral("/results-spool.sqlite");
}

QString TResultsDb::ChosenTarget(const QString& option, const QString& iniFile)
{
    if (!option.isEmpty())
        return option;
    return IniFile(iniFile).Value(QStringLiteral("Set"), QStringLiteral("ResultsDb")).value_or(QString()).trimmed();
}

QString TResultsDb::WithoutPassword(const QString& target)
{
    QUrl url(target);
    if (!url.isValid() || url.scheme().isEmpty() || url.scheme() == QLatin1String("sqlite"))
        return target;
    return url.toString(QUrl::RemovePassword);
}

bool TResultsDb::Failed(QString* why, const QString& what) const
{
    if (why)
        *why = Fail(what);
    return false;
}

QString TResultsDb::Fail(const QString& what) const
{
    const QSqlDatabase db = QSqlDatabase::database(Connection, false);
    QString text = db.lastError().text();
    // The driver's words never carry the password, but the target might be quoted in them.
    const QString password = QUrl(Target).password();
    if (!password.isEmpty())
        text.replace(password, QStringLiteral("***"));
    return tr("%1：%2（%3）").arg(what, text.trimmed(), ShownName);
}

bool TResultsDb::Open(QString* why, int upTo)
{
    QSqlDatabase db = QSqlDatabase::database(Connection, false);
    if (!db.isValid()) {
        if (why)
            *why = tr("没有数据库驱动 %1").arg(Shared ? QStringLiteral("QPSQL (libqt6sql6-psql)")
                                                     : QStringLiteral("QSQLITE (libqt6sql6-sqlite)"));
        return false;
    }
    if (!Shared && !QDir().mkpath(QFileInfo(db.databaseName()).absolutePath())) {
        if (why)
            *why = tr("无法创建文件夹 %1").arg(QFileInfo(db.databaseName()).absolutePath());
        return false;
    }
    if (!db.open())
        return Failed(why, tr("无法连接结果数据库"));
    // The server's notices ("already exists, skipping") are not for the bench's stderr.
    QSqlQuery(Shared ? QStringLiteral("SET client_min_messages TO WARNING")
                     : QStringLiteral("PRAGMA foreign_keys = ON"),
              db);
    Opened = Migrate(upTo, why);
    return Opened;
}

bool TResultsDb::IsOpen() const
{
    return Opened && QSqlDatabase::database(Connection, false).isOpen();
}

int TResultsDb::Version()
{
    QSqlDatabase db = QSqlDatabase::database(Connection, false);
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT MAX(version) FROM schema_version")) || !q.next())
        return 0;
    return q.value(0).toInt();
}

bool TResultsDb::Migrate(int upTo, QString* why)
{
    QSqlDatabase db = QSqlDatabase::database(Connection, false);
    QSqlQuery q(db);
    Transaction t(db);
    if (!t.Began())
        return Failed(why, tr("结果数据库"));
    // Benches that open a new database at once take turns.
    if (Shared && !q.exec(QStringLiteral("SELECT pg_advisory_xact_lock(73542118)")))
        return Failed(why, tr("结果数据库"));
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)")))
        return Failed(why, tr("结果数据库"));
    int version = 0;
    if (q.exec(QStringLiteral("SELECT MAX(version) FROM schema_version")) && q.next())
        version = q.value(0).toInt();
    if (version > SchemaVersion) {
        if (why)
            *why = tr("结果数据库的版本 %1 比本软件新（%2）：请更新软件").arg(version).arg(SchemaVersion);
        return false;
    }
    for (const Migration& m : Migrations()) {
        if (m.Version <= version || m.Version > upTo)
            continue;
        for (const QString& s : m.Statements) {
            if (!q.exec(s))
                return Failed(why, tr("结果数据库升级到版本 %1 失败").arg(m.Version));
        }
        q.prepare(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"));
        q.addBindValue(m.Version);
        if (!q.exec())
            return Failed(why, tr("结果数据库升级到版本 %1 失败").arg(m.Version));
    }
    if (!t.Commit())
        return Failed(why, tr("结果数据库"));
    return true;
}

TResultsDb::Stored TResultsDb::Store(const RunResult& run, QString* why)
{
    QSqlDatabase db = QSqlDatabase::database(Connection, false);
    Transaction t(db);
    QSqlQuery q(db);
    auto failed = [&] {
        if (why)
            *why = Fail(tr("无法保存测试结果"));
        return Stored::Failed;
    };
    if (!t.Began())
        return failed();
    q.prepare(QStringLiteral(
        "INSERT INTO runs (uuid, started, finished, plan_name, plan_file, plan_hash, node, node_version, "
        "tool_version, label, operator, bench, verdict) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?) "
        "ON CONFLICT (uuid) DO NOTHING"));
    for (const QVariant& v : {QVariant(run.Uuid), QVariant(Iso(run.Started)), QVariant(Iso(run.Finished)),
                              QVariant(run.PlanName), QVariant(run.PlanFile), QVariant(run.PlanHash),
                              QVariant(run.Node), QVariant(run.NodeVersion), QVariant(run.ToolVersion),
                              QVariant(run.Label), QVariant(run.Operator), QVariant(run.Bench),
                              QVariant(VerdictText::Key(run.Result))})
        q.addBindValue(v);
    if (!q.exec())
        return failed();
    if (q.numRowsAffected() == 0)
        return Stored::AlreadyThere;
    for (const StepResult& s : run.Steps) {
        q.prepare(QStringLiteral("INSERT INTO steps (run_uuid, step_no, name, kind, line, verdict, message, "
                                 "duration_s) VALUES (?,?,?,?,?,?,?,?)"));
        for (const QVariant& v : {QVariant(run.Uuid), QVariant(s.Index), QVariant(s.Name), QVariant(s.Kind),
                                  QVariant(s.Line), QVariant(VerdictText::Key(s.Result)), QVariant(s.Message),
                                  QVariant(s.DurationS)})
            q.addBindValue(v);
        if (!q.exec())
            return failed();
        int seq = 0;
        for (const MeasureResult& m : s.Measures) {
            q.prepare(QStringLiteral("INSERT INTO measures (run_uuid, step_no, seq, quantity, point, measured, "
                                     "measured_text, unit, min_value, max_value, limits, verdict) "
                                     "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"));
            for (const QVariant& v : {QVariant(run.Uuid), QVariant(s.Index), QVariant(seq++), QVariant(m.Quantity),
                                      QVariant(m.Point), Opt(m.Value), QVariant(m.Text), QVariant(m.Unit),
                                      Opt(m.Min), Opt(m.Max), QVariant(m.Expected),
                                      QVariant(VerdictText::Key(m.Result))})
                q.addBindValue(v);
            if (!q.exec())
                return failed();
        }
    }
    if (!t.Commit())
        return failed();
    return Stored::Added;
}

std::vector<RunResult> TResultsDb::Runs(const Filter& filter, bool withSteps, QString* why)
{
    std::vector<RunResult> out;
    QSqlDatabase db = QSqlDatabase::database(Connection, false);
    QSqlQuery q(db);
    QStringList where;
    QVariantList binds;
    if (!filter.Label.isEmpty()) {
        where << QStringLiteral("label = ?");
        binds << filter.Label;
    }
    if (filter.Since.isValid()) {
        where << QStringLiteral("started >= ?");
        binds << Iso(filter.Since);
    }
    if (filter.Before.isValid()) {
        where << QStringLiteral("started < ?");
        binds << Iso(filter.Before);
    }
    if (!filter.Uuid.isEmpty()) {
        where << QStringLiteral("uuid = ?");
        binds << filter.Uuid;
    }
    QString sql = QStringLiteral("SELECT uuid, started, finished, plan_name, plan_file, plan_hash, node, "
                                 "node_version, tool_version, label, operator, bench, verdict FROM runs");
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY started DESC, uuid DESC");
    if (filter.Last > 0)
        sql += QStringLiteral(" LIMIT %1").arg(filter.Last);
    q.prepare(sql);
    for (const QVariant& b : binds)
        q.addBindValue(b);
    if (!q.exec()) {
        if (why)
            *why = Fail(tr("无法读取测试结果"));
        return out;
    }
    while (q.next()) {
        RunResult r;
        r.Uuid = q.value(0).toString();
        r.Started = QDateTime::fromString(q.value(1).toString(), Qt::ISODateWithMs);
        r.Finished = QDateTime::fromString(q.value(2).toString(), Qt::ISODateWithMs);
        r.PlanName = q.value(3).toString();
        r.PlanFile = q.value(4).toString();
        r.PlanHash = q.value(5).toString();
        r.Node = q.value(6).toString();
        r.NodeVersion = q.value(7).toString();
        r.ToolVersion = q.value(8).toString();
        r.Label = q.value(9).toString();
        r.Operator = q.value(10).toString();
        r.Bench = q.value(11).toString();
        r.Result = VerdictText::FromKey(q.value(12).toString()).value_or(Verdict::Error);
        out.push_back(r);
    }
    std::reverse(out.begin(), out.end());
    if (!withSteps)
        return out;
    for (RunResult& r : out) {
        QSqlQuery s(db);
        s.prepare(QStringLiteral("SELECT step_no, name, kind, line, verdict, message, duration_s FROM steps "
                                 "WHERE run_uuid = ? ORDER BY step_no"));
        s.addBindValue(r.Uuid);
        if (!s.exec()) {
            if (why)
                *why = Fail(tr("无法读取测试结果"));
            return {};
        }
        while (s.next()) {
            StepResult st;
            st.Index = s.value(0).toInt();
            st.Name = s.value(1).toString();
            st.Kind = s.value(2).toString();
            st.Line = s.value(3).toInt();
            st.Result = VerdictText::FromKey(s.value(4).toString()).value_or(Verdict::Error);
            st.Message = s.value(5).toString();
            st.DurationS = s.value(6).toDouble();
            r.Steps.push_back(st);
        }
        QSqlQuery m(db);
        m.prepare(QStringLiteral("SELECT step_no, quantity, point, measured, measured_text, unit, min_value, "
                                 "max_value, limits, verdict FROM measures WHERE run_uuid = ? "
                                 "ORDER BY step_no, seq"));
        m.addBindValue(r.Uuid);
        if (!m.exec()) {
            if (why)
                *why = Fail(tr("无法读取测试结果"));
            return {};
        }
        while (m.next()) {
            MeasureResult mr;
            mr.Quantity = m.value(1).toString();
            mr.Point = m.value(2).toInt();
            mr.Value = OptOf(m.value(3));
            mr.Text = m.value(4).toString();
            mr.Unit = m.value(5).toString();
            mr.Min = OptOf(m.value(6));
            mr.Max = OptOf(m.value(7));
            mr.Expected = m.value(8).toString();
            mr.Result = VerdictText::FromKey(m.value(9).toString()).value_or(Verdict::Error);
            const int step = m.value(0).toInt();
            for (StepResult& st : r.Steps)
                if (st.Index == step)
                    st.Measures.push_back(mr);
        }
    }
    return out;
}

bool TResultsDb::Remove(const QString& uuid, QString* why)
{
    QSqlDatabase db = QSqlDatabase::database(Connection, false);
    Transaction t(db);
    QSqlQuery q(db);
    for (const char* table : {"measures", "steps", "runs"}) {
        q.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                      .arg(QLatin1String(table), QLatin1String(qstrcmp(table, "runs") == 0 ? "uuid" : "run_uuid")));
        q.addBindValue(uuid);
        if (!q.exec())
            return Failed(why, tr("无法删除测试结果"));
    }
    if (!t.Commit())
        return Failed(why, tr("无法删除测试结果"));
    return true;
}
