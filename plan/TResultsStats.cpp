#include "plan/TResultsStats.h"

#include "plan/TResultsDb.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace {

// The runs the filter lets through, as a WHERE clause on runs aliased r, with its binds.
QString Where(const TResultsStats::Filter& f, QVariantList* binds)
{
    QStringList where{QStringLiteral("1 = 1")};
    if (!f.Plan.isEmpty()) {
        where << QStringLiteral("r.plan_name = ?");
        *binds << f.Plan;
    }
    if (!f.Bench.isEmpty()) {
        where << QStringLiteral("r.bench = ?");
        *binds << f.Bench;
    }
    // Kept as UTC ISO text, so text order is time order.
    if (f.Since.isValid()) {
        where << QStringLiteral("r.started >= ?");
        *binds << f.Since.toUTC().toString(Qt::ISODateWithMs);
    }
    if (f.Until.isValid()) {
        where << QStringLiteral("r.started < ?");
        *binds << f.Until.toUTC().toString(Qt::ISODateWithMs);
    }
    return where.join(QStringLiteral(" AND "));
}

bool Exec(QSqlQuery& q, const QString& sql, const QVariantList& binds, QString* why)
{
    if (q.prepare(sql)) {
        for (const QVariant& v : binds)
            q.addBindValue(v);
        if (q.exec())
            return true;
    }
    if (why)
        *why = TResultsStats::tr("无法统计测试结果：%1").arg(q.lastError().text());
    return false;
}

std::optional<double> Opt(const QVariant& v)
{
    return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
}

// The measures of the runs let through, with their step's name: the rows every figure of a
// quantity comes from.
const char* const Measures =
    "SELECT s.name AS step, m.quantity AS quantity, COALESCE(m.point, -1) AS point, "
    "COALESCE(m.unit, '') AS unit, m.measured AS x, m.min_value AS lo, m.max_value AS hi, "
    "r.started AS started, r.uuid AS uuid "
    "FROM runs r JOIN steps s ON s.run_uuid = r.uuid "
    "JOIN measures m ON m.run_uuid = s.run_uuid AND m.step_no = s.step_no "
    "WHERE %1 AND m.measured IS NOT NULL";

} // namespace

void TResultsStats::Capability(Quantity& q)
{
    q.Cp.reset();
    q.Cpk.reset();
    if (!q.Sigma || !(*q.Sigma > 0))
        return;
    const double s = *q.Sigma;
    if (q.Lsl && q.Usl)
        q.Cp = (*q.Usl - *q.Lsl) / (6 * s);
    std::optional<double> upper, lower;
    if (q.Usl)
        upper = (*q.Usl - q.Mean) / (3 * s);
    if (q.Lsl)
        lower = (q.Mean - *q.Lsl) / (3 * s);
    if (upper && lower)
        q.Cpk = std::min(*upper, *lower);
    else if (upper)
        q.Cpk = upper;
    else if (lower)
        q.Cpk = lower;
}

