// The scan dialog over the in-process simulated node: the scan runs from the event loop, and
// the stop button or closing the dialog ends it.
#include "app/AppLanguage.h"
#include "app/TScanDlg.h"
#include "node/TNodeSession.h"

#include "tests/support/LinkKinds.h"
#include "tests/support/SimLinkRig.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTranslator>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class ScanDlgTest : public testing::TestWithParam<LinkKind> {
protected:
    ScanDlgTest() : Rig(GetParam().IsCan, GetParam().IsCard, 0x7F), InForce(CommSettings{})
    {
        // The scan opens a link of its own to the same simulated node.
        InForce.UseSimulatedNode(Rig.Node);
    }

    template <class T>
    static T* Find(QWidget& w, const char* name)
    {
        T* child = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    SimLinkRig Rig;
    TNodeSession InForce;
};

TEST_P(ScanDlgTest, StopEndsTheScanAndAnotherFindsTheNode)
{
    TScanDlg dlg(Rig.S, InForce, 0);
    dlg.show();
    auto* bar = Find<QProgressBar>(dlg, "ScanBar");
    auto* stop = Find<QPushButton>(dlg, "StopBtn");
    auto* start = Find<QPushButton>(dlg, "StartBtn");
    auto* nodes = Find<QTreeWidget>(dlg, "NodeList");
    QSignalSpy ended(&dlg, &TScanDlg::ScanEnded);
    QObject::connect(bar, &QProgressBar::valueChanged, stop, [&](int v) {
        if (v >= 10 && stop->isEnabled())
            stop->click();
    });
    start->click();
    // The click returns with the scan under way: the buttons say so.
    EXPECT_TRUE(dlg.Running());
    EXPECT_FALSE(start->isEnabled());
    EXPECT_TRUE(stop->isEnabled());
    ASSERT_TRUE(ended.wait(60000));
    EXPECT_EQ(nodes->topLevelItemCount(), 0);
    EXPECT_TRUE(Find<QLabel>(dlg, "ResultLabel")->text().startsWith(QStringLiteral("已停止")));
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(stop->isEnabled());

    QObject::disconnect(bar, nullptr, stop, nullptr);
    start->click();
    ASSERT_TRUE(ended.wait(60000));
    ASSERT_EQ(nodes->topLevelItemCount(), 1);
    EXPECT_EQ(Find<QLabel>(dlg, "ResultLabel")->text(), QStringLiteral("找到 1 个节点"));
    EXPECT_EQ(nodes->topLevelItem(0)->text(0), QStringLiteral("7F"));
    EXPECT_EQ(nodes->topLevelItem(0)->text(2), QStringLiteral("V2.1"));
    Find<QPushButton>(dlg, "UseBtn")->click();
    ASSERT_TRUE(dlg.Picked());
    EXPECT_EQ(dlg.Picked()->Node, 0x7F);
}

// English counts its nodes: one node.
TEST(ScanDlgEnglish, OneNodeIsOneNode)
{
    ASSERT_TRUE(AppLanguage::Install(*qApp, QStringLiteral("en")));
    SimLinkRig rig(false, false, 0x7F);
    TNodeSession inForce(CommSettings{});
    inForce.UseSimulatedNode(rig.Node);
    TScanDlg dlg(rig.S, inForce, 0);
    QSignalSpy ended(&dlg, &TScanDlg::ScanEnded);
    dlg.RunScan();
    ASSERT_TRUE(ended.wait(60000));
    EXPECT_EQ(dlg.findChild<QLabel*>("ResultLabel")->text(), QStringLiteral("1 node found"));
    for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}

TEST_P(ScanDlgTest, ClosingWhileItRunsStopsTheScanFirst)
{
    TScanDlg dlg(Rig.S, InForce, 0);
    dlg.show();
    QSignalSpy ended(&dlg, &TScanDlg::ScanEnded);
    QSignalSpy finished(&dlg, &QDialog::finished);
    dlg.RunScan();
    dlg.reject();
    // Still open until the scan has ended, then closed without a pick.
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(ended.size(), 1);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.Picked());
}

INSTANTIATE_TEST_SUITE_P(Links, ScanDlgTest, testing::ValuesIn(AllLinkKinds),
                         LinkKindName<testing::TestParamInfo<LinkKind>>);

} // namespace
