// A line's figures from the history, counted by the database on SQLite and on a real
// PostgreSQL server, checked against the same figures computed here from the runs the test
// wrote: yield and first-pass yield by unit, n, mean, sample sigma, Cp, Cpk and the values
// outside the limits, the failing steps, the filters, and the edges (one value, a sigma of
// zero, one limit only, runs without a label, values far from zero).
#include "plan/TResultsDb.h"
#include "plan/TResultsStats.h"
#include "tests/plan/PgServer.h"

#include <QTemporaryDir>
#include <QUuid>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <random>

namespace {

struct Written {
    QString Label;
    QString Bench;
    QString Plan;
    QDateTime Started;
    double Time;     // "move 50" time, ms: USL 800
    double Position; // "read position" value, %: 49.5 .. 50.5, far from zero
    double Current;  // "read current" value, A: one value per run of bench b2 only
    bool Passed;
};

RunResult Make(const Written& w)
{
    RunResult r;
    r.Uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    r.Started = w.Started;
    r.Finished = w.Started.addSecs(20);
    r.PlanName = w.Plan;
    r.PlanHash = QString(64, u'a');
    r.Label = w.Label;
    r.Bench = w.Bench;
    r.Result = w.Passed ? Verdict::Pass : Verdict::Fail;
    StepResult move;
    move.Index = 1;
    move.Name = "move 50";
    move.Result = w.Time <= 800 ? Verdict::Pass : Verdict::Fail;
    move.Measures.push_back({"time", -1, w.Time, QString::number(w.Time), "ms", {}, 800.0, "≤ 800 ms",
                             move.Result});
    // Not measured: never counted.
    move.Measures.push_back({"overshoot", -1, std::nullopt, "—", "%", {}, 5.0, "≤ 5 %", Verdict::Pass});
    r.Steps.push_back(move);
    StepResult pos;
    pos.Index = 2;
    pos.Name = "read position";
    const bool inside = w.Position >= 49.5 && w.Position <= 50.5;
    pos.Result = inside ? Verdict::Pass : Verdict::Fail;
    pos.Measures.push_back({"value", -1, w.Position, {}, "%", 49.5, 50.5, "49.5 .. 50.5 %", pos.Result});
    r.Steps.push_back(pos);
    if (w.Bench == "b2") {
        StepResult cur;
        cur.Index = 3;
        cur.Name = "read current";
        cur.Measures.push_back({"value", -1, w.Current, {}, "A", 0.0, 1.5, "0 .. 1.5 A", Verdict::Pass});
        r.Steps.push_back(cur);
    }
    return r;
}

// The same figures, computed here from what was written.
struct Expected {
    int64_t N = 0;
    double Mean = 0, Sigma = 0;
    int64_t Outside = 0;
};
Expected Figures(const std::vector<double>& v, std::optional<double> lo, std::optional<double> hi)
{
    Expected e;
    e.N = int64_t(v.size());
    long double sum = 0;
    for (double x : v)
        sum += x;
    e.Mean = double(sum / v.size());
    long double sq = 0;
    for (double x : v)
        sq += (x - e.Mean) * (x - e.Mean);
    e.Sigma = v.size() > 1 ? std::sqrt(double(sq / (v.size() - 1))) : NAN;
    for (double x : v)
        e.Outside += (lo && x < *lo) || (hi && x > *hi);
    return e;
}

enum class Backend { Sqlite, Postgres };

class ResultsStatsTest : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == Backend::Sqlite) {
            Target = "sqlite:" + Dir.filePath("results.sqlite");
        } else {
            if (PgServer::BinDir().isEmpty())
                GTEST_SKIP() << "the PostgreSQL server (Debian package postgresql) is not installed";
            Server = std::make_unique<PgServer>();
            const QString why = Server->Start();
            ASSERT_TRUE(why.isEmpty()) << why.toStdString();
            Target = Server->Url();
            TResultsDb owner(Target);
            QString init;
            ASSERT_TRUE(owner.Init(&init)) << init.toStdString();
        }
        Db = std::make_unique<TResultsDb>(Target);
        QString why;
        ASSERT_TRUE(Db->Open(&why)) << why.toStdString();
        // 40 units; every fifth fails first and passes on its second run; the last five have
        // no label; bench b2 from unit 30 on, plan "EOL2" for units 35 and up.
        std::mt19937 random(7);
        std::normal_distribution<double> time(600, 90), position(50.0, 0.2), current(1.2, 0.05);
        const QDateTime start(QDate(2026, 6, 1), QTime(8, 0), Qt::UTC);
        for (int unit = 0; unit < 45; ++unit) {
            const int runs = unit % 5 == 0 ? 2 : 1;
            for (int again = 0; again < runs; ++again) {
                Written w;
                w.Label = unit < 40 ? QStringLiteral("SN%1").arg(unit, 6, 10, QChar(u'0')) : QString();
                w.Bench = unit >= 30 ? "b2" : "b1";
                w.Plan = unit >= 35 ? "EOL2" : "EOL";
                w.Started = start.addSecs(unit * 600 + again * 60);
                w.Time = time(random);
                w.Position = position(random);
                w.Current = current(random);
                w.Passed = runs == 1 || again == 1;
                Rows.push_back(w);
                ASSERT_EQ(Db->Store(Make(w), &why), TResultsDb::Stored::Added) << why.toStdString();
            }
        }
    }

    std::vector<Written> Within(const TResultsStats::Filter& f) const
    {
        std::vector<Written> out;
        for (const Written& w : Rows)
            if ((f.Plan.isEmpty() || w.Plan == f.Plan) && (f.Bench.isEmpty() || w.Bench == f.Bench)
                && (!f.Since.isValid() || w.Started >= f.Since) && (!f.Until.isValid() || w.Started < f.Until))
                out.push_back(w);
        return out;
    }

    void Check(const TResultsStats::Filter& f, const char* name)
    {
        QString why;
        const auto got = TResultsStats::Compute(*Db, f, &why);
        ASSERT_TRUE(got) << why.toStdString();
        const std::vector<Written> rows = Within(f);
        EXPECT_EQ(got->Runs, int64_t(rows.size())) << name;
        // Units by label: the first and the latest run of each, in time.
        std::map<QString, std::pair<const Written*, const Written*>> units;
        for (const Written& w : rows) {
            if (w.Label.isEmpty())
                continue;
            auto& [first, last] = units[w.Label];
            if (!first || w.Started < first->Started)
                first = &w;
            if (!last || w.Started > last->Started)
                last = &w;
        }
        int64_t latest = 0, firstPass = 0;
        for (const auto& [label, u] : units) {
            latest += u.second->Passed;
            firstPass += u.first->Passed;
        }
        EXPECT_EQ(got->Units, int64_t(units.size())) << name;
        EXPECT_EQ(got->UnitsPassedLatest, latest) << name;
        EXPECT_EQ(got->UnitsPassedFirst, firstPass) << name;
        if (!units.empty()) {
            ASSERT_TRUE(got->Yield && got->FirstPassYield);
            EXPECT_DOUBLE_EQ(*got->Yield, double(latest) / units.size()) << name;
            EXPECT_DOUBLE_EQ(*got->FirstPassYield, double(firstPass) / units.size()) << name;
        } else {
            EXPECT_FALSE(got->Yield) << name;
        }

        struct Want {
            const char* Step;
            std::optional<double> Lo, Hi;
            double Written::*Field;
            bool B2Only;
        };
        const Want wants[] = {{"move 50", std::nullopt, 800.0, &Written::Time, false},
                              {"read position", 49.5, 50.5, &Written::Position, false},
                              {"read current", 0.0, 1.5, &Written::Current, true}};
        for (const Want& want : wants) {
            std::vector<double> values;
            int64_t failing = 0;
            for (const Written& w : rows)
                if (!want.B2Only || w.Bench == "b2")
                    values.push_back(w.*want.Field);
            const auto q = std::find_if(got->Quantities.begin(), got->Quantities.end(),
                                        [&](const TResultsStats::Quantity& q) { return q.Step == want.Step; });
            if (values.empty()) {
                EXPECT_EQ(q, got->Quantities.end()) << name << " " << want.Step;
                continue;
            }
            ASSERT_NE(q, got->Quantities.end()) << name << " " << want.Step;
            const Expected e = Figures(values, want.Lo, want.Hi);
            EXPECT_EQ(q->N, e.N) << name << " " << want.Step;
            EXPECT_NEAR(q->Mean, e.Mean, 1e-9 * std::max(1.0, std::abs(e.Mean))) << name << " " << want.Step;
            if (e.N < 2) {
                // One value: no sigma, so no capability either.
                EXPECT_FALSE(q->Sigma) << name;
                EXPECT_FALSE(q->Cpk) << name;
                continue;
            }
            ASSERT_TRUE(q->Sigma) << name << " " << want.Step;
            EXPECT_NEAR(*q->Sigma, e.Sigma, 1e-9 * e.Sigma) << name << " " << want.Step;
            EXPECT_DOUBLE_EQ(q->Min, *std::min_element(values.begin(), values.end()));
            EXPECT_DOUBLE_EQ(q->Max, *std::max_element(values.begin(), values.end()));
            EXPECT_EQ(q->Outside, e.Outside) << name << " " << want.Step;
            EXPECT_EQ(q->Lsl, want.Lo);
            EXPECT_EQ(q->Usl, want.Hi);
            if (want.Lo && want.Hi) {
                ASSERT_TRUE(q->Cp && q->Cpk);
                EXPECT_NEAR(*q->Cp, (*want.Hi - *want.Lo) / (6 * e.Sigma), 1e-9);
                EXPECT_NEAR(*q->Cpk, std::min(*want.Hi - e.Mean, e.Mean - *want.Lo) / (3 * e.Sigma), 1e-9);
            } else {
                // Only an upper limit: no Cp, Cpk from that limit.
                EXPECT_FALSE(q->Cp);
                ASSERT_TRUE(q->Cpk);
                EXPECT_NEAR(*q->Cpk, (*want.Hi - e.Mean) / (3 * e.Sigma), 1e-9);
            }
            for (const Written& w : rows)
                failing += want.Field == &Written::Time && w.Time > 800;
            if (want.Field == &Written::Time) {
                const auto f2 = std::find_if(got->Failing.begin(), got->Failing.end(),
                                             [](const auto& s) { return s.Step == "move 50"; });
                EXPECT_EQ(failing == 0, f2 == got->Failing.end()) << name;
                if (f2 != got->Failing.end()) {
                    EXPECT_EQ(f2->Count, failing) << name;
                }
            }
            // The values behind the charts, in the order of their runs.
            const auto series = TResultsStats::Values(*Db, f, *q, &why);
            ASSERT_TRUE(series) << why.toStdString();
            EXPECT_EQ(*series, values) << name << " " << want.Step;
        }
        // Not measured is not a value: the overshoot has none.
        EXPECT_TRUE(std::none_of(got->Quantities.begin(), got->Quantities.end(),
                                 [](const auto& q) { return q.Quantity == "overshoot"; }));
        // Most frequent first.
        for (size_t i = 1; i < got->Failing.size(); ++i)
            EXPECT_GE(got->Failing[i - 1].Count, got->Failing[i].Count);
    }

    QTemporaryDir Dir;
    std::unique_ptr<PgServer> Server;
    QString Target;
    std::unique_ptr<TResultsDb> Db;
    std::vector<Written> Rows;
};

