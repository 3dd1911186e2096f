// The real main window riding out a node that is killed and started again at the same place:
// a stable link to its pseudo-terminal (RS485, RS485 through the card), the same TCP port of
// a network serial server, or the same virtual CAN bus. The status bar says so, the reports resume and the record marks the gap.
#include "app/StatusLine.h"
#include "app/TMainForm.h"
#include "app/TRecForm.h"
#include "app/TRecordModel.h"
#include "sim/NodeProcess.h"
#include "tests/support/FormControls.h"
#include "tests/support/FreeTcpPort.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct NodeLink {
    const char* Name;
    bool IsCan;
    bool IsCard;
    bool IsTcp = false;
};

const NodeLink Links[] = {
    {"Rs485", false, false},
    {"Rs485Card", false, true},
    {"Can", true, false},
    {"Rs485Tcp", false, false, true},
};

// Counts the set-points sent while the status bar says the link is lost.
class CountingForm : public TMainForm {
public:
    using TMainForm::TMainForm;
    int SentWhileDown = 0;

protected:
    bool SendPwm(int16_t value) override
    {
        SentWhileDown += LinkStateText().contains(QStringLiteral("连接断开")) ? 1 : 0;
        return TMainForm::SendPwm(value);
    }
};

class MainFormReconnect : public ::testing::TestWithParam<NodeLink> {
protected:
    void SetUp() override
    {
        const NodeLink& link = GetParam();
        QByteArray keys = "[Set]\nPortNo=1\nSerialBaud=115200\nCANBaud=500000\nNodeAddr=1\nIsExt=0\n";
        if (link.IsCan) {
            const QString iface = VirtualCanInterface();
            NodeArgs << "--can" << "virtualcan:" + iface;
            keys += "IsCAN=1\nIsCard=0\nCanPlugin=virtualcan\nCanInterface=" + iface.toLatin1() + "\n";
        } else if (link.IsTcp) {
            // The server comes back on the same port.
            const QByteArray port = QByteArray::number(FreeTcpPort());
            NodeArgs << "--tcp" << QString::fromLatin1(port);
            keys += "IsCAN=0\nIsCard=0\nIsTcp=1\nTcpHost=127.0.0.1\nTcpPort=" + port + "\n";
        } else {
            const QString path = Dir.filePath("node");
            NodeArgs << "--pty" << "--link" << path;
            if (link.IsCard)
                NodeArgs << "--card";
            keys += QStringLiteral("IsCAN=0\nIsCard=%1\nPortName=%2\n")
                        .arg(int(link.IsCard))
                        .arg(path)
                        .toLatin1();
        }
        NodeArgs << "--interval" << "50";
        Ini = Dir.filePath(QStringLiteral("VeldrinE.INI"));
        QFile f(Ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(keys);
    }

    void TearDown() override
    {
        Form.reset();
        Stop(Node);
    }

    static void Stop(QProcess& node)
    {
        NodeProcess::Kill(node);
    }

    void OpenWindow()
    {
        Form = std::make_unique<CountingForm>(Ini);
        Rec = Form->GetRecForm();
    }

    // Frames taken so far: with the reports on, nearly all of them reports.
    int ReportRows()
    {
        TRecordModel* model = Rec->Model();
        model->Flush();
        int n = 0;
        for (int row = 0; row < model->rowCount(); ++row)
            n += !model->IsMarker(row)
                 && model->index(row, TRecordModel::DirectionCol).data().toString() == QStringLiteral("接收");
        return n;
    }

    QString LinkText() const { return Form->LinkStateText(); }

    QTemporaryDir Dir;
    QString Ini;
    QStringList NodeArgs;
    QProcess Node;
    std::unique_ptr<CountingForm> Form;
    TRecForm* Rec = nullptr; // the window's
};

TEST_P(MainFormReconnect, ReportsResumeAndTheRecordMarksTheGap)
{
    ASSERT_FALSE(NodeProcess::Start(Node, NodeArgs).isEmpty());
    OpenWindow();
    Control<QPushButton>(*Form, "StartRptBtn")->click();
    ASSERT_TRUE(Control<QPushButton>(*Form, "StopRptBtn")->isEnabled()) << LinkText().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReportRows() >= 3; }, 20000))
        << LinkText().toStdString();
    QLineEdit* version = Control<QLineEdit>(*Form, "SVerLabel");
    Control<QPushButton>(*Form, "ReadSVerBtn")->click();
    ASSERT_EQ(version->text(), QStringLiteral("V2.1"));
    EXPECT_FALSE(Form->IsStale(version));

    ASSERT_TRUE(NodeProcess::Kill(Node));
    ASSERT_TRUE(QTest::qWaitFor([&] { return LinkText().contains(QStringLiteral("连接断开")); }, 20000))
        << LinkText().toStdString();
    // The reason is the port's going away, not an unrelated error number.
    EXPECT_FALSE(LinkText().contains(QStringLiteral("File exists"))) << LinkText().toStdString();
    if (GetParam().IsTcp) {
        EXPECT_TRUE(LinkText().contains(QStringLiteral("服务器关闭了连接"))) << LinkText().toStdString();
    } else if (!GetParam().IsCan) {
        EXPECT_TRUE(LinkText().contains(QStringLiteral("设备已拔出或另一端已关闭")))
            << LinkText().toStdString();
    }
    // What was read before may not hold for the node that comes back: marked until read again.
    EXPECT_TRUE(Form->IsStale(version));
    // An operation now fails at once with the loss as its reason, and nothing is lost.
    Control<QPushButton>(*Form, "ReadSVerBtn")->click();
    EXPECT_TRUE(Form->StatusText().contains(QStringLiteral("连接断开")))
        << Form->StatusText().toStdString();
    EXPECT_TRUE(Control<QPushButton>(*Form, "StopRptBtn")->isEnabled());
    const int before = ReportRows();
    if (GetParam().IsCan) {
        // The bus comes back at once, with no node on it: the link is said to be back, the
        // node is not claimed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return LinkText().contains(QStringLiteral("连接已恢复")); }, 20000))
            << LinkText().toStdString();
        EXPECT_TRUE(LinkText().contains(QStringLiteral("尚未收到节点的帧"))) << LinkText().toStdString();
        Form->ShowLinkHealth();
        EXPECT_EQ(Form->Status->LinkHealth(), StatusLine::Health::Silent);
    } else {
        Form->ShowLinkHealth();
        EXPECT_EQ(Form->Status->LinkHealth(), StatusLine::Health::Lost);
    }

    QProcess again;
    ASSERT_FALSE(NodeProcess::Start(again, NodeArgs).isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return LinkText().contains(QStringLiteral("已重新连接")); }, 20000))
        << LinkText().toStdString();
    // The failure the loss caused is no longer true once the node is back.
    EXPECT_FALSE(Form->Status->ShowsFailure()) << Form->StatusText().toStdString();
    Form->ShowLinkHealth();
    EXPECT_EQ(Form->Status->LinkHealth(), StatusLine::Health::Hearing);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ReportRows() >= before + 3; }, 20000))
        << LinkText().toStdString();
    // The reports show the position in force again; the version is read anew.
    EXPECT_FALSE(Form->IsStale(Control<QLineEdit>(*Form, "PosLabel")));
    Control<QPushButton>(*Form, "ReadSVerBtn")->click();
    EXPECT_EQ(version->text(), QStringLiteral("V2.1"));
    EXPECT_FALSE(Form->IsStale(version));

    TRecordModel* model = Rec->Model();
    QStringList notes;
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->IsMarker(row))
            notes << model->index(row, TRecordModel::DataCol).data().toString();
    ASSERT_GE(notes.size(), 2) << notes.join('\n').toStdString();
    EXPECT_TRUE(notes.first().startsWith(QStringLiteral("连接断开"))) << notes.join('\n').toStdString();
    EXPECT_TRUE(notes.last().startsWith(QStringLiteral("已重新连接"))) << notes.join('\n').toStdString();
    // The link's return and the node's are each noted.
    EXPECT_TRUE(notes.join('\n').contains(QStringLiteral("连接已恢复"))) << notes.join('\n').toStdString();
    // The link's return and the node's are each noted.
    EXPECT_TRUE(notes.join('\n').contains(QStringLiteral("连接已恢复"))) << notes.join('\n').toStdString();
    Control<QPushButton>(*Form, "StopRptBtn")->click();
    Stop(again);
}

