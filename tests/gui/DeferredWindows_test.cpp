// Windows the first paint does not need are made on first use, with everything that came
// before them, and without writing the settings file.
#include "app/TMainForm.h"
#include "app/TPlotForm.h"
#include "tests/support/FormControls.h"
#include "tests/support/TempIniFile.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(DeferredWindows, ThePlotIsMadeOnFirstUseWithTheSamplesBeforeIt)
{
    TempIniFile ini;
    ASSERT_TRUE(ini.Put("[Set]\nNodeAddr=1\n"));
    const QByteArray before = ini.Get();

    MainFormOptions options;
    options.Simulate = true;
    TMainForm form(ini.Path(), options);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.findChild<TPlotForm*>(), nullptr);

    // Two set-points and a position read while the plot does not exist yet.
    for (const char* pwm : {"12.5", "-3.0"}) {
        Control<QLineEdit>(form, "PWMEdit")->setText(QString::fromLatin1(pwm));
        QTest::keyClick(Control<QLineEdit>(form, "PWMEdit"), Qt::Key_Return);
    }
    Control<QPushButton>(form, "ReadPosBtn")->click();
    ASSERT_FALSE(Control<QLineEdit>(form, "PosLabel")->text().isEmpty());
    EXPECT_EQ(form.findChild<TPlotForm*>(), nullptr);

    Control<QPushButton>(form, "PlotBtn")->click();
    TPlotForm* plot = form.findChild<TPlotForm*>();
    ASSERT_NE(plot, nullptr);
    EXPECT_TRUE(plot->isVisible());
    EXPECT_EQ(form.PlotForm(), plot);
    const TPlotBuffer& data = plot->Buffer();
    EXPECT_EQ(data.Count(TPlotBuffer::Series::Setpoint), 2);
    EXPECT_EQ(data.ValueAt(TPlotBuffer::Series::Setpoint, data.LastMs()), -30);
    ASSERT_EQ(data.Count(TPlotBuffer::Series::Position), 1);
    EXPECT_EQ(data.ValueAt(TPlotBuffer::Series::Position, data.LastMs()),
              int(std::lround(Control<QLineEdit>(form, "PosLabel")->text().toDouble() * 10)));

    // Samples after it go straight to it.
    Control<QLineEdit>(form, "PWMEdit")->setText(QStringLiteral("40.0"));
    QTest::keyClick(Control<QLineEdit>(form, "PWMEdit"), Qt::Key_Return);
    EXPECT_EQ(data.Count(TPlotBuffer::Series::Setpoint), 3);

    // Opening and closing a window is no reason to write the settings.
    plot->close();
    EXPECT_EQ(ini.Get(), before);
}

} // namespace
