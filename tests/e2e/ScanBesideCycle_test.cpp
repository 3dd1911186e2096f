// A cycle test runs in the main window while the settings dialog scans: the scan opens a link of
// its own, and nothing but the cycle's own set-points, on the cycle's own link to its own node,
// goes out. A scan of the line in force holds it: the cycle waits and says so, then goes on.
#include "app/TMainForm.h"
#include "app/TScanDlg.h"
#include "node/NodeCatalogue.h"
#include "node/TNodeSession.h"
#include "settings/TCommSetDlg.h"
#include "sim/NodeProcess.h"
#include "tests/support/DialogScan.h"
#include "tests/support/FormControls.h"
#include "tests/support/FreeTcpPort.h"
#include "tests/support/NodeWindowRig.h"
#include "tests/support/TempIniFile.h"

#include <QApplication>
#include <QCanBus>
#include <QCanBusDevice>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Counts the set-points the window sends, and those sent while a scan dialog is open.
class CountingForm : public TMainForm {
public:
    using TMainForm::TMainForm;
    int Sent = 0;
    int SentDuringScan = 0;

protected:
    bool SendPwm(int16_t value) override
    {
        ++Sent;
        SentDuringScan += qobject_cast<TScanDlg*>(QApplication::activeModalWidget()) ? 1 : 0;
        return TMainForm::SendPwm(value);
    }
};

void StartCycle(TMainForm& form, const char* intervalMs)
{
    Control<QLineEdit>(form, "PWM1Edit")->setText(QStringLiteral("10"));
    Control<QLineEdit>(form, "PWM2Edit")->setText(QStringLiteral("-10"));
    Control<QLineEdit>(form, "IntervEdit")->setText(QString::fromLatin1(intervalMs));
    Control<QLineEdit>(form, "TimersEdit")->setText(QStringLiteral("0"));
    Control<QPushButton>(form, "StartTimerBtn")->click();
}

// In force: RS485 to node 01 on a pseudo-terminal. The dialog: CAN to node 05 on a bus of its
// own. A recorder on that bus sees every frame that reaches it.
TEST(ScanBesideCycle, TheCycleSendsOnlyOnItsOwnLinkWhileAnotherIsScanned)
{
    NodeWindowRig rig;
    const QByteArray keys = rig.StartNodeOn({"Rs485", false, false}, {"--node", "01"});
    ASSERT_FALSE(keys.isEmpty()) << rig.NodeErrors();
    const QString iface = VirtualCanInterface();
    QProcess canNode;
    ASSERT_EQ(NodeProcess::Start(canNode, {"--can", "virtualcan:" + iface, "--node", "05"}),
              "virtualcan:" + iface)
        << canNode.readAllStandardError().toStdString();
    QString error;
    std::unique_ptr<QCanBusDevice> bus(QCanBus::instance()->createDevice("virtualcan", iface, &error));
    ASSERT_TRUE(bus) << error.toStdString();
    ASSERT_TRUE(bus->connectDevice());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bus->state() == QCanBusDevice::ConnectedState; }, 10000));
    std::vector<QCanBusFrame> seen;
    QObject::connect(bus.get(), &QCanBusDevice::framesReceived, bus.get(), [&] {
        for (const QCanBusFrame& f : bus->readAllFrames())
            seen.push_back(f);
    });

    const QString ini = rig.Dir.filePath(QStringLiteral("VeldrinE.INI"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Set]\nPortNo=1\nSerialBaud=115200\nCANBaud=500000\nNodeAddr=1\nIsExt=0\n" + keys);
    f.close();
    CountingForm form(ini);
    StartCycle(form, "20");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Sent >= 3; }, 10000));
    const QString linkInForce = form.LinkStateText();

    TCommSetDlg* settings = form.GetCommSetDlg();
    settings->show();
    Controls(*settings).CANCheck->click();
    Controls(*settings).CardCheck->setChecked(false);
    Controls(*settings).CanDeviceSel->setEditText("virtualcan:" + iface);
    Controls(*settings).CommNodeEdit->setText(QStringLiteral("05"));
    int sentBefore = 0;
    const QStringList found = ScanFromDialog(*settings, [&] { sentBefore = form.Sent; });
    const int sentAfter = form.Sent;
    settings->hide();

    EXPECT_EQ(found, QStringList({"05"}));
    // The cycle went on through the scan, on its own line, which nobody else needed.
    EXPECT_GT(form.SentDuringScan, 0);
    EXPECT_GT(sentAfter, sentBefore);
    EXPECT_EQ(form.LinkStateText(), linkInForce);
    EXPECT_TRUE(form.Session().Settings().NodeAddr == 1 && !form.Session().Settings().IsCAN);
    // The bus saw the scan's requests and answers, and not one set-point.
    QCoreApplication::processEvents();
    ASSERT_FALSE(seen.empty());
    const CanRequest setPoint = NodeCatalogue::SetPwmRequest(0);
    int setPoints = 0;
    for (const QCanBusFrame& frame : seen) {
        const QByteArray p = frame.payload();
        setPoints += p.size() >= 4 && uint8_t(p[0]) == setPoint[0] && uint8_t(p[1]) == setPoint[1]
                     && uint8_t(p[2]) == setPoint[2] && uint8_t(p[3]) == setPoint[3];
    }
    EXPECT_EQ(setPoints, 0);

    Control<QPushButton>(form, "StopTimerBtn")->click();
    bus->disconnectDevice();
    NodeProcess::Kill(canNode);
}

