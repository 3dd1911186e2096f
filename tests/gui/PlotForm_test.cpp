#include "app/TPlotForm.h"
#include "tests/support/FormControls.h"

#include <QChart>
#include <QChartView>
#include <QImage>
#include <QCheckBox>
#include <QComboBox>
#include <QLineSeries>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QValueAxis>
#include <gtest/gtest.h>

namespace {

// A cycle test as it reaches the window: a report every ms, a set-point every 500 ms.
void FeedCycle(TPlotForm& f, qint64 fromMs, qint64 toMs)
{
    for (qint64 t = fromMs; t < toMs; ++t) {
        if (t % 500 == 0)
            f.AddSetpoint(t, (t / 500) % 2 ? -600 : 600);
        f.AddPosition(t, int(t % 1000) - 500);
    }
}

// Waits for the redraw timer to show data ending at `lastSeconds`.
bool WaitForEnd(const TPlotForm& f, double lastSeconds)
{
    return QTest::qWaitFor([&] {
        return f.PosSeries->count() > 0 && qFuzzyCompare(f.PosSeries->at(f.PosSeries->count() - 1).x(), lastSeconds);
    }, 10000);
}

class PlotForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.resize(900, 520);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    TPlotForm form;
};

} // namespace

TEST_F(PlotForm, BurstIsDrawnDecimatedWithinTheTimeWindow)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("位置曲线"));
    EXPECT_FALSE(form.isModal());
    EXPECT_EQ(form.PosSeries->name(), QStringLiteral("位置"));
    EXPECT_EQ(form.SetSeries->name(), QStringLiteral("设定值"));

    FeedCycle(form, 0, 60000);
    ASSERT_TRUE(WaitForEnd(form, 59.999)); // drawn by the timer, not by the appends
    const int width = int(form.Chart->plotArea().width());
    ASSERT_GT(width, 100);

    struct Case {
        QString window;
        double from;
    };
    const Case cases[] = {{"10 s", 49.999}, {"60 s", 0.0}, {"全部", 0.0}, {"30 s", 29.999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window.toStdString());
        Controls(form).WindowSel->setCurrentText(c.window);
        ASSERT_EQ(Controls(form).WindowSel->currentText(), c.window);
        const auto pos = form.PosSeries->points();
        EXPECT_LE(pos.size(), 2 * width);
        ASSERT_FALSE(pos.isEmpty());
        EXPECT_GE(pos.front().x(), c.from);
        EXPECT_DOUBLE_EQ(pos.back().x(), 59.999);
        EXPECT_NEAR(form.TimeAxis->min(), c.from, 0.001);
        EXPECT_NEAR(form.TimeAxis->max(), 59.999, 0.001);
        // Each sawtooth tooth reaches both ends however far the view is decimated.
        const auto [lo, hi] = std::minmax_element(pos.begin(), pos.end(),
                                                  [](QPointF a, QPointF b) { return a.y() < b.y(); });
        EXPECT_DOUBLE_EQ(lo->y(), -50.0);
        EXPECT_DOUBLE_EQ(hi->y(), 49.9);

        // The set-point is a step line held to the newest report.
        const auto set = form.SetSeries->points();
        ASSERT_GE(set.size(), 2);
        EXPECT_DOUBLE_EQ(set.back().x(), 59.999);
        EXPECT_DOUBLE_EQ(set.back().y(), -60.0); // sent at 59.5 s
        for (qsizetype k = 1; k < set.size(); ++k)
            ASSERT_TRUE(set[k].x() == set[k - 1].x() || set[k].y() == set[k - 1].y()) << k;
    }
}

