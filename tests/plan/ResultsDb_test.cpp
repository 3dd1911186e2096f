// The results database on SQLite and on a real PostgreSQL server: runs kept whole and once,
// the schema's migrations, several writers at once, and the spool while the server is away.
#include "plan/TResultsDb.h"
#include "plan/TResultsStore.h"
#include "tests/plan/PgServer.h"

#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>
#include <thread>

namespace {

RunResult MakeRun(const QString& label, int minute = 0)
{
    RunResult r;
    r.Uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    r.Started = QDateTime(QDate(2026, 3, 1), QTime(10, minute), Qt::UTC);
    r.Finished = r.Started.addSecs(30);
    r.PlanName = "EOL";
    r.PlanFile = "plans/eol.yaml";
    r.PlanHash = QString(64, u'c');
    r.Node = "CAN 01";
    r.NodeVersion = "V2.1";
    r.ToolVersion = "2.18";
    r.Label = label;
    r.Operator = "li";
    r.Bench = "b1";
    r.Result = Verdict::Fail;
    StepResult s;
    s.Index = 1;
    s.Name = "move 50";
    s.Kind = "move";
    s.Line = 7;
    s.Result = Verdict::Fail;
    s.Message = "slow";
    s.DurationS = 1.5;
    s.Measures.push_back({"time", -1, 912.5, "912.5", "ms", {}, 800.0, "≤ 800 ms", Verdict::Fail});
    s.Measures.push_back({"error", -1, std::nullopt, "—", "%", 0.0, 1.0, "0 .. 1 %", Verdict::Fail});
    r.Steps.push_back(s);
    StepResult v;
    v.Index = 2;
    v.Name = "read version";
    v.Kind = "read";
    v.Measures.push_back({"value", -1, {}, "V2.1", {}, {}, {}, "= V2.1", Verdict::Pass});
    r.Steps.push_back(v);
    return r;
}

enum class Backend { Sqlite, Postgres };

class ResultsDbTest : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == Backend::Sqlite) {
            Target = "sqlite:" + Dir.filePath("db/results.sqlite");
            return;
        }
        if (PgServer::BinDir().isEmpty())
            GTEST_SKIP() << "the PostgreSQL server (Debian package postgresql) is not installed";
        Server = std::make_unique<PgServer>();
        const QString why = Server->Start();
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        Target = Server->Url();
        // The owner sets the schema up once; the benches only open it.
        if (!std::string(testing::UnitTest::GetInstance()->current_test_info()->name()).starts_with("OlderSchema")) {
            TResultsDb owner(Target);
            QString init;
            ASSERT_TRUE(owner.Init(&init)) << init.toStdString();
        }
    }

    int Count(const TResultsDb::Filter& f = {})
    {
        TResultsDb db(Target);
        QString why;
        EXPECT_TRUE(db.Open(&why)) << why.toStdString();
        return int(db.Runs(f, false, &why).size());
    }

    QTemporaryDir Dir;
    std::unique_ptr<PgServer> Server;
    QString Target;
};

TEST_P(ResultsDbTest, RunIsKeptWholeAndOnce)
{
    TResultsDb db(Target);
    QString why;
    ASSERT_TRUE(db.Open(&why)) << why.toStdString();
    EXPECT_EQ(db.Version(), TResultsDb::SchemaVersion);
    const RunResult run = MakeRun("SN1");
    EXPECT_EQ(db.Store(run, &why), TResultsDb::Stored::Added) << why.toStdString();
    EXPECT_EQ(db.Store(run, &why), TResultsDb::Stored::AlreadyThere);
    const auto back = db.Runs({}, true, &why);
    ASSERT_EQ(back.size(), 1u) << why.toStdString();
    const RunResult& b = back[0];
    EXPECT_EQ(b.Uuid, run.Uuid);
    EXPECT_EQ(b.Started, run.Started);
    EXPECT_EQ(b.PlanHash, run.PlanHash);
    EXPECT_EQ(b.Label, "SN1");
    EXPECT_EQ(b.Result, Verdict::Fail);
    ASSERT_EQ(b.Steps.size(), 2u);
    EXPECT_EQ(b.Steps[0].Line, 7);
    ASSERT_EQ(b.Steps[0].Measures.size(), 2u);
    EXPECT_DOUBLE_EQ(*b.Steps[0].Measures[0].Value, 912.5);
    EXPECT_DOUBLE_EQ(*b.Steps[0].Measures[0].Max, 800);
    EXPECT_FALSE(b.Steps[0].Measures[0].Min);
    EXPECT_FALSE(b.Steps[0].Measures[1].Value);
    EXPECT_EQ(b.Steps[0].Measures[0].Expected, "≤ 800 ms");
    EXPECT_EQ(b.Steps[1].Measures[0].Text, "V2.1");
}