TEST_P(ResultsStatsTest, FiguresMatchTheRunsWrittenUnderEveryFilter)
{
    const QDateTime start(QDate(2026, 6, 1), QTime(8, 0), Qt::UTC);
    struct Case {
        const char* Name;
        TResultsStats::Filter Filter;
    };
    const Case cases[] = {
        {"all", {}},
        {"plan", {"EOL2", {}, {}, {}}},
        {"bench", {{}, "b1", {}, {}}},
        // A unit's second run falls out of the window: its first run is then its latest too.
        {"since", {{}, {}, start.addSecs(10 * 600 + 30), {}}},
        {"until", {{}, {}, {}, start.addSecs(20 * 600 + 30)}},
        {"one run", {{}, {}, start.addSecs(1 * 600), start.addSecs(1 * 600 + 1)}},
        {"nothing", {"no such plan", {}, {}, {}}},
    };
    for (const Case& c : cases)
        Check(c.Filter, c.Name);
}

TEST(ResultsStatsCapability, EdgesAreNotDefinedRatherThanGuessed)
{
    TResultsStats::Quantity q;
    q.Mean = 10;
    q.Lsl = 9;
    q.Usl = 12;
    TResultsStats::Capability(q); // one value: no sigma
    EXPECT_FALSE(q.Cp);
    EXPECT_FALSE(q.Cpk);
    q.Sigma = 0; // every value the same
    TResultsStats::Capability(q);
    EXPECT_FALSE(q.Cp);
    q.Sigma = 0.5;
    TResultsStats::Capability(q);
    EXPECT_DOUBLE_EQ(*q.Cp, 1.0);
    EXPECT_DOUBLE_EQ(*q.Cpk, 1.0 / 1.5); // the nearer limit, 9
    q.Usl.reset();
    TResultsStats::Capability(q);
    EXPECT_FALSE(q.Cp);
    EXPECT_DOUBLE_EQ(*q.Cpk, 1.0 / 1.5);
}

INSTANTIATE_TEST_SUITE_P(Backends, ResultsStatsTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return info.param == Backend::Sqlite ? "Sqlite" : "Postgres"; });

} // namespace
