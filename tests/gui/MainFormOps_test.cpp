// The main window's node operations, clicked through the real window against the in-process
// simulated node on each of the four links.
#include "app/ErrorBox.h"
#include "app/StatusLine.h"
#include "app/TMainForm.h"
#include "app/TPlotForm.h"
#include "app/TRecForm.h"
#include "app/TRecordModel.h"
#include "app/TUpDown.h"
#include "link/NodeFrame.h"
#include "link/TCanLink.h"
#include "link/TSerialMod.h"
#include "node/TNodeSession.h"
#include "node/TPlotBuffer.h"
#include "settings/CommSettings.h"
#include "settings/TCommSetDlg.h"
#include "sim/SimNode.h"
#include "tests/support/FormControls.h"
#include "tests/support/NextModal.h"
#include "app/TParamForm.h"
#include "app/TParamModel.h"
#include "node/NodeCatalogue.h"
#include "node/TParamTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QRadioButton>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFocusEvent>
#include <QWheelEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Generous: the machine may be busy.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    // qWaitFor keeps the event loop running while it polls, so timers fire and frames are handled
    // during the wait. It returns as soon as the condition holds, so a long time-out costs time
    // only in a failing test.
    return QTest::qWaitFor(condition, timeoutMs);
}

// One link variant. The two flags go into the settings file that SetUp writes, and Name becomes
// the suffix of the test name, so it must be unique and made of characters googletest accepts
// there.
struct LinkCase {
    const char* Name;
    bool IsCan;
    bool IsCard;
};

// The order matters: LinkChosenInTheSettingsDialogAnswers picks its links from this array by
// index.
const LinkCase Links[] = {
    {"Rs485", false, false},
    {"Rs485Card", false, true},
    {"Can", true, false},
    {"CanCard", true, true},
};

// Records every set-point the window sends, with the count shown at that moment.
class RecordingForm : public TMainForm {
public:
    using TMainForm::TMainForm;
    // Value is in tenths of a percent, so 12.5 % is 125. Count is the label's text, copied as it
    // was shown.
    struct Sent {
        int Value;
        QString Count;
    };
    std::vector<Sent> Sends;

protected:
    // The entry is made before the call is passed on, so Count is the label as it stood when the
    // send began, and a send that fails is listed too. Passing it on keeps the real path to the
    // node in use.
    bool SendPwm(int16_t value) override
    {
        Sends.push_back({value, Control<QLabel>(*this, "Label22")->text()});
        return TMainForm::SendPwm(value);
    }
};

// Runs each test once per entry of Links, with a fresh settings file, window and simulated node. A
// test clicks the window's own controls and then compares three things: what the window shows,
// what the node holds, and which rows the record took.
class MainFormOps : public ::testing::TestWithParam<LinkCase> {
protected:
    // The settings file has to be complete before the window is built, because the window gets its
    // path in the constructor. The presenter puts error texts into Errors instead of opening a
    // box, so a refusal can be compared as text and does not wait for a user.
    void SetUp() override
    {
        const LinkCase& link = GetParam();
        const QString ini = Dir.filePath(QStringLiteral("VeldrinE.INI"));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Set]\nIsCard=%1\nIsCAN=%2\nIsExt=0\nPortNo=1\nSerialBaud=115200\n"
                               "CANBaud=500000\nNodeAddr=1\n")
                    .arg(int(link.IsCard))
                    .arg(int(link.IsCan))
                    .toLatin1());
        // Closing writes out what QFile still buffers. Without it the window could read an empty
        // or partial file.
        f.close();
        MainFormOptions options;
        options.Simulate = true;
        Form = std::make_unique<RecordingForm>(ini, options);
        Rec = Form->GetRecForm();
        Node = Form->Simulated();
        ErrorBox::SetPresenter([this](QWidget*, const QString& text) { Errors << text; });
    }
    // The presenter captures this fixture, and the askers set in tests capture locals of a test
    // body that has already ended. Both are dropped here, before the members are destroyed: Errors
    // goes before Form, so a message raised while the window closes down must not reach it.
    void TearDown() override
    {
        ErrorBox::SetPresenter({});
        ErrorBox::SetAsker({});
    }

    // Counts sent and received frames together. The flush comes first so that rows the model still
    // holds back are counted.
    int Rows()
    {
        Rec->Model()->Flush();
        return Rec->Model()->rowCount();
    }
    // Column 1 holds the direction as text, and a comparison adds 0 or 1. If the wording in the
    // model changes, this count falls to 0 and the tests that expect nothing sent would pass
    // without proving it.
    int SentRows()
    {
        int sent = 0;
        for (int r = 0; r < Rows(); ++r)
            sent += Rec->Model()->index(r, 1).data().toString() == QStringLiteral("发送");
        return sent;
    }
    // The simulated node's own clock, as SetSetPoint and SetPosition need times on the same scale
    // the node uses.
    int64_t Now() const { return SimNode::NowMs(); }
    // Puts the node at a position and keeps it there.
    void Place(int16_t position)
    {
        // Both values are in tenths of a percent. The set-point goes along with the position,
        // since a different one left in force would move the node away again.
        Node->SetSetPoint(position, Now());
        Node->SetPosition(position, Now());
    }
    QString Status() const { return Form->StatusText(); }
    // The link in force goes to another node (the simulated one stays where it is).
    void Address(uint8_t node)
    {
        // Works on a copy of the session's settings and reopens the link, so the new address is in
        // use from the next request. The window's own settings are not touched. The ASSERT leaves
        // only this helper when it fails; the calling test goes on.
        CommSettings s = Form->Session().Settings();
        s.NodeAddr = node;
        Form->Session().UseSettings(s);
        ASSERT_TRUE(Form->Session().Open(true).Ok);
    }

    // Declared before Form so that it is destroyed after it: the folder with the settings file
    // outlives the window that uses it.
    QTemporaryDir Dir;
    std::unique_ptr<RecordingForm> Form;
    TRecForm* Rec = nullptr; // the window's
    // Taken from the window in SetUp and not deleted here. It is of no use once Form is gone.
    SimNode* Node = nullptr;
    QStringList Errors;
};

TEST_P(MainFormOps, OpensTheLinkAndSaysItIsSimulated)
{
    const QString state = Form->LinkStateText();
    EXPECT_TRUE(state.startsWith(QStringLiteral("模拟节点"))) << state.toStdString();
    EXPECT_FALSE(state.contains(QStringLiteral("未"))) << state.toStdString(); // no failure
    // isHidden rather than isVisible: the window is not shown in this test, so isVisible would be
    // false for every control, while isHidden tells whether the control itself was hidden.
    EXPECT_EQ(Control<QComboBox>(*Form, "PriEdit")->isHidden(), !GetParam().IsCan);
    EXPECT_EQ(Control<QLabel>(*Form, "PriLabel")->isHidden(), !GetParam().IsCan);
    EXPECT_FALSE(Control<QComboBox>(*Form, "PriEdit")->isEnabled()); // standard frames
    EXPECT_EQ(Rows(), 0); // opening logs nothing
}

TEST_P(MainFormOps, ReadButtonsShowTheNodeValues)
{
    // The values are chosen to show each field's unit and rounding. Range ends are tenths shown as
    // whole percent with the rest cut off: -995 gives -99 and 805 gives 80. Position 125 gives
    // 12.5, zero -37 gives -3.7, and current 245 gives 2.45.
    SimNode::Config cfg = Node->Configuration();
    cfg.BaudCode = 3;
    cfg.IntervalMs = 75;
    cfg.RangeLow = -995;
    cfg.RangeHigh = 805;
    cfg.Zero = -37;
    Node->SetConfiguration(cfg);
    Node->Current = 245;
    Node->Temperature = 31;
    Place(125);
    Control<TUpDown>(*Form, "RangeLUpDown")
        ->SetPosition(-99); // same position: the blanked edit must still fill

    struct Read {
        QPushButton* Button;
        QLineEdit* Edit;
        const char* Text;
    };
    const Read reads[] = {
        {Control<QPushButton>(*Form, "ReadNodeBtn"), Control<QLineEdit>(*Form, "NodeEdit"), "01"},
        {Control<QPushButton>(*Form, "ReadIntervBtn"), Control<QLineEdit>(*Form, "RptIntervEdit"),
         "75"},
        {Control<QPushButton>(*Form, "ReadPosBtn"), Control<QLineEdit>(*Form, "PosLabel"), "12.5"},
        {Control<QPushButton>(*Form, "ReadMeasuBtn"), Control<QLineEdit>(*Form, "CurrentLabel"),
         "2.45"},
        {Control<QPushButton>(*Form, "ReadSVerBtn"), Control<QLineEdit>(*Form, "SVerLabel"),
         "V2.1"},
        {Control<QPushButton>(*Form, "ReadRangeLBtn"), Control<QLineEdit>(*Form, "RangeLEdit"),
         "-99"},
        {Control<QPushButton>(*Form, "ReadRangeHBtn"), Control<QLineEdit>(*Form, "RangeHEdit"),
         "80"},
        {Control<QPushButton>(*Form, "ReadZeroBtn"), Control<QLineEdit>(*Form, "ZeroEdit"), "-3.7"},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.Text);
        // The marker separates a command line that was rewritten from one still showing the text
        // of an earlier read.
        Control<QLineEdit>(*Form, "CmdLabel")->setText(QStringLiteral("old"));
        r.Button->click();
        EXPECT_EQ(r.Edit->text(), QString::fromLatin1(r.Text));
        EXPECT_FALSE(Control<QLineEdit>(*Form, "CmdLabel")->text().isEmpty());
        EXPECT_NE(Control<QLineEdit>(*Form, "CmdLabel")->text(), QStringLiteral("old"));
        EXPECT_FALSE(Control<QLineEdit>(*Form, "RspLabel")->text().isEmpty());
    }
    // No row of the table reads the temperature by itself. It is filled by one of the eight reads,
    // and the row count below shows that it cost no exchange of its own.
    EXPECT_EQ(Control<QLineEdit>(*Form, "TempLabel")->text(), QStringLiteral("31"));
    EXPECT_EQ(Control<TUpDown>(*Form, "RangeLUpDown")->Position(), -99);
    EXPECT_EQ(Control<TUpDown>(*Form, "RangeHUpDown")->Position(), 80);
    Control<QPushButton>(*Form, "ReadBaudBtn")->click();
    EXPECT_EQ(Control<QComboBox>(*Form, "BaudSel")->currentIndex(), 3);
    // Eight reads from the table and the baud rate make nine exchanges, so 18 rows. An extra
    // request or a retry would show up here.
    EXPECT_EQ(Rows(), 2 * 9); // one request and one reply each
    EXPECT_GE(Form->PlotForm()->Buffer().Count(TPlotBuffer::Series::Position), 1);
}

