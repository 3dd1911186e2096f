#include "app/TPlotForm.h"
#include "tests/support/FormControls.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <utility>

namespace {

struct Range {
    double Min, Max;
};
Range Of(const QValueAxis* a)
{
    return {a->min(), a->max()};
}

// Exports as 导出数据… does and waits for the end; false with the reason when it failed.
bool ExportCsv(TPlotForm& form, const QString& file, QString* error)
{
    // Shared: the end may come after a wait that gave up.
    auto end = std::make_shared<std::optional<std::pair<bool, QString>>>();
    form.ExportCsv(file, [end](bool ok, const QString& why) { *end = {ok, why}; });
    // Written on another thread: the call returns before its end is handed back, and the
    // button stays off meanwhile.
    EXPECT_FALSE(end->has_value());
    EXPECT_FALSE(Controls(form).ExportBtn->isEnabled());
    if (!QTest::qWaitFor([&] { return end->has_value(); }, 60000))
        return false;
    EXPECT_TRUE(Controls(form).ExportBtn->isEnabled());
    *error = (*end)->second;
    return (*end)->first;
}

class PlotFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 20 s of a cycle test: positions every 10 ms, a set-point step every 5 s.
        for (qint64 t = 0; t <= 20000; t += 10) {
            if (t % 5000 == 0)
                form.AddSetpoint(t, (t / 5000) % 2 ? -500 : 500);
            form.AddPosition(t, int(t % 2000) / 2 - 500);
        }
        form.resize(700, 450);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.Redraw();
    }
    QPoint Centre() const { return Controls(form).ChartView->viewport()->rect().center(); }
    TPlotForm form;
};

} // namespace

TEST_F(PlotFiles, SavesPngAndExportsPoints)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("plot.png"));
    QString error;
    ASSERT_TRUE(form.SavePng(png, &error)) << error.toStdString();
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), Controls(form).ChartView->size() * form.devicePixelRatio());
    // The dark style: the plot's background is dark, not white.
    EXPECT_LT(image.pixelColor(image.rect().center()).lightness(), 100);

    const QString csv = dir.filePath(QStringLiteral("plot.csv"));
    ASSERT_TRUE(ExportCsv(form, csv, &error)) << error.toStdString();
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    EXPECT_EQ(lines[0], QByteArray("time_s,setpoint_pct,position_pct"));
    EXPECT_EQ(lines[1], QByteArray("0.000,50.0,-50.0"));
    EXPECT_EQ(lines.size(), 2001 + 2); // header, one line per position, the final end of line

    // A file that cannot be written is refused with a reason.
    for (bool asPng : {true, false}) {
        const QString bad = dir.filePath(QStringLiteral("no/such/dir/x"));
        error.clear();
        EXPECT_FALSE(asPng ? form.SavePng(bad, &error) : ExportCsv(form, bad, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

// The wheel and the rubber band zoom, dragging with Ctrl and the arrow keys pan, new samples
// leave the user's axes alone, Home brings the running view back.
TEST_F(PlotFiles, ZoomPanAndReset)
{
    const Range time0 = Of(form.TimeAxis), value0 = Of(form.ValueAxis);
    QWidget* view = Controls(form).ChartView->viewport();

    QWheelEvent wheel(Centre(), view->mapToGlobal(Centre()), {}, QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    const Range time1 = Of(form.TimeAxis), value1 = Of(form.ValueAxis);
    EXPECT_TRUE(form.IsZoomed());
    EXPECT_NEAR(time1.Max - time1.Min, (time0.Max - time0.Min) * 0.8, 0.05);
    EXPECT_NEAR(value1.Max - value1.Min, (value0.Max - value0.Min) * 0.8, 0.5);

    form.AddPosition(30000, 0);
    form.Redraw();
    EXPECT_DOUBLE_EQ(Of(form.TimeAxis).Min, time1.Min);

    const QPoint from = Centre() - QPoint(100, 60);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, from + QPoint(50, 40));
    QTest::mouseMove(view, Centre());
    QTest::mouseRelease(view, Qt::LeftButton, {}, Centre());
    const Range time2 = Of(form.TimeAxis);
    EXPECT_LT(time2.Max - time2.Min, (time1.Max - time1.Min) * 0.5);

    QTest::mousePress(view, Qt::LeftButton, Qt::ControlModifier, Centre());
    QTest::mouseMove(view, Centre() + QPoint(80, 0));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::ControlModifier, Centre() + QPoint(80, 0));
    const Range time3 = Of(form.TimeAxis);
    EXPECT_LT(time3.Min, time2.Min); // dragged right: earlier times come into view
    EXPECT_NEAR(time3.Max - time3.Min, time2.Max - time2.Min, 1e-6);

    QTest::keyClick(&form, Qt::Key_Right);
    EXPECT_GT(Of(form.TimeAxis).Min, time3.Min);

    QTest::keyClick(&form, Qt::Key_Home);
    EXPECT_FALSE(form.IsZoomed());
    EXPECT_DOUBLE_EQ(Of(form.ValueAxis).Min, -100);
    EXPECT_DOUBLE_EQ(Of(form.ValueAxis).Max, 100);
    EXPECT_DOUBLE_EQ(Of(form.TimeAxis).Max, 30.0);
}

TEST_F(PlotFiles, CursorReadsTimeAndValues)
{
    QTest::mouseMove(Controls(form).ChartView->viewport(), Centre());
    QTRY_VERIFY_WITH_TIMEOUT(!Controls(form).CursorLabel->text().isEmpty(), 10000);
    const QString text = Controls(form).CursorLabel->text();
    EXPECT_TRUE(text.contains(QStringLiteral("时间"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("位置"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("设定值"))) << text.toStdString();
}

TEST(PlotWindow, OpensInsideTheScreen)
{
    TPlotForm form;
    const QRect free = QApplication::primaryScreen()->availableGeometry();
    form.resize(free.width() + 400, free.height() + 300);
    form.move(free.right() - 50, free.bottom() - 50);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_TRUE(free.contains(form.frameGeometry()))
        << form.frameGeometry().x() << "," << form.frameGeometry().y() << " "
        << form.frameGeometry().width() << "x" << form.frameGeometry().height();
}
