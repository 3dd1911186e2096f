// The line's figures in the test window's history tab, over a SQLite database the test fills:
// the summary, the quantities and the failing steps equal TResultsStats' and the values the
// test wrote; selecting a row draws its histogram and run chart with every value, the values
// outside marked, and the limit and 3-sigma lines; the filter is kept once changed; and the
// tab in both languages (pictures in VELDRIN_SHOT_DIR when set).
#include "app/AppLanguage.h"
#include "app/AppStyle.h"
#include "app/TTestForm.h"
#include "plan/TPlanNode.h"
#include "plan/TResultsDb.h"
#include "plan/TResultsStats.h"
#include "plan/TStatsPlot.h"
#include "tests/plan/PgServer.h"
#include "tests/plan_gui/LineFixture.h"
#include "tests/support/TempIniFile.h"

#include <QAreaSeries>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

constexpr int WaitMs = 30000;

class TestFormStatsTest : public testing::Test {
protected:
    void SetUp() override
    {
        Target = "sqlite:" + Ini.FilePath("results.sqlite");
        // Yesterday, inside the tab's default span of the last 30 days.
        Start = QDateTime(QDate::currentDate().addDays(-1), QTime(6, 0));
        QString why = Line.Write(Target, 24, Start, "b1");
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        // Another bench's units, which the bench filter leaves out.
        why = Other.Write(Target, 5, Start.addSecs(3600), "b2");
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        ASSERT_TRUE(Ini.Put("[Set]\n"));
    }
    std::unique_ptr<TTestForm> Form()
    {
        TestFormLink link;
        link.MakeNode = [] { return std::unique_ptr<TPlanNode>(); };
        link.Route = [](ExchangeSink*) {};
        link.ResultsTarget = Target;
        link.IniFile = Ini.Path();
        auto form = std::make_unique<TTestForm>(link);
        form->resize(1100, 760);
        form->show();
        return form;
    }
    template <class T>
    static T* Child(QWidget& w, const char* name)
    {
        T* c = w.findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static QChart* ChartOf(QWidget& w, const char* view) { return Child<QChartView>(w, view)->chart(); }
    template <class Series>
    static Series* SeriesNamed(QChart* chart, const QString& objectOrName)
    {
        for (QAbstractSeries* s : chart->series())
            if (s->objectName() == objectOrName || s->name() == objectOrName)
                return qobject_cast<Series*>(s);
        return nullptr;
    }
    void Query(TTestForm& form, const QString& bench)
    {
        auto* tabs = Child<QTabWidget>(form, "Tabs");
        Child<QLineEdit>(form, "HistBenchEdit")->setText(bench);
        // Asked as the tab opens, and again by its button.
        if (tabs->currentWidget() != Child<QWidget>(form, "HistoryTab"))
            tabs->setCurrentWidget(Child<QWidget>(form, "HistoryTab"));
        else
            QTest::mouseClick(Child<QPushButton>(form, "QueryBtn"), Qt::LeftButton);
        EXPECT_TRUE(form.HistoryPending()); // the question is out; the window goes on
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form.HistoryPending(); }, WaitMs));
    }

    TempIniFile Ini;
    QString Target;
    QDateTime Start;
    LineFixture Line, Other;
};

TEST_F(TestFormStatsTest, FiguresAreTheDatabasesAndTheValuesWritten)
{
    auto form = Form();
    Query(*form, "b1");
    // What TResultsStats gives for the same filter, asked here.
    TResultsDb db(Target);
    QString why;
    ASSERT_TRUE(db.Open(&why));
    TResultsStats::Filter filter;
    filter.Bench = "b1";
    const auto figures = TResultsStats::Compute(db, filter, &why);
    ASSERT_TRUE(figures) << why.toStdString();
    ASSERT_EQ(figures->Runs, Line.Runs);
    ASSERT_EQ(figures->Units, 24);

    const QString summary = Child<QLabel>(*form, "StatsSummary")->text();
    EXPECT_TRUE(summary.contains(QString::number(Line.Runs))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("%1/24").arg(Line.PassedLatest))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("%1/24").arg(Line.PassedFirst))) << summary.toStdString();
    auto* table = Child<QTableWidget>(*form, "QuantityTable");
    ASSERT_EQ(table->rowCount(), int(figures->Quantities.size()));
    ASSERT_EQ(table->rowCount(), 2);
    const std::vector<double>* written[] = {&Line.Times, &Line.Positions};
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        const TResultsStats::Quantity& q = figures->Quantities[size_t(row)];
        const auto num = [](double v) { return QString::number(v, 'g', 6); };
        EXPECT_EQ(table->item(row, 0)->text(), q.Step);
        EXPECT_EQ(table->item(row, 3)->text(), QString::number(written[row]->size()));
        EXPECT_EQ(table->item(row, 4)->text(), num(LineFixture::Mean(*written[row])));
        EXPECT_EQ(table->item(row, 5)->text(), num(LineFixture::Sigma(*written[row])));
        EXPECT_EQ(table->item(row, 11)->text(), num(*q.Cpk));
        EXPECT_EQ(table->item(row, 12)->text(), QString::number(q.Outside));
    }
    auto* failing = Child<QTableWidget>(*form, "FailingTable");
    ASSERT_EQ(failing->rowCount(), int(figures->Failing.size()));
    ASSERT_GE(failing->rowCount(), 1);
    EXPECT_EQ(failing->item(0, 1)->text(), "read position");
    EXPECT_EQ(failing->item(0, 0)->text(), QString::number(Line.FailedPosition));

    // All benches: the other bench's runs count too.
    Query(*form, "");
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(1, 3)->text(), QString::number(Line.Runs + Other.Runs));
}