// The simulated node answers within the millisecond of the request: its reply is still
// stamped at or after the request, on every link.
TEST_P(MainFormOps, RepliesAreNeverStampedBeforeTheirRequests)
{
    // Forty quick exchanges give the stamps many chances to fall within the same millisecond.
    for (int i = 0; i < 40; ++i)
        Control<QPushButton>(*Form, "ReadPosBtn")->click();
    TRecordModel* model = Rec->Model();
    model->Flush();
    ASSERT_EQ(model->rowCount(), 80);
    // Requests sit on even rows and their replies right after them, hence the step of two. Equal
    // stamps pass. The message counts rows from 1, so with row 0 a failure names the reply as row
    // 2.
    for (int row = 0; row + 1 < model->rowCount(); row += 2) {
        const RecordFrame request = model->Frame(row);
        const RecordFrame reply = model->Frame(row + 1);
        ASSERT_TRUE(request.Sent);
        ASSERT_FALSE(reply.Sent);
        EXPECT_GE(reply.TimeUs, request.TimeUs) << "row " << row + 2;
    }
}

TEST_P(MainFormOps, WriteButtonsChangeTheNodeAndSaveStoresIt)
{
    // The list index is the code the node stores: entry 2 must arrive as BaudCode 2.
    Control<QComboBox>(*Form, "BaudSel")->setCurrentIndex(2);
    Control<QPushButton>(*Form, "WriteBaudBtn")->click();
    Control<QLineEdit>(*Form, "RptIntervEdit")->setText(QStringLiteral("120"));
    Control<QPushButton>(*Form, "WriteIntervBtn")->click();
    // The arrows count whole percent and the node holds tenths, so -50 must arrive as -500, and 60
    // below as 600.
    Control<TUpDown>(*Form, "RangeLUpDown")->SetPosition(-50);
    Control<QPushButton>(*Form, "WriteRangeLBtn")->click();
    Control<TUpDown>(*Form, "RangeHUpDown")->SetPosition(60);
    Control<QPushButton>(*Form, "WriteRangeHBtn")->click();
    const SimNode::Config& cfg = Node->Configuration();
    EXPECT_EQ(cfg.BaudCode, 2);
    EXPECT_EQ(cfg.IntervalMs, 120);
    EXPECT_EQ(cfg.RangeLow, -500);
    EXPECT_EQ(cfg.RangeHigh, 600);
    // Each write the node took says so, in the row's unit.
    EXPECT_FALSE(Form->Status->ShowsFailure()) << Status().toStdString();
    EXPECT_TRUE(Status().contains(QStringLiteral("节点已接受"))) << Status().toStdString();
    EXPECT_TRUE(Status().contains(QStringLiteral("工作范围高 60 %"))) << Status().toStdString();

    // A write never blanks the exchange view first; the reply replaces the response line.
    Control<QLineEdit>(*Form, "ZeroEdit")->setText(QStringLiteral("old"));
    Place(42);
    // This button sends no typed value: the node takes the position it is at as its zero. Placed
    // at 42 tenths, it must store 42, and the field shows 4.2 in place of the marker.
    Control<QPushButton>(*Form, "CZeroBtn")->click();
    EXPECT_EQ(Control<QLineEdit>(*Form, "ZeroEdit")->text(), QStringLiteral("4.2"));
    EXPECT_EQ(Node->Configuration().Zero, 42);

    // Writes change the running configuration only. Checking the saved copy before the click shows
    // that the save button stored the value, not the earlier write.
    EXPECT_NE(Node->SavedConfig().IntervalMs, 120);
    Control<QPushButton>(*Form, "SaveConfigBtn")->click();
    EXPECT_EQ(Node->SavedConfig().IntervalMs, 120);
    EXPECT_EQ(Node->SavedConfig().Zero, 42);

    // The node takes a new address at once; declining to follow it, the window still talks
    // to the old one.
    QStringList questions;
    ErrorBox::SetAsker([&](QWidget*, const QString& q) {
        questions << q;
        return false;
    });
    Control<QLineEdit>(*Form, "NodeEdit")->setText(QStringLiteral("2A"));
    Control<QPushButton>(*Form, "WriteNodeBtn")->click();
    // The address field is hexadecimal. From here node and window disagree on purpose: the node
    // listens on 2A while the settings stay on 1, and the status line has to name the old address.
    EXPECT_EQ(Node->Node(), 0x2A);
    EXPECT_EQ(Form->Settings().NodeAddr, 1);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(Status().contains(QStringLiteral("01"))) << Status().toStdString();
    EXPECT_TRUE(Errors.isEmpty());
}

// After a new node address was written, the window offers to go on with the node there: taken,
// the settings (and their file) name the new address, the link says so, and the next read
// reaches the node.
TEST_P(MainFormOps, ANewNodeAddressIsFollowedWhenTheUserSaysSo)
{
    QStringList questions;
    // Answering yes is the only difference from the declined case in the test before. The question
    // itself must name the new address.
    ErrorBox::SetAsker([&](QWidget*, const QString& q) {
        questions << q;
        return true;
    });
    Control<QLineEdit>(*Form, "NodeEdit")->setText(QStringLiteral("2A"));
    Control<QPushButton>(*Form, "WriteNodeBtn")->click();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("2A"))) << questions[0].toStdString();
    EXPECT_EQ(Node->Node(), 0x2A);
    EXPECT_EQ(Form->Settings().NodeAddr, 0x2A);
    EXPECT_TRUE(Form->LinkStateText().contains(QStringLiteral("2A"))) << Form->LinkStateText().toStdString();
    QFile ini(Form->Settings().IniFileName);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The file holds the address in decimal, so the 2A shown in the window is 42 here.
    EXPECT_TRUE(ini.readAll().contains("NodeAddr=42"));
    // The settings dialog shows the node in force when opened next.
    EXPECT_EQ(Controls(*Form->GetCommSetDlg()).CommNodeEdit->text(), QStringLiteral("2A"));

    // A real read shows that the link itself uses the new address, not just the texts. The node
    // now answers on 2A only, so a request to 1 would end in a failure on the status line.
    Control<QPushButton>(*Form, "ReadSVerBtn")->click();
    EXPECT_EQ(Control<QLineEdit>(*Form, "SVerLabel")->text(), QStringLiteral("V2.1"));
    EXPECT_FALSE(Form->Status->ShowsFailure()) << Status().toStdString();
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();

    // The same address again asks nothing.
    questions.clear();
    Control<QPushButton>(*Form, "WriteNodeBtn")->click();
    EXPECT_TRUE(questions.isEmpty());
}

