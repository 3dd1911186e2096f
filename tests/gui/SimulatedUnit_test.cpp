// The window's simulated node as a unit under test: the start options that choose its motion
// and its fault, and the window answering from such a unit.
#include "app/StartOptions.h"
#include "app/TMainForm.h"
#include "settings/Convert.h"
#include "sim/SimNode.h"
#include "tests/support/FormControls.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(SimulatedUnitStart, OptionsChooseTheModelAndTheFault)
{
    const QString def = QStringLiteral("/opt/VeldrinE.INI");
    StartOptions o = StartOptions::Parse({"--simulate"}, def);
    EXPECT_FALSE(o.SimModel);
    EXPECT_EQ(o.SimFault, SimMotion::Fault::None);
    o = StartOptions::Parse({"--simulate", "--sim-model", "wn=9,zeta=0.4", "--sim-fault", "slow"}, def);
    ASSERT_TRUE(o.SimModel);
    EXPECT_EQ(o.SimModel->Wn, 9);
    EXPECT_EQ(o.SimModel->Zeta, 0.4);
    EXPECT_EQ(o.SimFault, SimMotion::Fault::Slow);
    const QStringList bad[] = {
        {"--sim-fault", "stuck"}, // without --simulate
        {"--simulate", "--sim-fault", "bent"},
        {"--simulate", "--sim-fault"},
        {"--simulate", "--sim-model", "wn=-1"},
        {"--simulate", "--sim-model"},
    };
    for (const QStringList& args : bad)
        EXPECT_THROW(StartOptions::Parse(args, def), UserError) << args.join(' ').toStdString();
}

TEST(SimulatedUnitStart, WindowTalksToTheFaultyUnit)
{
    QTemporaryDir dir;
    MainFormOptions options;
    options.Simulate = true;
    options.SimFault = SimMotion::Fault::Version;
    TMainForm form(dir.filePath(QStringLiteral("VeldrinE.INI")), options);
    ASSERT_TRUE(form.Simulated());
    EXPECT_GT(form.Simulated()->MotionModel().Wn, 0);
    Control<QPushButton>(form, "ReadSVerBtn")->click();
    EXPECT_EQ(Control<QLineEdit>(form, "SVerLabel")->text(), QStringLiteral("V2.0"));
}

} // namespace