TEST_F(TestFormStatsTest, SelectedRowDrawsItsHistogramAndRunChart)
{
    auto form = Form();
    Query(*form, "b1");
    auto* table = Child<QTableWidget>(*form, "QuantityTable");
    ASSERT_EQ(table->rowCount(), 2);
    table->selectRow(1); // read position: 49.5 .. 50.5 %
    QChart* run = ChartOf(*form, "RunChartView");
    ASSERT_TRUE(QTest::qWaitFor([&] { return SeriesNamed<QLineSeries>(run, "Values") != nullptr; }, WaitMs));
    auto* values = SeriesNamed<QLineSeries>(run, "Values");
    ASSERT_EQ(values->count(), int(Line.Positions.size()));
    for (int i = 0; i < values->count(); ++i)
        EXPECT_DOUBLE_EQ(values->at(i).y(), Line.Positions[size_t(i)]) << i; // in run order
    const auto outside = int(std::count_if(Line.Positions.begin(), Line.Positions.end(),
                                           [](double x) { return x < 49.5 || x > 50.5; }));
    ASSERT_GT(outside, 0);
    EXPECT_EQ(SeriesNamed<QScatterSeries>(run, "Outside")->count(), outside);
    for (const auto& [name, at] : {std::pair{"LSL", 49.5}, std::pair{"USL", 50.5}}) {
        auto* limit = SeriesNamed<QLineSeries>(run, name);
        ASSERT_NE(limit, nullptr) << name;
        EXPECT_DOUBLE_EQ(limit->at(0).y(), at);
        auto* vertical = SeriesNamed<QLineSeries>(ChartOf(*form, "HistogramView"), name);
        ASSERT_NE(vertical, nullptr) << name;
        EXPECT_DOUBLE_EQ(vertical->at(0).x(), at);
    }
    const double mean = LineFixture::Mean(Line.Positions), sigma = LineFixture::Sigma(Line.Positions);
    EXPECT_NEAR(SeriesNamed<QLineSeries>(run, "+3σ")->at(0).y(), mean + 3 * sigma, 1e-9);
    EXPECT_NEAR(SeriesNamed<QLineSeries>(run, "-3σ")->at(0).y(), mean - 3 * sigma, 1e-9);
    // The histogram's bins hold every value.
    auto* bins = SeriesNamed<QAreaSeries>(ChartOf(*form, "HistogramView"), "Bins");
    ASSERT_NE(bins, nullptr);
    double total = 0;
    const QList<QPointF> outline = bins->upperSeries()->points();
    for (qsizetype i = 0; i + 1 < outline.size(); i += 2)
        total += outline[i].y();
    EXPECT_EQ(total, double(Line.Positions.size()));

    // The movement time has only an upper limit.
    table->selectRow(0);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto* v = SeriesNamed<QLineSeries>(run, "Values");
        return v && v->count() > 0 && v->at(0).y() == Line.Times[0];
    }, WaitMs));
    EXPECT_EQ(SeriesNamed<QLineSeries>(run, "LSL"), nullptr);
    EXPECT_NE(SeriesNamed<QLineSeries>(run, "USL"), nullptr);
}

TEST_F(TestFormStatsTest, FilterIsKeptOnlyOnceChanged)
{
    {
        auto form = Form();
        Query(*form, "");
        EXPECT_FALSE(Ini.Get().contains("History")) << Ini.Get().toStdString(); // asked, not changed
        auto* bench = Child<QLineEdit>(*form, "HistBenchEdit");
        bench->setText("b2");
        emit bench->editingFinished();
        const QByteArray kept = Ini.Get();
        EXPECT_TRUE(kept.contains("HistoryBench=b2")) << kept.toStdString();
        EXPECT_FALSE(kept.contains("HistorySince")); // the dates still follow today
    }
    auto again = Form();
    EXPECT_EQ(Child<QLineEdit>(*again, "HistBenchEdit")->text(), "b2");
}