TEST_P(MainFormOps, NodeNumbersTheNodeCannotHoldAreRefusedOrAskedFirst)
{
    const bool can = GetParam().IsCan;
    QStringList questions;
    bool answer = false;
    ErrorBox::SetAsker([&](QWidget*, const QString& q) {
        questions << q;
        return answer;
    });
    // Refused means an error box and no question; otherwise there is one question and no error
    // box. The limits differ by link, so the flag is fixed for some rows and follows the link for
    // others.
    struct Case {
        const char* Text;
        bool Refused; // else asked first
    };
    // 1FF went out as FF and 100 as 00; CAN has no node 00 or above 7F; on RS485 such an
    // address puts the node out of reach of a scan, so it is asked first.
    const Case cases[] = {{"1FF", true}, {"100", true}, {"0", can}, {"80", can}, {"FF", can}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        Errors.clear();
        questions.clear();
        Control<QLineEdit>(*Form, "NodeEdit")->setText(QString::fromLatin1(c.Text));
        Control<QPushButton>(*Form, "WriteNodeBtn")->click();
        // Either way exactly one reaction is expected: a second message or a question after a
        // refusal would fail here. Where a question comes, answer is still false, so nothing goes
        // out.
        EXPECT_EQ(Errors.size(), c.Refused ? 1 : 0) << Errors.join('|').toStdString();
        EXPECT_EQ(questions.size(), c.Refused ? 0 : 1);
        // Not sent: the field shows the node's address again.
        EXPECT_EQ(Control<QLineEdit>(*Form, "NodeEdit")->text(), QStringLiteral("01"));
    }
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Node->Node(), 1);
    // On CAN the value used below is refused outright, so there is no question to confirm.
    if (can)
        return;
    // Confirmed, it goes out; this node refuses it, and the field shows what it holds.
    answer = true;
    // The asker reads answer by reference, so the same handler now says yes. The request does go
    // out, which is why sent rows are expected although the node still holds address 1.
    Control<QLineEdit>(*Form, "NodeEdit")->setText(QStringLiteral("80"));
    Control<QPushButton>(*Form, "WriteNodeBtn")->click();
    EXPECT_GT(SentRows(), 0);
    EXPECT_EQ(Node->Node(), 1);
    EXPECT_EQ(Control<QLineEdit>(*Form, "NodeEdit")->text(), QStringLiteral("01"));
    EXPECT_FALSE(Status().isEmpty());
}

TEST_P(MainFormOps, AFailureStaysUntilTheNextOperationEnds)
{
    // The simulated node stays on address 1, so a request to 25 runs into its time-out on every
    // link.
    Address(0x25); // nobody there
    Control<QPushButton>(*Form, "ReadSVerBtn")->click();
    const QString failure = Status();
    EXPECT_TRUE(failure.contains(QStringLiteral("25"))) << failure.toStdString();
    // Longer than a passing note lasts.
    QTest::qWait(StatusLine::NoteMs + 1000);
    // The whole text must be unchanged after a wait one second longer than NoteMs. Passing notes
    // fade on their own; a failure must not.
    EXPECT_EQ(Status(), failure);
    // A later success means the failure is no longer true.
    Address(1);
    Control<QPushButton>(*Form, "ReadSVerBtn")->click();
    EXPECT_EQ(Control<QLineEdit>(*Form, "SVerLabel")->text(), QStringLiteral("V2.1"));
    // A successful read or save leaves the status line empty, unlike an accepted parameter write,
    // which reports itself there.
    EXPECT_TRUE(Status().isEmpty()) << Status().toStdString();
    // And the next failure replaces nothing but itself.
    Address(0x25);
    // The same round with the save button, so that clearing an old failure is not tied to reads.
    Control<QPushButton>(*Form, "SaveConfigBtn")->click();
    EXPECT_FALSE(Status().isEmpty());
    Address(1);
    Control<QPushButton>(*Form, "SaveConfigBtn")->click();
    EXPECT_TRUE(Status().isEmpty()) << Status().toStdString();
}

TEST_P(MainFormOps, ConversionErrorsSendNothing)
{
    struct Bad {
        QLineEdit* Edit;
        QPushButton* Button;
        const char* Text;
        const char* Message;
    };
    // The messages show how each field is converted. The address is taken as hexadecimal with a $
    // put in front, so empty text is reported as '$'. The interval is decimal without a prefix, so
    // empty text is reported as ''.
    const Bad cases[] = {
        {Control<QLineEdit>(*Form, "NodeEdit"), Control<QPushButton>(*Form, "WriteNodeBtn"), "XY",
         "'$XY' is not a valid integer value."},
        {Control<QLineEdit>(*Form, "NodeEdit"), Control<QPushButton>(*Form, "WriteNodeBtn"), "",
         "'$' is not a valid integer value."},
        {Control<QLineEdit>(*Form, "RptIntervEdit"), Control<QPushButton>(*Form, "WriteIntervBtn"),
         "", "'' is not a valid integer value."},
    };
    for (const Bad& c : cases) {
        Errors.clear();
        c.Edit->setText(QString::fromLatin1(c.Text));
        c.Button->click();
        // Comparing the whole list also proves that exactly one message appeared.
        EXPECT_EQ(Errors, QStringList{QString::fromLatin1(c.Message)});
    }
    EXPECT_EQ(Rows(), 0);
}

TEST_P(MainFormOps, NoReplyLeavesTheReadoutBlankAndSaysWhy)
{
    Address(0x25); // nobody there
    // Markers in both fields: a read has to blank them before it waits, so that an old value
    // cannot pass for the answer to a request that got none.
    Control<QLineEdit>(*Form, "SVerLabel")->setText(QStringLiteral("old"));
    Control<QLineEdit>(*Form, "RspLabel")->setText(QStringLiteral("old"));
    Control<QPushButton>(*Form, "ReadSVerBtn")->click();
    EXPECT_TRUE(Control<QLineEdit>(*Form, "SVerLabel")->text().isEmpty());
    EXPECT_TRUE(Control<QLineEdit>(*Form, "RspLabel")->text().isEmpty());
    EXPECT_FALSE(Control<QLineEdit>(*Form, "CmdLabel")->text().isEmpty()); // the request went out
    // The address appears in hexadecimal, as in the address field, together with the time that was
    // waited.
    EXPECT_EQ(Status(), QStringLiteral("节点 25 未在 200 ms 内应答"));

    // A failed write keeps the response line; a failed zero calibration keeps ZeroEdit.
    Control<QLineEdit>(*Form, "RspLabel")->setText(QStringLiteral("kept"));
    Control<QLineEdit>(*Form, "ZeroEdit")->setText(QStringLiteral("1.0"));
    // The zero calibration is a write, and writes clear nothing in advance. When no reply comes,
    // the last response and the last known zero both stay.
    Control<QPushButton>(*Form, "CZeroBtn")->click();
    EXPECT_EQ(Control<QLineEdit>(*Form, "RspLabel")->text(), QStringLiteral("kept"));
    EXPECT_EQ(Control<QLineEdit>(*Form, "ZeroEdit")->text(), QStringLiteral("1.0"));
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_P(MainFormOps, ManualCommandShowsTheFrameAndTheReply)
{
    // The two kinds of link take different command texts. On RS485 only the command bytes are
    // typed and the window builds the frame around them; on CAN the text may also carry the
    // identifier.
    if (!GetParam().IsCan) {
        Control<QLineEdit>(*Form, "CmdEdit")->setText(QStringLiteral("1A"));
        QTest::keyClick(Control<QLineEdit>(*Form, "CmdEdit"),
                        Qt::Key_Return); // Enter sends like the button
        // The typed 1A is filled up with zeros to the five command bytes. The expected line is
        // built with the same BuildNodeFrame the link code offers, for node 1, and written as 20
        // upper-case hexadecimal digits.
        uint8_t frame[NodeFrameSize];
        const uint8_t cmd[5] = {0x1A, 0, 0, 0, 0};
        BuildNodeFrame(1, cmd, frame);
        EXPECT_EQ(Control<QLineEdit>(*Form, "CmdLabel")->text(),
                  QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(frame), 10).toHex().toUpper()));
        EXPECT_TRUE(
            Control<QLineEdit>(*Form, "RspLabel")->text().startsWith(QStringLiteral("FECA015A")))
            << Control<QLineEdit>(*Form, "RspLabel")->text().toStdString();
        EXPECT_EQ(Rows(), 2);
        return;
    }
    struct Case {
        const char* Text;
        const char* Cmd;
        const char* RspStart;
    };
    // Both texts must lead to the same frame. Without an identifier the window adds the one for
    // the node, 600 + 1 = 601; with one typed in front it is used as it stands. The reply comes
    // under 580 + 1 = 581.
    const Case cases[] = {
        {"400B100000000000", "0601-400B100000000000", "0581-430B100056322E31"}, // node form
        {"601 400B100000000000", "0601-400B100000000000", "0581-430B1000"},    // raw form
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        Control<QLineEdit>(*Form, "CmdEdit")->setText(QString::fromLatin1(c.Text));
        Control<QPushButton>(*Form, "SendBtn")->click();
        EXPECT_EQ(Control<QLineEdit>(*Form, "CmdLabel")->text(), QString::fromLatin1(c.Cmd));
        EXPECT_TRUE(Control<QLineEdit>(*Form, "RspLabel")
                        ->text()
                        .startsWith(QString::fromLatin1(c.RspStart)))
            << Control<QLineEdit>(*Form, "RspLabel")->text().toStdString() << " / "
            << Status().toStdString();
    }
    EXPECT_EQ(Rows(), 4);

    // An identifier that is no number is reported in the error box, the command line is left blank
    // and no row is added to the four from above.
    Control<QLineEdit>(*Form, "CmdEdit")->setText(QStringLiteral("XYZ 00"));
    Control<QPushButton>(*Form, "SendBtn")->click();
    EXPECT_EQ(Errors, QStringList{QStringLiteral("'$XYZ' is not a valid integer value.")});
    EXPECT_TRUE(Control<QLineEdit>(*Form, "CmdLabel")->text().isEmpty());
    EXPECT_EQ(Rows(), 4);
}