// While the link is down no set-point can reach the node: the cycle waits, says so, counts
// nothing, and goes on once the link is back.
TEST_P(MainFormReconnect, TheCyclePausesWhileTheLinkIsLost)
{
    ASSERT_FALSE(NodeProcess::Start(Node, NodeArgs).isEmpty());
    OpenWindow();
    Control<QLineEdit>(*Form, "PWM1Edit")->setText(QStringLiteral("10.0"));
    Control<QLineEdit>(*Form, "PWM2Edit")->setText(QStringLiteral("20.0"));
    Control<QLineEdit>(*Form, "IntervEdit")->setText(QStringLiteral("50"));
    Control<QLineEdit>(*Form, "TimersEdit")->setText(QStringLiteral("0"));
    Control<QPushButton>(*Form, "StartTimerBtn")->click();
    ASSERT_TRUE(Form->RptTimer->isActive());
    auto count = [&] { return Control<QLabel>(*Form, "Label22")->text().toInt(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return count() >= 2; }, 20000)) << Form->StatusText().toStdString();

    ASSERT_TRUE(NodeProcess::Kill(Node));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->StatusText().contains(QStringLiteral("循环测试已暂停")); }, 20000))
        << Form->StatusText().toStdString();
    const int paused = count();
    // Ticks keep falling due all along: none of them counts, and none sends while the link is
    // down. (A virtual CAN bus whose hub went with the node comes back at once, without it.)
    QTest::qWait(1000);
    EXPECT_EQ(count(), paused) << LinkText().toStdString();
    EXPECT_EQ(Form->SentWhileDown, 0);
    EXPECT_TRUE(Control<QPushButton>(*Form, "StopTimerBtn")->isEnabled());
    if (LinkText().contains(QStringLiteral("连接断开"))) {
        EXPECT_TRUE(Form->StatusText().contains(QStringLiteral("循环测试已暂停")))
            << Form->StatusText().toStdString();
    }

    QProcess again;
    ASSERT_FALSE(NodeProcess::Start(again, NodeArgs).isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return count() >= paused + 2; }, 30000)) << Form->StatusText().toStdString();
    EXPECT_FALSE(Form->StatusText().contains(QStringLiteral("循环测试已暂停"))) << Form->StatusText().toStdString();
    Control<QPushButton>(*Form, "StopTimerBtn")->click();
    Stop(again);
}