// The same from a PostgreSQL server of the test's own, as a line's shared database.
TEST(TestFormStatsShared, FiguresFromTheSharedServer)
{
    if (PgServer::BinDir().isEmpty())
        GTEST_SKIP() << "the PostgreSQL server (Debian package postgresql) is not installed";
    PgServer server;
    const QString started = server.Start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    QString why;
    ASSERT_TRUE(TResultsDb(server.Url()).Init(&why)) << why.toStdString();
    LineFixture line;
    why = line.Write(server.Url(), 12, QDateTime(QDate::currentDate().addDays(-2), QTime(9, 0)));
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    TempIniFile ini;
    ASSERT_TRUE(ini.Put("[Set]\n"));
    TestFormLink link;
    link.MakeNode = [] { return std::unique_ptr<TPlanNode>(); };
    link.Route = [](ExchangeSink*) {};
    link.ResultsTarget = server.Url();
    link.IniFile = ini.Path();
    TTestForm form(link);
    form.ShowHistory();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.HistoryPending(); }, WaitMs));
    auto* table = form.findChild<QTableWidget*>("QuantityTable");
    ASSERT_EQ(table->rowCount(), 2) << form.findChild<QLabel*>("StatusLabel")->text().toStdString();
    EXPECT_EQ(table->item(1, 3)->text(), QString::number(line.Positions.size()));
    EXPECT_EQ(table->item(1, 4)->text(), QString::number(LineFixture::Mean(line.Positions), 'g', 6));
    EXPECT_EQ(table->item(1, 5)->text(), QString::number(LineFixture::Sigma(line.Positions), 'g', 6));
    table->selectRow(1);
    QChart* run = form.findChild<QChartView*>("RunChartView")->chart();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QAbstractSeries* s : run->series())
            if (s->objectName() == "Values")
                return static_cast<QLineSeries*>(s)->count() == int(line.Positions.size());
        return false;
    }, WaitMs));
}

TEST_F(TestFormStatsTest, KeptDatesAreRecalledAndABadOneLeavesTheDefault)
{
    const QDate usual = QDate::currentDate().addDays(-30);
    const struct {
        const char* Ini;
        QDate Since;
    } cases[] = {
        {"[Test]\nHistorySince=2026-11-02\n", QDate(2026, 11, 2)},
        {"[Test]\nHistorySince=2026-13-40\n", usual},
        {"[Test]\nHistorySince=\n", usual},
        {"[Set]\n", usual},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ini);
        ASSERT_TRUE(Ini.Put(c.Ini));
        auto form = Form();
        EXPECT_EQ(Child<QDateEdit>(*form, "SinceEdit")->date(), c.Since);
    }
    // A date the user steps on is kept; the other still follows today.
    auto form = Form();
    auto* since = Child<QDateEdit>(*form, "SinceEdit");
    since->setFocus();
    since->setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(since, Qt::Key_Down);
    const QByteArray kept = Ini.Get();
    EXPECT_TRUE(kept.contains("HistorySince=" + since->date().toString(Qt::ISODate).toLatin1())) << kept.toStdString();
    EXPECT_FALSE(kept.contains("HistoryUntil"));
}

TEST_F(TestFormStatsTest, HistoryTabInBothLanguages)
{
    QString why;
    ASSERT_TRUE(AppStyle::Apply(*qApp, &why)) << why.toStdString(); // as the program shows it
    for (const QString& language : {QStringLiteral("zh"), QStringLiteral("en")}) {
        SCOPED_TRACE(language.toStdString());
        ASSERT_TRUE(AppLanguage::Install(*qApp, language));
        auto form = Form();
        Query(*form, "b1");
        auto* table = Child<QTableWidget>(*form, "QuantityTable");
        table->selectRow(1);
        QChart* run = ChartOf(*form, "RunChartView");
        ASSERT_TRUE(QTest::qWaitFor([&] { return SeriesNamed<QLineSeries>(run, "Values") != nullptr; }, WaitMs));
        const QString head = table->horizontalHeaderItem(4)->text();
        EXPECT_EQ(head, language == "en" ? QStringLiteral("Mean") : QStringLiteral("均值"));
        if (const QByteArray dir = qgetenv("VELDRIN_SHOT_DIR"); !dir.isEmpty()) {
            QTest::qWait(50);
            form->grab().save(QString::fromLocal8Bit(dir) + "/history-stats-" + language + ".png");
        }
        for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
}

} // namespace