// A slip in the typed bytes (a letter past F) would send zeros in its place, such as a set-point
// of 0 %: nothing goes out and the status bar says which character. Blanks still end the bytes.
TEST_P(MainFormOps, ManualCommandWithAStrayCharacterSendsNothing)
{
    // A set-point other than 0 makes a wrong send visible: a slip sent as zeros could move it to
    // 0, so finding 300 again at the end shows that no such command arrived.
    Node->SetSetPoint(300, SimNode::NowMs());
    // Each link gets slips in the form its commands take. The stray letters stand in the middle,
    // at the end and at the start, and also behind a blank or a typed identifier, since a check of
    // the first characters alone would miss some of them.
    const std::vector<const char*> slips =
        GetParam().IsCan ? std::vector<const char*>{"2203600G2C010000", "601 220360002C01ZZ00"}
                         : std::vector<const char*>{"091G3", "09 2C0Z", "ZZ12"};
    for (const char* slip : slips) {
        SCOPED_TRACE(slip);
        Control<QLineEdit>(*Form, "CmdEdit")->setText(QString::fromLatin1(slip));
        Control<QPushButton>(*Form, "SendBtn")->click();
        EXPECT_TRUE(Control<QLineEdit>(*Form, "CmdLabel")->text().isEmpty());
        // A bad data byte is reported in the status bar and not in an error box, which is why
        // Errors must still be empty at the end.
        EXPECT_TRUE(Status().contains(QStringLiteral("不是十六进制数字"))) << Status().toStdString();
        EXPECT_EQ(Rows(), 0);
    }
    EXPECT_EQ(Node->SetPoint(), 300);
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_P(MainFormOps, TypedPwmValuesAreSentOnceAndRounded)
{
    // Replaces the text and presses Enter, which is one of the two ways the field sends. The
    // other, leaving the field, is played below with a focus event.
    auto type = [this](const char* text) {
        Control<QLineEdit>(*Form, "PWMEdit")->setText(QString::fromLatin1(text));
        QTest::keyClick(Control<QLineEdit>(*Form, "PWMEdit"), Qt::Key_Return);
    };
    type("0.9");
    EXPECT_EQ(Node->SetPoint(), 9);
    EXPECT_EQ(Control<QLineEdit>(*Form, "PWMEdit")->text(), QStringLiteral("0.9"));
    EXPECT_EQ(SentRows(), 1);
    EXPECT_FALSE(Control<QLineEdit>(*Form, "RspLabel")->text().isEmpty());

    // The node takes tenths: 12.34 % becomes 123. The field is then rewritten as 12.3, so it shows
    // what was sent and not what was typed, and the slider follows.
    type("12.34");
    EXPECT_EQ(Node->SetPoint(), 123);
    EXPECT_EQ(Control<QLineEdit>(*Form, "PWMEdit")->text(), QStringLiteral("12.3"));
    EXPECT_EQ(Control<QSlider>(*Form, "PWMBar")->value(), 123);
    // Leaving the field after Enter sends nothing more.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(Control<QLineEdit>(*Form, "PWMEdit"), &out);
    EXPECT_EQ(SentRows(), 2);

    // Out of range or no number: refused, nothing sent, the value in force shown again and
    // the reason in the status bar.
    for (const char* bad : {"150", "abc", "-100.1"}) {
        // -100.1 lies just one tenth past the lower end, so it checks the limit itself. The status
        // has to quote the refused text and name the lower limit.
        SCOPED_TRACE(bad);
        type(bad);
        EXPECT_EQ(Control<QLineEdit>(*Form, "PWMEdit")->text(), QStringLiteral("12.3"));
        EXPECT_TRUE(Status().contains(QString::fromLatin1(bad))) << Status().toStdString();
        EXPECT_TRUE(Status().contains(QStringLiteral("-100.0"))) << Status().toStdString();
    }
    EXPECT_EQ(Node->SetPoint(), 123);
    EXPECT_EQ(SentRows(), 2);

    // Half a tenth below zero: -0.15 % goes out as -1, not -2, and the field shows the value sent.
    type("-0.15");
    EXPECT_EQ(Node->SetPoint(), -1);
    EXPECT_EQ(Control<QLineEdit>(*Form, "PWMEdit")->text(), QStringLiteral("-0.1"));
    EXPECT_EQ(SentRows(), 3);
    // The plot takes a point for each of the three values that were sent. The refused ones leave
    // no mark in it.
    EXPECT_EQ(Form->PlotForm()->Buffer().Count(TPlotBuffer::Series::Setpoint), 3);
}

TEST_P(MainFormOps, BarKeysAndArrowsStepAndSendOnce)
{
    struct Step {
        std::function<void()> Act;
        int Expected;
    };
    // Each step starts where the one before ended, so the order matters: Right adds 10 to 0,
    // PageUp adds 200 for 210, the up arrow adds 5 for 215, and the down arrow takes it back to
    // 210.
    const Step steps[] = {
        {[this] { QTest::keyClick(Control<QSlider>(*Form, "PWMBar"), Qt::Key_Right); }, 10},
        {[this] { QTest::keyClick(Control<QSlider>(*Form, "PWMBar"), Qt::Key_PageUp); }, 210},
        {[this] { Control<TUpDown>(*Form, "PWMUpDown")->UpButton()->click(); }, 215},
        {[this] { Control<TUpDown>(*Form, "PWMUpDown")->DownButton()->click(); }, 210},
    };
    int sends = 0;
    for (const Step& s : steps) {
        s.Act();
        ++sends;
        // Slider, arrows and node must agree after every step. The controls follow one another, so
        // the row count checks that this following does not send the value a second time.
        EXPECT_EQ(Node->SetPoint(), s.Expected);
        EXPECT_EQ(Control<QSlider>(*Form, "PWMBar")->value(), s.Expected);
        EXPECT_EQ(Control<TUpDown>(*Form, "PWMUpDown")->Position(), s.Expected);
        EXPECT_EQ(SentRows(), sends);
    }
}

TEST_P(MainFormOps, CountedCycleSendsTheExactSequence)
{
    // In tenths the two set-points are 125 and -200. The interval is in ms, and 3 is the number of
    // rounds.
    Control<QLineEdit>(*Form, "PWM1Edit")->setText(QStringLiteral("12.5"));
    Control<QLineEdit>(*Form, "PWM2Edit")->setText(QStringLiteral("-20"));
    Control<QLineEdit>(*Form, "IntervEdit")->setText(QStringLiteral("20"));
    Control<QLineEdit>(*Form, "TimersEdit")->setText(QStringLiteral("3"));
    Control<QPushButton>(*Form, "StartTimerBtn")->click();
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
    EXPECT_EQ(Control<QLabel>(*Form, "Label22")->text(), QStringLiteral("3"));
    EXPECT_FALSE(Control<QPushButton>(*Form, "StartTimerBtn")->isEnabled());
    EXPECT_FALSE(Control<QFrame>(*Form, "TimerPanel")->isEnabled());
    // The start button being enabled again marks the end of the run. The limit is far above what
    // six sends at 20 ms need.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return Control<QPushButton>(*Form, "StartTimerBtn")->isEnabled(); }, 20000));

    std::vector<std::pair<int, QString>> got;
    for (const auto& s : Form->Sends)
        got.emplace_back(s.Value, s.Count);
    // A round sends the first set-point and then the second, and the count drops only after the
    // second. Both sends of the first round therefore see 3, the last two see 1, and the label
    // ends on 0.
    const std::vector<std::pair<int, QString>> want = {
        {125, "3"}, {-200, "3"}, {125, "2"}, {-200, "2"}, {125, "1"}, {-200, "1"}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(Control<QLabel>(*Form, "Label22")->text(), QStringLiteral("0"));
    EXPECT_FALSE(Control<QPushButton>(*Form, "StopTimerBtn")->isEnabled());
    EXPECT_TRUE(Control<QFrame>(*Form, "TimerPanel")->isEnabled());
    // Despite its name, RptTimer runs with the cycle. The node's reports are polled by RecvTimer.
    EXPECT_FALSE(Form->RptTimer->isActive());
    EXPECT_EQ(Node->SetPoint(), -200);
    // The fine adjustment shows the set-point the cycle left, and goes on from there.
    EXPECT_EQ(Control<QLineEdit>(*Form, "PWMEdit")->text(), QStringLiteral("-20.0"));
    EXPECT_EQ(Control<QSlider>(*Form, "PWMBar")->value(), -200);
    // One arrow step is 5 tenths, so going on from the cycle's last value gives -200 + 5 = -195.
    // Starting from the value the arrows held before the run would give something else.
    Control<TUpDown>(*Form, "PWMUpDown")->UpButton()->click();
    EXPECT_EQ(Node->SetPoint(), -195);
    // Start stored the cycle values in the settings file.
    QFile ini(Form->Settings().IniFileName);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The file stores the set-point in tenths, so 12.5 is written as 125.
    EXPECT_TRUE(ini.readAll().contains("PWM1=125"));
}

TEST_P(MainFormOps, EndlessRunCountsUpAndZeroIntervalIsRefused)
{
    Control<QLineEdit>(*Form, "IntervEdit")->setText(QStringLiteral("20"));
    // 0 rounds means no end. The label then counts finished rounds upwards from 0 instead of
    // counting down.
    Control<QLineEdit>(*Form, "TimersEdit")->setText(QStringLiteral("0"));
    Control<QPushButton>(*Form, "StartTimerBtn")->click();
    EXPECT_EQ(Control<QLabel>(*Form, "Label22")->text(), QStringLiteral("0"));
    ASSERT_TRUE(WaitFor(
        [&] { return Control<QLabel>(*Form, "Label22")->text() == QStringLiteral("2"); }, 20000));
    Control<QPushButton>(*Form, "StopTimerBtn")->click();
    EXPECT_TRUE(Control<QPushButton>(*Form, "StartTimerBtn")->isEnabled());
    const size_t sent = Form->Sends.size();
    // 100 ms is five intervals of 20 ms, long enough for a timer left running to send again.
    QTest::qWait(100);
    EXPECT_EQ(Form->Sends.size(), sent);
    EXPECT_EQ(Control<QLabel>(*Form, "Label22")->text(),
              QStringLiteral("2")); // kept after the stop

    // An interval of 0 would have no ticks: it is refused rather than said to run.
    Form->Sends.clear();
    Control<QLineEdit>(*Form, "IntervEdit")->setText(QStringLiteral("0"));
    // The refusal has to leave everything as before the click: start enabled, stop disabled, the
    // panel open for editing, no timer running and nothing sent.
    Control<QPushButton>(*Form, "StartTimerBtn")->click();
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors[0].contains(QStringLiteral("0 ms"))) << Errors[0].toStdString();
    EXPECT_TRUE(Control<QPushButton>(*Form, "StartTimerBtn")->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(*Form, "StopTimerBtn")->isEnabled());
    EXPECT_TRUE(Control<QFrame>(*Form, "TimerPanel")->isEnabled());
    EXPECT_FALSE(Form->RptTimer->isActive());
    EXPECT_TRUE(Form->Sends.empty());
    QFile ini(Form->Settings().IniFileName);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_FALSE(ini.readAll().contains("Inter=0")); // not kept either

    Errors.clear();
    // Empty text fails in the conversion, before the check for 0, so it gets the conversion
    // message. The start button must stay usable here as well.
    Control<QLineEdit>(*Form, "IntervEdit")->clear();
    Control<QPushButton>(*Form, "StartTimerBtn")->click();
    EXPECT_EQ(Errors, QStringList{QStringLiteral("'' is not a valid integer value.")});
    EXPECT_TRUE(Control<QPushButton>(*Form, "StartTimerBtn")->isEnabled());
}

// What the parameter table wrote is read again when it closes, so the main window shows what
// the node holds; what a hand-typed command wrote stays marked until it is read.
TEST_P(MainFormOps, FieldsWrittenElsewhereAreReadAgainOrMarked)
{
    QLineEdit* interval = Control<QLineEdit>(*Form, "RptIntervEdit");
    EXPECT_TRUE(Form->IsStale(interval)); // the form's own first value
    Control<QPushButton>(*Form, "ReadIntervBtn")->click();
    // 50 is the interval the simulated node starts with. Reading it makes the field the node's own
    // value, so the mark goes.
    EXPECT_EQ(interval->text(), QStringLiteral("50"));
    EXPECT_FALSE(Form->IsStale(interval));

    // The answer has to be arranged before the click, because the click opens the table and
    // returns only when it is closed.
    AnswerNextModal(QDialog::Accepted, [](QDialog& dialog) {
        auto& table = static_cast<TParamForm&>(dialog);
        // The row is looked up by the object the interval is written to, so the test does not
        // depend on the order of the table.
        const int row = table.Model()->RowOf(TParamTable::FindObject(NodeCatalogue::WriteObjects[WriteInterv]));
        EXPECT_TRUE(table.WriteRow(row, QStringLiteral("77")));
    });
    Control<QPushButton>(*Form, "ParamBtn")->click();
    EXPECT_EQ(Node->Configuration().IntervalMs, 77);
    // No read button was pressed here: closing the table made the window fetch the new value,
    // which also keeps the field from being marked.
    EXPECT_EQ(interval->text(), QStringLiteral("77"));
    EXPECT_FALSE(Form->IsStale(interval)) << Form->StaleWhy(interval).toStdString();

    // A hand-typed write of the interval: marked, with why, until read again.
    const QString command = GetParam().IsCan ? QStringLiteral("2200220019000000") : QStringLiteral("0719");
    Control<QLineEdit>(*Form, "CmdEdit")->setText(command);
    Control<QPushButton>(*Form, "SendBtn")->click();
    // Both texts write 0x19, which is 25 ms. The window keeps showing 77, since it does not take
    // over the value from the typed command; the read further down brings 25.
    EXPECT_EQ(Node->Configuration().IntervalMs, 0x19);
    EXPECT_EQ(interval->text(), QStringLiteral("77"));
    EXPECT_TRUE(Form->IsStale(interval));
    EXPECT_TRUE(Form->StaleWhy(interval).contains(QStringLiteral("手动命令"))) << Form->StaleWhy(interval).toStdString();
    EXPECT_TRUE(interval->toolTip().contains(Form->StaleWhy(interval))) << interval->toolTip().toStdString();
    // Other fields keep what they showed.
    EXPECT_FALSE(Form->IsStale(Control<QComboBox>(*Form, "BaudSel")));
    Control<QPushButton>(*Form, "ReadIntervBtn")->click();
    EXPECT_EQ(interval->text(), QStringLiteral("25"));
    EXPECT_FALSE(Form->IsStale(interval));
    EXPECT_EQ(interval->toolTip(), QStringLiteral("上报间隔，单位 ms，0..255"));
    // A value typed in is the user's own: it is not marked as the node's gone stale.
    QLineEdit* high = Control<QLineEdit>(*Form, "RangeHEdit");
    ASSERT_TRUE(Form->IsStale(high));
    // Real key presses rather than setText: QLineEdit reports an edit by the user only for typed
    // input, and that is what takes the mark off.
    QTest::keyClicks(high, QStringLiteral("0"));
    EXPECT_FALSE(Form->IsStale(high));
}

// Talking to another node, the fields read from the first one are marked until read again.
TEST_P(MainFormOps, FieldsOfAnotherNodeAreMarkedWhenTheNodeNumberChanges)
{
    // These reads come first so that the fields hold real answers of node 1. Otherwise the marks
    // checked later could stem from the form's first values.
    Control<QPushButton>(*Form, "ReadSVerBtn")->click();
    Control<QPushButton>(*Form, "ReadMeasuBtn")->click();
    QLineEdit* version = Control<QLineEdit>(*Form, "SVerLabel");
    QLineEdit* node = Control<QLineEdit>(*Form, "NodeEdit");
    ASSERT_FALSE(Form->IsStale(version));
    AnswerNextModal(QDialog::Accepted, [](QDialog& dialog) {
        Controls(static_cast<TCommSetDlg&>(dialog)).CommNodeEdit->setText(QStringLiteral("25"));
    });
    Control<QPushButton>(*Form, "CommSetBtn")->click();
    ASSERT_EQ(Form->Session().Settings().NodeAddr, 0x25);
    // The node number field keeps its text, as it always did, but no longer passes for the node's.
    EXPECT_EQ(node->text(), QStringLiteral("01"));
    // The address, the version and both measured values came from node 1. The reason shown for
    // each mark has to name the node now in use, 25.
    for (QWidget* field : {static_cast<QWidget*>(node), static_cast<QWidget*>(version),
                           static_cast<QWidget*>(Control<QLineEdit>(*Form, "CurrentLabel")),
                           static_cast<QWidget*>(Control<QLineEdit>(*Form, "TempLabel"))}) {
        EXPECT_TRUE(Form->IsStale(field)) << field->objectName().toStdString();
        EXPECT_TRUE(Form->StaleWhy(field).contains(QStringLiteral("25"))) << Form->StaleWhy(field).toStdString();
    }
    // A field that shows nothing has nothing to mark.
    EXPECT_FALSE(Form->IsStale(Control<QLineEdit>(*Form, "ZeroEdit")));
    // Unlike Address(), a change made in the dialog takes the simulated node along, so this read
    // is answered and returns 25. It clears the mark of its own field only; the version still
    // belongs to the first node.
    Control<QPushButton>(*Form, "ReadNodeBtn")->click();
    EXPECT_EQ(node->text(), QStringLiteral("25"));
    EXPECT_FALSE(Form->IsStale(node));
    EXPECT_TRUE(Form->IsStale(version));
}

// The link at a glance: green once the node answered, with the age of its last frame beside.
TEST_P(MainFormOps, TheLinkIsGreenWhileTheNodeAnswers)
{
    // The positions compared at the end mean something only after the window has been laid out, so
    // it must really be on screen.
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Control<QPushButton>(*Form, "ReadSVerBtn")->click();
    // Called directly so that the test need not wait for the next refresh of the display.
    Form->ShowLinkHealth();
    EXPECT_EQ(Form->Status->LinkHealth(), StatusLine::Health::Hearing);
    EXPECT_EQ(Form->LinkStateLabel->property("health").toString(), QStringLiteral("ok"));
    const QString age = Form->Status->AgeLabel()->text();
    EXPECT_TRUE(age.contains(QStringLiteral(" s 前"))) << age.toStdString();
    EXPECT_TRUE(Form->Status->AgeLabel()->toolTip().contains(QStringLiteral("到达")));
    // Beside the link text, not over it.
    EXPECT_LE(Form->Status->AgeLabel()->geometry().right(), Form->LinkStateLabel->geometry().left());
}

// With reports coming, the reply of a read stays in the response line: reports go to a line of
// their own.
TEST_P(MainFormOps, TheLastReplyStaysInViewWhileReportsCome)
{
    SimNode::Config cfg = Node->Configuration();
    // One report every 5 ms makes it very likely that reports arrive around the read and compete
    // with its reply.
    cfg.IntervalMs = 5;
    Node->SetConfiguration(cfg);
    Control<QPushButton>(*Form, "StartRptBtn")->click();
    QLineEdit* reports = Control<QLineEdit>(*Form, "ReportLabel");
    // The read must not start before reports are coming in, or the reply would have nothing to be
    // pushed out by.
    ASSERT_TRUE(WaitFor([&] { return !reports->text().isEmpty(); }, 10000));
    Control<QPushButton>(*Form, "ReadSVerBtn")->click();
    EXPECT_EQ(Control<QLineEdit>(*Form, "SVerLabel")->text(), QStringLiteral("V2.1"));
    const QString reply = Control<QLineEdit>(*Form, "RspLabel")->text();
    EXPECT_TRUE(reply.contains(QStringLiteral("56322E31"))) << reply.toStdString(); // "V2.1"
    const int before = Rows();
    // More than five further rows arrive after the read, and the response line must still show the
    // same reply. The report line in turn must not have taken the version bytes.
    ASSERT_TRUE(WaitFor([&] { return Rows() > before + 5; }, 10000));
    EXPECT_EQ(Control<QLineEdit>(*Form, "RspLabel")->text(), reply);
    EXPECT_FALSE(reports->text().contains(QStringLiteral("56322E31")));
    Control<QPushButton>(*Form, "StopRptBtn")->click();
}

// Reports that piled up (a busy event loop, a node faster than the poll) are read in one tick
// rather than a fixed few a tick, so the display catches up at once.
TEST_P(MainFormOps, OnePollTickReadsAPileOfReports)
{
    SimNode::Config cfg = Node->Configuration();
    cfg.IntervalMs = 1;
    Node->SetConfiguration(cfg);
    Place(100);
    Control<QPushButton>(*Form, "StartRptBtn")->click();
    const auto plotted = [&] { return Form->PlotForm()->Buffer().Count(TPlotBuffer::Series::Position); };
    ASSERT_TRUE(WaitFor([&] { return plotted() > 0; }, 10000));
    // Stopping the poll by hand plays the busy program: at one report per ms, about a thousand
    // pile up during the wait.
    Form->RecvTimer->stop();
    QTest::qWait(1000);
    qsizetype before = plotted();
    // -1 means that no tick has come yet. 0 cannot serve for that, as a tick that read nothing
    // would look the same.
    qsizetype firstTick = -1;
    // Qt calls slots in the order they were connected, so this one runs after the window's own and
    // sees what that tick has read. Only the first tick is kept.
    QObject::connect(Form->RecvTimer, &QTimer::timeout, Form.get(), [&] {
        if (firstTick < 0)
            firstTick = plotted() - before;
    });
    Form->RecvTimer->start();
    ASSERT_TRUE(WaitFor([&] { return firstTick >= 0; }, 10000));
    // 300 is well under the thousand or so expected, to leave room for a slow machine, yet far
    // above a fixed few per tick.
    EXPECT_GT(firstTick, 300);
    Control<QPushButton>(*Form, "StopRptBtn")->click();
}

TEST_P(MainFormOps, EscapeStopsTheCycleAndSwitchesReportsOff)
{
    Form->show();
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    Control<QLineEdit>(*Form, "IntervEdit")->setText(QStringLiteral("20"));
    Control<QLineEdit>(*Form, "TimersEdit")->setText(QStringLiteral("0"));
    Control<QPushButton>(*Form, "StartTimerBtn")->click();
    Control<QPushButton>(*Form, "StartRptBtn")->click();
    // Both timers must be running, one for the cycle and one for the reports. Otherwise Esc would
    // have nothing to stop and the checks below would prove little.
    ASSERT_TRUE(Form->RptTimer->isActive());
    ASSERT_TRUE(Form->RecvTimer->isActive());
    ASSERT_TRUE(WaitFor(
        [&] { return Control<QLabel>(*Form, "Label22")->text() == QStringLiteral("1"); }, 20000));

    QTest::keyClick(Control<QLineEdit>(*Form, "PWM1Edit"), Qt::Key_Escape);
    EXPECT_FALSE(Form->RptTimer->isActive());
    // The report poll may run on for a moment after the stop, so its end is waited for, while the
    // cycle's timer must be off at once.
    EXPECT_TRUE(WaitFor([&] { return !Form->RecvTimer->isActive(); }, 5000));
    EXPECT_TRUE(Control<QPushButton>(*Form, "StartTimerBtn")->isEnabled());
    EXPECT_TRUE(Control<QPushButton>(*Form, "StartRptBtn")->isEnabled());
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
    const size_t sent = Form->Sends.size();
    QTest::qWait(100);
    EXPECT_EQ(Form->Sends.size(), sent);

    // With nothing running, Esc sends nothing at all.
    const int rows = SentRows();
    QTest::keyClick(Control<QLineEdit>(*Form, "PWM1Edit"), Qt::Key_Escape);
    EXPECT_EQ(SentRows(), rows);
}

TEST_P(MainFormOps, ReportsUpdateThePositionAndPauseUnderAModalWindow)
{
    SimNode::Config cfg = Node->Configuration();
    cfg.IntervalMs = 20;
    Node->SetConfiguration(cfg);
    Place(250);
    Control<QPushButton>(*Form, "StartRptBtn")->click();
    EXPECT_TRUE(Form->RecvTimer->isActive());
    EXPECT_FALSE(Control<QPushButton>(*Form, "StartRptBtn")->isEnabled());
    ASSERT_TRUE(WaitFor(
        [&] { return Control<QLineEdit>(*Form, "PosLabel")->text() == QStringLiteral("25.0"); },
        10000));
    EXPECT_GT(Form->PlotForm()->Buffer().Count(TPlotBuffer::Series::Position), 0);

    // While a modal window is open the position field waits; the record and the plot take
    // every report as it comes.
    QString seenWhileModal;
    int rowsAtModal = 0;
    int rowsWhileModal = 0;
    int64_t plottedAtModal = 0;
    int64_t plottedWhileModal = 0;
    const auto plotted = [&] {
        return int64_t(Form->PlotForm()->Buffer().Count(TPlotBuffer::Series::Position));
    };
    QDialog modal(Form.get());
    // The timer is set before exec and fires inside the dialog's own event loop, that is, while
    // the dialog is open.
    QTimer::singleShot(0, &modal, [&] {
        rowsAtModal = Rows();
        plottedAtModal = plotted();
        Place(-300);
        // This wait runs the event loop inside the slot, so reports go on arriving under the
        // dialog. The results are only copied here and checked after exec; the slot has to reach
        // accept, or exec would not return.
        WaitFor([&] { return Rows() >= rowsAtModal + 5 && plotted() >= plottedAtModal + 5; }, 10000);
        rowsWhileModal = Rows();
        plottedWhileModal = plotted();
        seenWhileModal = Control<QLineEdit>(*Form, "PosLabel")->text();
        modal.accept();
    });
    modal.exec();
    // The node moved to -30.0 while the dialog was open, but the field must still show the old
    // value. The rows and plot points counted above prove that the new reports had arrived by
    // then.
    EXPECT_EQ(seenWhileModal, QStringLiteral("25.0"));
    EXPECT_GE(rowsWhileModal, rowsAtModal + 5);
    EXPECT_GE(plottedWhileModal, plottedAtModal + 5);
    ASSERT_TRUE(WaitFor(
        [&] { return Control<QLineEdit>(*Form, "PosLabel")->text() == QStringLiteral("-30.0"); },
        10000));

    Control<QPushButton>(*Form, "StopRptBtn")->click();
    // The buttons and the node change at once with the click. Only the poll is given time to run
    // out.
    EXPECT_TRUE(Control<QPushButton>(*Form, "StartRptBtn")->isEnabled());
    EXPECT_FALSE(Node->Reporting());
    EXPECT_TRUE(WaitFor([&] { return !Form->RecvTimer->isActive(); }, 5000));
    EXPECT_EQ(Control<QLineEdit>(*Form, "PosLabel")->text(),
              QStringLiteral("-30.0")); // the last position stays
}

// Reports that came before the stop but were not shown yet still reach the position field:
// it ends on the node's last report, not on wherever the poll was.
TEST_P(MainFormOps, StopShowsTheReportsAlreadyOnTheirWay)
{
    SimNode::Config cfg = Node->Configuration();
    cfg.IntervalMs = 20;
    Node->SetConfiguration(cfg);
    Place(250);
    Control<QPushButton>(*Form, "StartRptBtn")->click();
    ASSERT_TRUE(WaitFor(
        [&] { return Control<QLineEdit>(*Form, "PosLabel")->text() == QStringLiteral("25.0"); },
        10000));
    QDialog modal(Form.get());
    // With the dialog open the field is held, so the reports of the new position arrive unseen.
    // 200 ms at one report per 20 ms gives about ten of them.
    QTimer::singleShot(0, &modal, [&] {
        Place(-300);
        QTest::qWait(200);
        modal.accept();
    });
    modal.exec();
    // Checked before the event loop runs again: if the field had already moved on, the stop would
    // have nothing left to show and the test would prove nothing.
    ASSERT_EQ(Control<QLineEdit>(*Form, "PosLabel")->text(), QStringLiteral("25.0"));
    Control<QPushButton>(*Form, "StopRptBtn")->click();
    EXPECT_TRUE(WaitFor([&] { return !Form->RecvTimer->isActive(); }, 5000));
    EXPECT_EQ(Control<QLineEdit>(*Form, "PosLabel")->text(), QStringLiteral("-30.0"));
}

TEST_P(MainFormOps, KeepsUpWithANodeReportingEveryMillisecond)
{
    // Sets the pace at the simulated node itself and leaves its configured interval alone.
    Node->SetIntervalOverride(1);
    Place(100);
    Control<QPushButton>(*Form, "StartRptBtn")->click();
    ASSERT_TRUE(WaitFor(
        [&] { return Control<QLineEdit>(*Form, "PosLabel")->text() == QStringLiteral("10.0"); },
        10000));
    QTest::qWait(1500); // a backlog would build up here if each arrival read only one report
    // The new position stands behind everything queued so far, so the field can reach -10.0 only
    // after the older reports have been read.
    Place(-100);
    // Read one report per 10 ms tick, the 1500 queued reports would take 15 s to reach this.
    EXPECT_TRUE(WaitFor(
        [&] { return Control<QLineEdit>(*Form, "PosLabel")->text() == QStringLiteral("-10.0"); },
        5000));
    Control<QPushButton>(*Form, "StopRptBtn")->click();
}

TEST_P(MainFormOps, OnlyTheUsersOwnActsSendATypedSetPoint)
{
    Form->show();
    Control<QLineEdit>(*Form, "PWMEdit")->setText(QStringLiteral("5"));
    // The window losing its activation or a popup opening is not the user leaving the field.
    for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        // The events are made by hand because the reason they carry decides whether the text is
        // sent.
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(Control<QLineEdit>(*Form, "PWMEdit"), &out);
    }
    EXPECT_EQ(Node->SetPoint(), 0);
    EXPECT_EQ(Control<QLineEdit>(*Form, "PWMEdit")->text(),
              QStringLiteral("5")); // still waiting for the user
    EXPECT_EQ(SentRows(), 0);
    // Leaving it for another control of the window is.
    QFocusEvent tab(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(Control<QLineEdit>(*Form, "PWMEdit"), &tab);
    // 5 % typed is 50 tenths, sent exactly once.
    EXPECT_EQ(Node->SetPoint(), 50);
    EXPECT_EQ(SentRows(), 1);

    // A wheel over the slider moves it only once the user gave the slider the focus.
    auto wheel = [this] {
        // The event is aimed at the middle of the slider and carries 120, which is one notch of a
        // common wheel in Qt's units.
        const QPointF at(Control<QSlider>(*Form, "PWMBar")->width() / 2.0,
                         Control<QSlider>(*Form, "PWMBar")->height() / 2.0);
        QWheelEvent e(at, Control<QSlider>(*Form, "PWMBar")->mapToGlobal(at), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Control<QSlider>(*Form, "PWMBar"), &e);
    };
    // With the focus in the edit field the wheel must change nothing, so that scrolling across the
    // window cannot move the drive by accident.
    Control<QLineEdit>(*Form, "PWMEdit")->setFocus();
    wheel();
    EXPECT_EQ(Control<QSlider>(*Form, "PWMBar")->value(), 50);
    EXPECT_EQ(SentRows(), 1);
    Control<QSlider>(*Form, "PWMBar")->setFocus();
    ASSERT_TRUE(WaitFor([&] { return Control<QSlider>(*Form, "PWMBar")->hasFocus(); }, 5000));
    wheel();
    // The size of a wheel step is left open. What counts is that the slider moved, that the node
    // got the same value and that it took one send. Moving the focus out of the edit field adds
    // none, since its value had already gone out.
    EXPECT_NE(Control<QSlider>(*Form, "PWMBar")->value(), 50);
    EXPECT_EQ(Node->SetPoint(), Control<QSlider>(*Form, "PWMBar")->value());
    EXPECT_EQ(SentRows(), 2);
}

TEST_P(MainFormOps, WritesSendTheTypedValueOrRefuseIt)
{
    // The range ends go out as typed, whatever the arrows last showed.
    Control<QLineEdit>(*Form, "RangeLEdit")->setText(QStringLiteral("-50"));
    // Only the text was changed, so a write that took the arrows' position would send something
    // else. The arrows have to follow the typed value afterwards.
    Control<QPushButton>(*Form, "WriteRangeLBtn")->click();
    EXPECT_EQ(Node->Configuration().RangeLow, -500);
    EXPECT_EQ(Control<TUpDown>(*Form, "RangeLUpDown")->Position(), -50);
    Control<QLineEdit>(*Form, "RangeHEdit")->setText(QStringLiteral("75"));
    Control<QPushButton>(*Form, "WriteRangeHBtn")->click();
    EXPECT_EQ(Node->Configuration().RangeHigh, 750);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
    // The two accepted writes have added rows, so the refusals below are measured against this
    // count and not against 0.
    const int rows = Rows();

    struct Bad {
        QLineEdit* Edit;
        QPushButton* Button;
        const char* Text;
        QString Message;
    };
    // Each limit is tried from outside. 256 is the first interval that does not fit 0..255, the
    // low end takes no positive value, and 101 is one past the high end. The last row has no
    // number at all and gets the conversion message.
    const Bad cases[] = {
        {Control<QLineEdit>(*Form, "RptIntervEdit"), Control<QPushButton>(*Form, "WriteIntervBtn"),
         "300", QStringLiteral("上报间隔 300 超出范围 0..255 ms.")},
        {Control<QLineEdit>(*Form, "RptIntervEdit"), Control<QPushButton>(*Form, "WriteIntervBtn"),
         "256", QStringLiteral("上报间隔 256 超出范围 0..255 ms.")},
        {Control<QLineEdit>(*Form, "RangeLEdit"), Control<QPushButton>(*Form, "WriteRangeLBtn"),
         "-150", QStringLiteral("工作范围低 -150 超出范围 -100..0 %")},
        {Control<QLineEdit>(*Form, "RangeLEdit"), Control<QPushButton>(*Form, "WriteRangeLBtn"),
         "5", QStringLiteral("工作范围低 5 超出范围 -100..0 %")},
        {Control<QLineEdit>(*Form, "RangeHEdit"), Control<QPushButton>(*Form, "WriteRangeHBtn"),
         "101", QStringLiteral("工作范围高 101 超出范围 0..100 %")},
        {Control<QLineEdit>(*Form, "RangeHEdit"), Control<QPushButton>(*Form, "WriteRangeHBtn"), "",
         QStringLiteral("'' is not a valid integer value.")},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.Text);
        Errors.clear();
        c.Edit->setText(QString::fromLatin1(c.Text));
        c.Button->click();
        EXPECT_EQ(Errors, QStringList{c.Message});
        // The refused text leaves the field: it shows the value last written again (the
        // interval was never read here, so it is blank rather than a guess).
        const QString held =
            c.Edit == Control<QLineEdit>(*Form, "RangeLEdit")   ? QStringLiteral("-50")
            : c.Edit == Control<QLineEdit>(*Form, "RangeHEdit") ? QStringLiteral("75")
                                                                : QString();
        // The two range ends were written above and come back as -50 and 75.
        EXPECT_EQ(c.Edit->text(), held);
    }
    EXPECT_EQ(Control<TUpDown>(*Form, "RangeLUpDown")->Position(), -50);
    EXPECT_EQ(Control<TUpDown>(*Form, "RangeHUpDown")->Position(), 75);
    EXPECT_EQ(Rows(), rows); // nothing sent
    // Still the node's starting interval: neither 300 nor 256 reached it, not even cut down to one
    // byte.
    EXPECT_EQ(Node->Configuration().IntervalMs, 50);
    EXPECT_EQ(Node->Configuration().RangeLow, -500);
    EXPECT_EQ(Node->Configuration().RangeHigh, 750);
    Errors.clear();
    // The upper limit itself is allowed, and the refusals before it do not block a later write.
    Control<QLineEdit>(*Form, "RptIntervEdit")->setText(QStringLiteral("255"));
    Control<QPushButton>(*Form, "WriteIntervBtn")->click();
    EXPECT_EQ(Node->Configuration().IntervalMs, 255);
    EXPECT_TRUE(Errors.isEmpty());
}