TEST_P(MainFormReconnect, F5ReopensTheLinkAtOnce)
{
    ASSERT_FALSE(NodeProcess::Start(Node, NodeArgs).isEmpty());
    OpenWindow();
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    ASSERT_TRUE(NodeProcess::Kill(Node));
    ASSERT_TRUE(QTest::qWaitFor([&] { return LinkText().contains(QStringLiteral("连接断开")); }, 20000));
    ASSERT_FALSE(NodeProcess::Start(Node, NodeArgs).isEmpty());
    // Opened in the key's handler, without waiting for the next retry (which may have come
    // first; the link is then opened once more).
    QTest::keyClick(Form.get(), Qt::Key_F5);
    EXPECT_FALSE(LinkText().contains(QStringLiteral("连接断开"))) << LinkText().toStdString();
    EXPECT_FALSE(LinkText().contains(QStringLiteral("未打开"))) << LinkText().toStdString();
}

// A network serial server that refuses the connection: the status bar names the server and
// the reason, and the link is not claimed open.
TEST(MainFormNetworkServer, ARefusedConnectionIsSaidInTheStatusBar)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("VeldrinE.INI"));
    const int port = FreeTcpPort();
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[Set]\nIsCAN=0\nIsCard=0\nSerialBaud=115200\nNodeAddr=1\nIsTcp=1\n"
                           "TcpHost=127.0.0.1\nTcpPort=%1\n")
                .arg(port)
                .toLatin1());
    f.close();
    TMainForm form(ini);
    // The link may be opened after the first paint.
    const bool said = QTest::qWaitFor([&] { return form.LinkStateText().contains(QStringLiteral("未打开")); }, 20000);
    const QString text = form.LinkStateText();
    EXPECT_TRUE(said) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("127.0.0.1:%1").arg(port))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("未打开"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Connection refused"))) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Links, MainFormReconnect, testing::ValuesIn(Links),
                         [](const testing::TestParamInfo<NodeLink>& i) {
                             return std::string(i.param.Name);
                         });

} // namespace