TEST_P(ResultsDbTest, HistoryIsFilteredByLabelDateAndCount)
{
    TResultsDb db(Target);
    QString why;
    ASSERT_TRUE(db.Open(&why)) << why.toStdString();
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(db.Store(MakeRun(i % 2 ? "A" : "B", i), &why), TResultsDb::Stored::Added);
    EXPECT_EQ(Count({"A", {}, 0, {}}), 2);
    EXPECT_EQ(Count({{}, QDateTime(QDate(2026, 3, 1), QTime(10, 3), Qt::UTC), 0, {}}), 2);
    // A span of dates, as the history tab asks: from one moment up to, not including, another.
    EXPECT_EQ(Count({{}, QDateTime(QDate(2026, 3, 1), QTime(10, 1), Qt::UTC), 0, {},
                     QDateTime(QDate(2026, 3, 1), QTime(10, 3), Qt::UTC)}), 2);
    EXPECT_EQ(Count({"B", {}, 0, {}, QDateTime(QDate(2026, 3, 1), QTime(10, 3), Qt::UTC)}), 2);
    const auto last = db.Runs({{}, {}, 2, {}}, false, &why);
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0].Started.time().minute(), 3); // oldest first
    EXPECT_EQ(last[1].Started.time().minute(), 4);
}

TEST_P(ResultsDbTest, OlderSchemaIsMigratedKeepingItsRuns)
{
    QString why;
    const RunResult run = MakeRun("old");
    {
        TResultsDb v1(Target);
        ASSERT_TRUE(v1.Init(&why, {}, 1)) << why.toStdString();
        EXPECT_EQ(v1.Version(), 1);
        ASSERT_EQ(v1.Store(run, &why), TResultsDb::Stored::Added);
    }
    if (GetParam() == Backend::Postgres) {
        // A bench never changes a shared schema: it says who does.
        TResultsDb bench(Target);
        EXPECT_FALSE(bench.Open(&why));
        EXPECT_EQ(bench.LastFailure(), TResultsDb::Failure::Refused);
        EXPECT_TRUE(why.contains("--init-db")) << why.toStdString();
        TResultsDb owner(Target);
        ASSERT_TRUE(owner.Init(&why)) << why.toStdString();
    }
    TResultsDb db(Target);
    ASSERT_TRUE(db.Open(&why)) << why.toStdString();
    EXPECT_EQ(db.Version(), 2);
    EXPECT_EQ(db.Runs({"old", {}, 0, {}}, true, &why).at(0).Steps.size(), 2u);
}

TEST_P(ResultsDbTest, TwoWritersAtOnceLoseNothing)
{
    constexpr int PerWriter = 40;
    auto writer = [&](const QString& label, int* added) {
        TResultsDb db(Target);
        QString why;
        if (!db.Open(&why))
            return;
        for (int i = 0; i < PerWriter; ++i)
            *added += db.Store(MakeRun(label, i % 60), &why) == TResultsDb::Stored::Added;
    };
    int a = 0, b = 0;
    std::thread t1(writer, QStringLiteral("one"), &a);
    std::thread t2(writer, QStringLiteral("two"), &b);
    t1.join();
    t2.join();
    EXPECT_EQ(a, PerWriter);
    EXPECT_EQ(b, PerWriter);
    EXPECT_EQ(Count(), 2 * PerWriter);
}

INSTANTIATE_TEST_SUITE_P(Backends, ResultsDbTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) {
                             return std::string(info.param == Backend::Sqlite ? "Sqlite" : "Postgres");
                         });

class SharedDbTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (PgServer::BinDir().isEmpty())
            GTEST_SKIP() << "the PostgreSQL server (Debian package postgresql) is not installed";
        const QString why = Server.Start();
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        TResultsDb owner(Server.Url());
        QString init;
        ASSERT_TRUE(owner.Init(&init)) << init.toStdString();
    }

    std::vector<RunResult> All()
    {
        TResultsDb db(Server.Url());
        QString why;
        EXPECT_TRUE(db.Open(&why)) << why.toStdString();
        return db.Runs({}, true, &why);
    }

    PgServer Server;
    QTemporaryDir Dir;
};