// Plain CAN is the one link that goes through the CAN device. RS485 and both card links run over
// the serial port, so these three are cut by closing that.
TEST_P(MainFormOps, ReportsStartOnlyWhenTheNodeWasTold)
{
    // A start command that cannot go out leaves the buttons as they were and says why.
    if (GetParam().IsCan && !GetParam().IsCard)
        Form->CanLink().CloseCanDevice();
    else
        Form->SerialMod().ClosePort();
    Control<QPushButton>(*Form, "StartRptBtn")->click();
    EXPECT_TRUE(Control<QPushButton>(*Form, "StartRptBtn")->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(*Form, "StopRptBtn")->isEnabled());
    EXPECT_FALSE(Form->RecvTimer->isActive());
    EXPECT_FALSE(Status().isEmpty());
    EXPECT_FALSE(Node->Reporting());
}

TEST_P(MainFormOps, ClosingTheWindowStopsTheReports)
{
    // The window is shown first so that close acts on an open window, as it does for a user.
    Form->show();
    Control<QPushButton>(*Form, "StartRptBtn")->click();
    ASSERT_TRUE(Node->Reporting());
    Form->close();
    // Checked without any wait: the stop command must have reached the node by the time close
    // returns.
    EXPECT_FALSE(Node->Reporting());
}

