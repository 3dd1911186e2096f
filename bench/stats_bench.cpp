// results --stats over a large history: the figures of 100,000 runs of 12 steps with 48
// measured values each (4.8 million values), on SQLite and (with VELDRIN_BENCH_PG=postgresql://...,
// a database set up by its owner) on PostgreSQL. Beside it, as the anchor, one plain scan of
// the same values (SELECT COUNT(*), SUM(measured) over the same join): what any figure must pay
// to read each value once. Prints figures only.
//
//     stats_bench [RUNS]      (default 100000)
#include "plan/TResultsDb.h"
#include "plan/TResultsStats.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QVariant>
#include <cstdio>
#include <random>

namespace {

constexpr int StepsPerRun = 12;
constexpr int MeasuresPerStep = 4;

// Rows written straight in one transaction: the bench is about reading them.
bool Fill(TResultsDb& db, int runs, QString* why)
{
    QSqlDatabase c = QSqlDatabase::database(db.ConnectionName(), false);
    c.transaction();
    QSqlQuery run(c), step(c), measure(c);
    run.prepare("INSERT INTO runs (uuid, started, finished, plan_name, plan_hash, label, bench, verdict) "
                "VALUES (?,?,?,?,?,?,?,?)");
    step.prepare("INSERT INTO steps (run_uuid, step_no, name, kind, verdict) VALUES (?,?,?,?,?)");
    measure.prepare("INSERT INTO measures (run_uuid, step_no, seq, quantity, point, measured, unit, min_value, "
                    "max_value, verdict) VALUES (?,?,?,?,?,?,?,?,?,?)");
    std::mt19937 random(1);
    std::normal_distribution<double> value(50, 2);
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    for (int r = 0; r < runs; ++r) {
        const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString started = start.addSecs(r * 30).toString(Qt::ISODateWithMs);
        const bool pass = r % 17 != 0;
        for (const QVariant& v : {QVariant(uuid), QVariant(started), QVariant(started), QVariant("EOL"),
                                  QVariant(QString(64, u'a')), QVariant(QStringLiteral("SN%1").arg(r % (runs * 9 / 10 + 1))),
                                  QVariant(QStringLiteral("b%1").arg(r % 4)), QVariant(pass ? "pass" : "fail")})
            run.addBindValue(v);
        if (!run.exec()) {
            *why = run.lastError().text();
            return false;
        }
        for (int s = 0; s < StepsPerRun; ++s) {
            for (const QVariant& v : {QVariant(uuid), QVariant(s + 1), QVariant(QStringLiteral("step %1").arg(s + 1)),
                                      QVariant("move"), QVariant(pass || s != 3 ? "pass" : "fail")})
                step.addBindValue(v);
            if (!step.exec()) {
                *why = step.lastError().text();
                return false;
            }
            for (int m = 0; m < MeasuresPerStep; ++m) {
                for (const QVariant& v : {QVariant(uuid), QVariant(s + 1), QVariant(m), QVariant(QStringLiteral("q%1").arg(m)),
                                          QVariant(-1), QVariant(value(random)), QVariant("%"), QVariant(40.0),
                                          QVariant(60.0), QVariant("pass")})
                    measure.addBindValue(v);
                if (!measure.exec()) {
                    *why = measure.lastError().text();
                    return false;
                }
            }
        }
    }
    return c.commit();
}

double AnchorMs(TResultsDb& db)
{
    QSqlQuery q(QSqlDatabase::database(db.ConnectionName(), false));
    QElapsedTimer t;
    t.start();
    q.exec("SELECT COUNT(*), SUM(m.measured) FROM runs r JOIN steps s ON s.run_uuid = r.uuid "
           "JOIN measures m ON m.run_uuid = s.run_uuid AND m.step_no = s.step_no");
    q.next();
    return t.nsecsElapsed() / 1e6;
}

void Measure(const QString& target, int runs, bool fill)
{
    TResultsDb db(target);
    QString why;
    if (!(fill ? db.Init(&why) : true) || !db.Open(&why)) {
        std::printf("%s: %s\n", qPrintable(db.Shown()), qPrintable(why));
        return;
    }
    QElapsedTimer t;
    t.start();
    if (fill && !Fill(db, runs, &why)) {
        std::printf("fill: %s\n", qPrintable(why));
        return;
    }
    std::printf("%s: %d runs, %d values written in %.1f s\n", qPrintable(db.Shown()), runs,
                runs * StepsPerRun * MeasuresPerStep, t.nsecsElapsed() / 1e9);
    for (int i = 0; i < 3; ++i) {
        const double anchor = AnchorMs(db);
        t.restart();
        const auto figures = TResultsStats::Compute(db, {}, &why);
        const double stats = t.nsecsElapsed() / 1e6;
        if (!figures) {
            std::printf("stats: %s\n", qPrintable(why));
            return;
        }
        std::printf("  stats %.0f ms (%zu quantities, %lld units, yield %.3f), anchor scan %.0f ms, ratio %.2f\n",
                    stats, figures->Quantities.size(), (long long)figures->Units, figures->Yield.value_or(0),
                    anchor, stats / anchor);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    Measure("sqlite:" + dir.filePath("results.sqlite"), runs, true);
    const QByteArray pg = qgetenv("VELDRIN_BENCH_PG");
    if (!pg.isEmpty())
        Measure(QString::fromUtf8(pg), runs, true);
    return 0;
}
