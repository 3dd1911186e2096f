// A virtualcan bus whose server (another process) goes away is noticed by the idle link.
#include "link/TCanLink.h"
#include "link/TSerialMod.h"
#include "settings/CommSettings.h"
#include "sim/NodeProcess.h"
#include "tests/support/FreeTcpPort.h"

#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(CanLinkLoss, ServerThatGoesAwayIsNoticedWhileIdle)
{
    // A port of this run's own, so parallel runs do not share a bus.
    const QString bus = VirtualCanInterface();
    QProcess node;
    ASSERT_FALSE(NodeProcess::Start(node, {"--can", "virtualcan:" + bus}, 30000).isEmpty());

    CommSettings settings;
    settings.IsCAN = true;
    settings.CanPlugin = QStringLiteral("virtualcan");
    settings.CanInterface = bus;
    TSerialMod serial(settings);
    TCanLink link(settings, serial);
    ASSERT_TRUE(link.OpenCanDevice(5));
    EXPECT_FALSE(link.IsLost());

    QSignalSpy lost(&link, &TCanLink::LinkLost);
    node.terminate();
    ASSERT_TRUE(node.waitForFinished(10000));
    EXPECT_TRUE(lost.count() > 0 || lost.wait(10000));
    EXPECT_EQ(lost.count(), 1);
    EXPECT_TRUE(link.IsLost());
    EXPECT_TRUE(link.Loss().value_or(QString()).contains(QStringLiteral("can0")))
        << link.Loss().value_or(QString()).toStdString();
    link.CloseCanDevice();
}