TEST_P(MainFormOps, SlowCycleSaysTicksAreSkipped)
{
    Address(0x25); // nobody answers: each set-point waits its time-out
    Control<QLineEdit>(*Form, "PWM1Edit")->setText(QStringLiteral("10"));
    Control<QLineEdit>(*Form, "PWM2Edit")->setText(QStringLiteral("-10"));
    // An unanswered set-point blocks for the 200 ms time-out, while a tick is due every 50 ms, so
    // several ticks are missed during each send.
    Control<QLineEdit>(*Form, "IntervEdit")->setText(QStringLiteral("50"));
    Control<QLineEdit>(*Form, "TimersEdit")->setText(QStringLiteral("1"));
    Control<QPushButton>(*Form, "StartTimerBtn")->click();
    // The status has to say so while the run is slow. Otherwise the cycle would quietly take
    // longer than the interval that was typed in.
    EXPECT_TRUE(WaitFor([&] { return Status().contains(QStringLiteral("节拍被跳过")); }, 10000))
        << Status().toStdString();
    Control<QPushButton>(*Form, "StopTimerBtn")->click();
}

TEST_P(MainFormOps, PlotButtonOpensOneKeptWindow)
{
    // The window's address is kept to show that closing only hides it: the second click must bring
    // back the same object, and with it the same buffer.
    TPlotForm* plot = Form->PlotForm();
    Control<QPushButton>(*Form, "PlotBtn")->click();
    EXPECT_TRUE(plot->isVisible());
    EXPECT_FALSE(plot->isModal());
    plot->close();
    Control<QPushButton>(*Form, "PlotBtn")->click();
    EXPECT_EQ(Form->PlotForm(), plot);
    EXPECT_TRUE(plot->isVisible());
}