// One-sample peaks in a minute of a flat line reach the screen, each at its own place, however
// far the minute is reduced to the plot's columns.
TEST_F(PlotForm, OneSamplePeaksAreDrawn)
{
    struct Peak {
        qint64 Ms;
        int Tenths;
    };
    const Peak peaks[] = {{12345, 900}, {31234, -900}, {47000, 550}};
    for (qint64 t = 0; t < 60000; ++t) {
        int v = 0;
        for (const Peak& p : peaks)
            if (p.Ms == t)
                v = p.Tenths;
        form.AddPosition(t, v);
    }
    Controls(form).WindowSel->setCurrentText(QStringLiteral("60 s"));
    form.Redraw();
    QTest::qWait(100); // the chart lays its axes out from the event loop
    ASSERT_LT(form.PosSeries->count(), 60000); // reduced to the columns
    const QImage image = Controls(form).ChartView->grab().toImage();
    const QColor line("#f06a8a");
    auto drawnNear = [&](QPointF value, int reach) {
        const QPointF at = Controls(form).ChartView->mapFromScene(
            form.Chart->mapToScene(form.Chart->mapToPosition(value)));
        for (int dx = -reach; dx <= reach; ++dx)
            for (int dy = -reach; dy <= reach; ++dy)
                if (image.pixelColor(int(at.x()) + dx, int(at.y()) + dy) == line)
                    return true;
        return false;
    };
    for (const Peak& p : peaks) {
        SCOPED_TRACE(p.Ms);
        EXPECT_TRUE(drawnNear(QPointF(p.Ms / 1000.0, p.Tenths / 10.0), 2));
        // Half way up to the tip the line is there too: the peak is drawn whole.
        EXPECT_TRUE(drawnNear(QPointF(p.Ms / 1000.0, p.Tenths / 20.0), 2));
    }
    // Nothing where no sample was.
    EXPECT_FALSE(drawnNear(QPointF(20.0, 60.0), 3));
    EXPECT_TRUE(drawnNear(QPointF(20.0, 0.0), 2));
}

TEST_F(PlotForm, PauseFreezesTheViewWhileSamplesAreStillKept)
{
    FeedCycle(form, 0, 5000);
    ASSERT_TRUE(WaitForEnd(form, 4.999));

    Controls(form).PauseCheck->click();
    FeedCycle(form, 5000, 8000);
    QTest::qWait(200); // several timer periods
    form.Redraw();     // also a forced redraw keeps the frozen end
    EXPECT_DOUBLE_EQ(form.PosSeries->points().back().x(), 4.999);
    EXPECT_EQ(form.Buffer().LastMs(), 7999);

    Controls(form).WindowSel->setCurrentText(
        QStringLiteral("全部")); // the window changes, the end stays
    EXPECT_DOUBLE_EQ(form.PosSeries->points().back().x(), 4.999);

    Controls(form).PauseCheck->click();
    EXPECT_TRUE(WaitForEnd(form, 7.999));
}

TEST_F(PlotForm, ClearForgetsEverySample)
{
    FeedCycle(form, 0, 3000);
    ASSERT_TRUE(WaitForEnd(form, 2.999));
    Controls(form).ClearBtn->click();
    EXPECT_TRUE(form.Buffer().IsEmpty());
    EXPECT_EQ(form.PosSeries->count(), 0);
    EXPECT_EQ(form.SetSeries->count(), 0);

    // A new run after the clear draws from its own start.
    FeedCycle(form, 10000, 11000);
    ASSERT_TRUE(WaitForEnd(form, 10.999));
    EXPECT_DOUBLE_EQ(form.PosSeries->points().front().x(), 10.0);
}

TEST_F(PlotForm, RedrawsOnlyWhileVisible)
{
    EXPECT_TRUE(form.RedrawTimer->isActive());
    form.hide();
    EXPECT_FALSE(form.RedrawTimer->isActive());
    FeedCycle(form, 0, 2000); // still collected while hidden
    EXPECT_EQ(form.PosSeries->count(), 0);
    form.show();
    EXPECT_TRUE(form.RedrawTimer->isActive());
    EXPECT_DOUBLE_EQ(form.PosSeries->points().back().x(), 1.999); // drawn at once on show
}