// The dialog scans the very line in force (the simulated node's): the link in force gives it
// up for the scan, the cycle waits and says why, and goes on once the dialog is gone.
TEST(ScanBesideCycle, AScanOfTheLineInForceHoldsTheCycle)
{
    TempIniFile ini;
    ASSERT_TRUE(ini.Put("[Set]\nPortNo=1\nSerialBaud=115200\nCANBaud=500000\nNodeAddr=1\nIsExt=0\nIsCAN=0\nIsCard=0\n"));
    MainFormOptions options;
    options.Simulate = true;
    CountingForm form(ini.Path(), options);
    StartCycle(form, "20");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Sent >= 3; }, 10000));

    TCommSetDlg* settings = form.GetCommSetDlg();
    settings->show();
    QString linkDuring;
    QString statusDuring;
    const QStringList found = ScanFromDialog(*settings, [&] {
        linkDuring = form.LinkStateText();
        // Ticks fall due while the scan runs.
        QTest::qWait(100);
        statusDuring = form.StatusText();
    });
    settings->hide();

    EXPECT_EQ(found, QStringList({"01"}));
    EXPECT_EQ(form.SentDuringScan, 0);
    EXPECT_TRUE(linkDuring.contains(QStringLiteral("连接暂停"))) << linkDuring.toStdString();
    EXPECT_TRUE(statusDuring.contains(QStringLiteral("循环测试已暂停"))) << statusDuring.toStdString();
    EXPECT_FALSE(form.Session().IsHeld());
    const int after = form.Sent;
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.Sent >= after + 3; }, 10000));
    EXPECT_FALSE(form.LinkStateText().contains(QStringLiteral("连接暂停")));
    Control<QPushButton>(form, "StopTimerBtn")->click();
}

// Settings confirmed for another node while the cycle runs: the cycle ends and says so, and
// nothing goes to the new node.
TEST(ScanBesideCycle, ALinkOpenedForAnotherNodeEndsTheCycle)
{
    TempIniFile ini;
    ASSERT_TRUE(ini.Put("[Set]\nPortNo=1\nSerialBaud=115200\nCANBaud=500000\nNodeAddr=1\nIsExt=0\nIsCAN=0\nIsCard=0\n"));
    MainFormOptions options;
    options.Simulate = true;
    CountingForm form(ini.Path(), options);
    StartCycle(form, "20");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Sent >= 3; }, 10000));
    form.Settings().NodeAddr = 5;
    form.ReconnectNow(); // as confirming the settings dialog does
    const int sent = form.Sent;
    ASSERT_TRUE(QTest::qWaitFor([&] { return Control<QPushButton>(form, "StartTimerBtn")->isEnabled(); }, 10000));
    EXPECT_EQ(form.Sent, sent);
    EXPECT_TRUE(form.StatusText().contains(QStringLiteral("循环测试已停止"))) << form.StatusText().toStdString();
}

} // namespace