// The generator names each variant after its link, as in OpensTheLinkAndSaysItIsSimulated/CanCard,
// so a failure shows the link at once and a filter can pick one.
INSTANTIATE_TEST_SUITE_P(Links, MainFormOps, ::testing::ValuesIn(Links),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(MainFormSimulate, FirstRunWithoutSettingsFileWorksInMemory)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("VeldrinE.INI"));
    MainFormOptions options;
    options.Simulate = true;
    // The path points into an empty folder, so everything checked next comes from the built-in
    // defaults: RS485 at 115200 baud and node 1.
    TMainForm form(ini, options);
    EXPECT_FALSE(form.Settings().IsCAN);
    EXPECT_EQ(form.Settings().SerialBaud, 115200);
    EXPECT_EQ(form.Settings().NodeAddr, 1);
    EXPECT_EQ(Control<QLineEdit>(form, "NodeEdit")->text(), QStringLiteral("01"));
    Control<QPushButton>(form, "ReadSVerBtn")->click();
    EXPECT_EQ(Control<QLineEdit>(form, "SVerLabel")->text(), QStringLiteral("V2.1"));
    // Starting and reading must not create the file. It is checked last so that any write by the
    // steps above would be noticed.
    EXPECT_FALSE(QFile::exists(ini)); // nothing written
}