TEST_F(SharedDbTest, UnreachableServerSpoolsAndSendsOnceItIsBack)
{
    QStringList said;
    TResultsStore store(Server.Url(), Dir.filePath("spool.sqlite"), [&](const QString& s) { said << s; });
    const RunResult first = MakeRun("first");
    ASSERT_TRUE(store.Keep(first).Kept);
    EXPECT_FALSE(store.Keep(first).Spooled);

    ASSERT_TRUE(Server.Down());
    const RunResult away = MakeRun("away");
    const TResultsStore::Outcome out = store.Keep(away);
    EXPECT_TRUE(out.Kept);
    EXPECT_TRUE(out.Spooled);
    EXPECT_FALSE(out.Why.isEmpty());
    ASSERT_EQ(said.size(), 1);
    EXPECT_FALSE(said[0].contains(PgServer::Password)) << said[0].toStdString();
    EXPECT_EQ(store.Waiting(), 1);

    ASSERT_TRUE(Server.Up());
    // The next run takes the spooled one along; each is there once.
    ASSERT_TRUE(store.Keep(MakeRun("after")).Kept);
    EXPECT_EQ(said.size(), 2);
    EXPECT_EQ(store.Waiting(), 0);
    const auto all = All();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].Uuid == away.Uuid || all[0].Uuid == away.Uuid || all[2].Uuid == away.Uuid, true);
    for (const RunResult& r : all)
        EXPECT_EQ(r.Steps.size(), 2u);
}

TEST_F(SharedDbTest, RunSentButStillSpooledIsKeptOnce)
{
    // A send whose spool removal never happened (the bench lost power in between), in a spool
    // of the earlier kind that kept no destinations: it goes to the shared database.
    const RunResult run = MakeRun("twice");
    QString why;
    {
        TResultsDb db(Server.Url());
        ASSERT_TRUE(db.Open(&why));
        ASSERT_EQ(db.Store(run, &why), TResultsDb::Stored::Added);
        TResultsDb spool("sqlite:" + Dir.filePath("spool.sqlite"));
        ASSERT_TRUE(spool.Open(&why));
        ASSERT_EQ(spool.Store(run, &why), TResultsDb::Stored::Added);
    }
    TResultsStore store(Server.Url(), Dir.filePath("spool.sqlite"));
    EXPECT_EQ(store.Flush(&why), 1) << why.toStdString();
    EXPECT_EQ(store.Waiting(), 0);
    EXPECT_EQ(All().size(), 1u);
}

TEST_F(SharedDbTest, TwoBenchesWhileTheServerRestartsLoseNothingAndKeepNothingTwice)
{
    constexpr int PerBench = 25;
    std::atomic<int> kept{0}, spooled{0};
    auto bench = [&](const QString& label) {
        TResultsStore store(Server.Url(), Dir.filePath(label + "-spool.sqlite"));
        for (int i = 0; i < PerBench; ++i) {
            const TResultsStore::Outcome o = store.Keep(MakeRun(label, i));
            kept += o.Kept;
            spooled += o.Spooled;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    std::thread b1(bench, QStringLiteral("b1"));
    std::thread b2(bench, QStringLiteral("b2"));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_TRUE(Server.Down());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(Server.Up());
    b1.join();
    b2.join();
    EXPECT_EQ(kept.load(), 2 * PerBench);
    for (const char* label : {"b1", "b2"})
        TResultsStore(Server.Url(), Dir.filePath(QString(label) + "-spool.sqlite")).Flush();
    EXPECT_EQ(All().size(), size_t(2 * PerBench));
    std::cout << "runs spooled while the server was away: " << spooled.load() << "\n";
}

TEST_F(SharedDbTest, PasswordComesFromThePassFileAndIsNeverShown)
{
    QFile pass(Dir.filePath("pgpass"));
    ASSERT_TRUE(pass.open(QIODevice::WriteOnly));
    pass.write(QStringLiteral("127.0.0.1:%1:*:%2:%3\n").arg(Server.PortNo()).arg(PgServer::User, PgServer::Password).toUtf8());
    pass.close();
    pass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    qputenv("PGPASSFILE", QFile::encodeName(pass.fileName()));
    QString why;
    {
        TResultsDb db(Server.Url(false));
        EXPECT_TRUE(db.Open(&why)) << why.toStdString();
    }
    qunsetenv("PGPASSFILE");
    TResultsDb wrong(QStringLiteral("postgresql://%1:wrong-pw-123@127.0.0.1:%2/results").arg(PgServer::User).arg(Server.PortNo()));
    EXPECT_FALSE(wrong.Open(&why));
    EXPECT_FALSE(why.contains("wrong-pw-123")) << why.toStdString();
    EXPECT_FALSE(wrong.Shown().contains("wrong-pw-123"));
    EXPECT_TRUE(wrong.IsShared());
}

TEST(ResultsDbPlace, DefaultFileIsInTheUsersDataFolder)
{
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    EXPECT_EQ(TResultsDb::DefaultFile(), dir.filePath("VeldrinE/results.sqlite"));
    TResultsDb db;
    QString why;
    EXPECT_TRUE(db.Open(&why)) << why.toStdString();
    EXPECT_FALSE(db.IsShared());
    EXPECT_TRUE(QFile::exists(dir.filePath("VeldrinE/results.sqlite")));
    qunsetenv("XDG_DATA_HOME");
}

} // namespace