std::optional<TResultsStats::Figures> TResultsStats::Compute(TResultsDb& db, const Filter& filter,
                                                            QString* why)
{
    QSqlQuery q(QSqlDatabase::database(db.ConnectionName(), false));
    q.setForwardOnly(true);
    Figures out;
    QVariantList binds;
    const QString where = Where(filter, &binds);

    if (!Exec(q, QStringLiteral("SELECT COUNT(*) FROM runs r WHERE %1").arg(where), binds, why))
        return std::nullopt;
    if (q.next())
        out.Runs = q.value(0).toLongLong();

    // Each unit's first and its latest run (one and the same for a unit tested once), by the
    // database's window functions.
    if (!Exec(q, QStringLiteral(
                     "SELECT COALESCE(SUM(CASE WHEN first_no = 1 THEN 1 ELSE 0 END), 0), "
                     "COALESCE(SUM(CASE WHEN last_no = 1 AND verdict = 'pass' THEN 1 ELSE 0 END), 0), "
                     "COALESCE(SUM(CASE WHEN first_no = 1 AND verdict = 'pass' THEN 1 ELSE 0 END), 0) FROM ("
                     "SELECT verdict, "
                     "ROW_NUMBER() OVER (PARTITION BY label ORDER BY started, uuid) AS first_no, "
                     "ROW_NUMBER() OVER (PARTITION BY label ORDER BY started DESC, uuid DESC) AS last_no "
                     "FROM runs r WHERE %1 AND r.label IS NOT NULL AND r.label <> '') o "
                     "WHERE first_no = 1 OR last_no = 1")
                     .arg(where),
              binds, why))
        return std::nullopt;
    if (q.next()) {
        out.Units = q.value(0).toLongLong();
        out.UnitsPassedLatest = q.value(1).toLongLong();
        out.UnitsPassedFirst = q.value(2).toLongLong();
    }
    if (out.Units > 0) {
        out.Yield = double(out.UnitsPassedLatest) / double(out.Units);
        out.FirstPassYield = double(out.UnitsPassedFirst) / double(out.Units);
    }

    // One pass over the measures. The sums are taken about a point inside the limits (or 0), so
    // the sample variance keeps its digits for values far from zero.
    const QString quantities = QStringLiteral(
        "SELECT step, quantity, point, unit, lo, hi, COUNT(*), SUM(x - k), SUM((x - k) * (x - k)), MIN(x), "
        "MAX(x), SUM(CASE WHEN (lo IS NOT NULL AND x < lo) OR (hi IS NOT NULL AND x > hi) THEN 1 ELSE 0 END), "
        "MIN(k) FROM (SELECT q.*, COALESCE((lo + hi) / 2, lo, hi, 0) AS k FROM (%1) q) g "
        "GROUP BY step, quantity, point, unit, lo, hi ORDER BY step, quantity, point, lo, hi")
                                   .arg(QString::fromLatin1(Measures).arg(where));
    if (!Exec(q, quantities, binds, why))
        return std::nullopt;
    while (q.next()) {
        Quantity s;
        s.Step = q.value(0).toString();
        s.Quantity = q.value(1).toString();
        s.Point = q.value(2).toInt();
        s.Unit = q.value(3).toString();
        s.Lsl = Opt(q.value(4));
        s.Usl = Opt(q.value(5));
        s.N = q.value(6).toLongLong();
        const double sum = q.value(7).toDouble();
        const double squares = q.value(8).toDouble();
        s.Min = q.value(9).toDouble();
        s.Max = q.value(10).toDouble();
        s.Outside = q.value(11).toLongLong();
        const double k = q.value(12).toDouble();
        const double n = double(s.N);
        s.Mean = k + sum / n;
        if (s.N >= 2)
            s.Sigma = std::sqrt(std::max(0.0, (squares - sum * sum / n) / (n - 1)));
        Capability(s);
        out.Quantities.push_back(std::move(s));
    }

    if (!Exec(q, QStringLiteral("SELECT s.name, COUNT(*) FROM runs r JOIN steps s ON s.run_uuid = r.uuid "
                                "WHERE %1 AND s.verdict IN ('fail', 'error') GROUP BY s.name "
                                "ORDER BY COUNT(*) DESC, s.name")
                     .arg(where),
              binds, why))
        return std::nullopt;
    while (q.next())
        out.Failing.push_back({q.value(0).toString(), q.value(1).toLongLong()});
    return out;
}

std::optional<std::vector<double>> TResultsStats::Values(TResultsDb& db, const Filter& filter,
                                                        const Quantity& of, QString* why)
{
    QSqlQuery q(QSqlDatabase::database(db.ConnectionName(), false));
    q.setForwardOnly(true);
    QVariantList binds;
    const QString where = Where(filter, &binds);
    binds << of.Step << of.Quantity << of.Point << of.Unit;
    QString limits;
    for (const auto& [column, limit] : {std::pair{"lo", of.Lsl}, std::pair{"hi", of.Usl}}) {
        if (limit) {
            limits += QStringLiteral(" AND %1 = ?").arg(QLatin1String(column));
            binds << *limit;
        } else {
            limits += QStringLiteral(" AND %1 IS NULL").arg(QLatin1String(column));
        }
    }
    const QString sql = QStringLiteral("SELECT x FROM (%1) q WHERE step = ? AND quantity = ? AND point = ? "
                                       "AND unit = ?%2 ORDER BY started, uuid")
                            .arg(QString::fromLatin1(Measures).arg(where), limits);
    if (!Exec(q, sql, binds, why))
        return std::nullopt;
    std::vector<double> values;
    while (q.next())
        values.push_back(q.value(0).toDouble());
    return values;
}