TEST(MainFormSimulate, SimulatedNodeFollowsTheSettingsAndNamesNoDevice)
{
    struct Case {
        const char* Ini;
        const char* State;
        const char* Baud;
    };
    // The file gives the address in decimal and the window shows it in hexadecimal: 127 becomes
    // 7F. The baud text read back from the node must match the rate in the file, which shows that
    // the simulated node was set up from the same settings.
    const Case cases[] = {
        {"IsCAN=0\nSerialBaud=115200\nNodeAddr=2\n", "模拟节点 RS485 115200 节点 02", "115.2k"},
        {"IsCAN=0\nSerialBaud=9600\nNodeAddr=127\n", "模拟节点 RS485 9600 节点 7F", "9600"},
        {"IsCAN=1\nCANBaud=500000\nNodeAddr=5\n", "模拟节点 CAN 500k 节点 05", "500k"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Ini);
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("VeldrinE.INI"));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("[Set]\nPortNo=1\n") + c.Ini);
        f.close();
        MainFormOptions options;
        options.Simulate = true;
        TMainForm form(ini, options);
        // The expected text contains Chinese characters and has to be decoded as UTF-8. The baud
        // texts below are plain ASCII, so Latin-1 will do.
        EXPECT_EQ(form.LinkStateText(), QString::fromUtf8(c.State));
        Control<QPushButton>(form, "ReadSVerBtn")->click();
        EXPECT_EQ(Control<QLineEdit>(form, "SVerLabel")->text(), QStringLiteral("V2.1"));
        Control<QPushButton>(form, "ReadBaudBtn")->click();
        EXPECT_EQ(Control<QComboBox>(form, "BaudSel")->currentText(), QString::fromLatin1(c.Baud));
    }
}

TEST(MainFormSimulate, LinkChosenInTheSettingsDialogAnswers)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("VeldrinE.INI"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // IsCAN is left out, so the window starts on RS485 and the first choice in the loop is a real
    // change.
    f.write("[Set]\nPortNo=1\nSerialBaud=115200\nCANBaud=500000\nNodeAddr=1\n");
    f.close();
    MainFormOptions options;
    options.Simulate = true;
    TMainForm form(ini, options);
    TCommSetDlg* dlg = form.GetCommSetDlg();
    // Every change of link reopens it; the card framing must follow the choice too.
    for (const LinkCase& link : {Links[2], Links[3], Links[1], Links[0]}) {
        // After the first pass each one changes a single setting: the card is added on CAN, then
        // CAN gives way to RS485 with the card kept, then the card is taken off. A choice that is
        // not carried over would leave the version read without an answer.
        SCOPED_TRACE(link.Name);
        bool answered = false;
        // Queued before the click, since the click returns only after the dialog has closed. The
        // function runs in the dialog's event loop and first waits until that dialog is the active
        // modal window.
        QTimer::singleShot(0, &form, [&] {
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == dlg; }, 10000));
            (link.IsCan ? Controls(*dlg).CANCheck : Controls(*dlg).SerialCheck)->click();
            Controls(*dlg).CardCheck->setChecked(link.IsCard);
            // Set only after the ASSERT above has passed. A failed ASSERT leaves just this
            // function, so the check after the click is what stops the test itself.
            answered = true;
            dlg->accept();
        });
        Control<QPushButton>(form, "CommSetBtn")->click();
        ASSERT_TRUE(answered);
        EXPECT_EQ(form.Settings().IsCAN, link.IsCan);
        EXPECT_EQ(form.Settings().IsCard, link.IsCard);
        EXPECT_EQ(Control<QComboBox>(form, "PriEdit")->isHidden(), !link.IsCan);
        // The read is the real proof: matching settings alone would not show that the link was
        // reopened with the framing the node expects.
        Control<QPushButton>(form, "ReadSVerBtn")->click();
        EXPECT_EQ(Control<QLineEdit>(form, "SVerLabel")->text(), QStringLiteral("V2.1"));
    }
}

} // namespace
