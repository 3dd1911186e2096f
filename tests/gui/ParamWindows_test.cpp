// The parameter table window and the scan dialog against simulated nodes: the in-process node
// behind the real link classes, and the veldrin-node program serving several addresses.
#include "app/ErrorBox.h"
#include "app/TMainForm.h"
#include "app/TParamForm.h"
#include "app/TParamModel.h"
#include "app/TScanDlg.h"
#include "node/NodeCatalogue.h"
#include "node/TNodeSession.h"
#include "settings/TCommSetDlg.h"
#include "sim/NodeProcess.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/SimLinkRig.h"
#include "tests/support/FormControls.h"
#include "tests/support/ParamFormRun.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Drives the parameter table window and the scan dialog against simulated nodes, and checks both
// what the user sees and what the node holds afterwards. The parameterised tests run once per kind
// of link: each opens a rig, builds a form on the rig's session, acts through the form, then reads
// the form's model and the rig's node. The rig is created before the form, so the form built on
// its session is destroyed first. Error messages go into a list in the fixture, where tests count
// them. Long runs advance in the event loop, so tests start them and then wait for their end
// signal.
struct LinkCase {
    const char* Name;
    bool IsCan;
    bool IsCard;
};

// The name becomes the last part of the test name, so it has to be unique and made of letters,
// digits or underscores.
const LinkCase Cases[] = {{"Rs485", false, false}, {"Can", true, false}, {"CanCard", true, true}};

class ParamFormTest : public testing::TestWithParam<LinkCase> {
protected:
    void SetUp() override
    {
        // The presenter captures this fixture, so TearDown has to take it out again before the
        // fixture is destroyed.
        ErrorBox::SetPresenter([this](QWidget*, const QString& text) { Errors << text; });
    }
    void TearDown() override { ErrorBox::SetPresenter({}); }

    std::unique_ptr<SimLinkRig> Rig(uint8_t node)
    {
        // ASSERT cannot be used in a function that returns a value, so a link that fails to open
        // is recorded as a failure and the test goes on. An empty string from Open means success.
        auto rig = std::make_unique<SimLinkRig>(GetParam().IsCan, GetParam().IsCard, node);
        EXPECT_EQ(rig->Open(), QString());
        return rig;
    }
    static std::unique_ptr<TParamForm> Form(SimLinkRig& rig)
    {
        auto form = std::make_unique<TParamForm>(rig.Session());
        form->SetLinkText(QStringLiteral("sim"));
        return form;
    }
    // Rows are found by object number, so the tests do not depend on the order of the table.
    static int RowOfObject(TParamForm& form, uint16_t object)
    {
        return form.Model()->RowOf(TParamTable::FindObject(object));
    }
    static QString Cell(TParamForm& form, int row, int column)
    {
        // data() without a role gives the display text, which is what the user reads in the cell.
        return form.Model()->index(row, column).data().toString();
    }

    // Grows over a whole test, so a test that counts the messages of one step clears it first.
    QStringList Errors;
};

TEST_P(ParamFormTest, ReadAllFillsEveryReadableRowAndAWriteShowsTheValueInForce)
{
    auto rig = Rig(0x05);
    auto form = Form(*rig);
    // Each step of the bar has the rows read so far on show.
    std::vector<std::pair<int, int>> doneAndShown;
    // Runs inside the read itself, on each change of the bar, and counts the rows with raw text at
    // that moment.
    QObject::connect(Controls(*form).ReadBar, &QProgressBar::valueChanged, [&](int done) {
        int shown = 0;
        for (int r = 0; r < form->Model()->rowCount(); ++r)
            shown += Cell(*form, r, TParamModel::RawCol).isEmpty() ? 0 : 1;
        doneAndShown.emplace_back(done, shown);
    });
    RunAndWait(*form, &TParamForm::ReadAll);
    EXPECT_EQ(Controls(*form).ReadBar->value(), Controls(*form).ReadBar->maximum());
    // Without this the loop below would pass on an empty list.
    EXPECT_GT(doneAndShown.size(), 10u);
    // The bar counts rows, so a row's raw text has to be in the model before the bar moves on.
    // Moving the bar first would give pairs such as 3 done, 2 shown.
    for (const auto& [done, shown] : doneAndShown)
        EXPECT_EQ(shown, done);
    for (int r = 0; r < form->Model()->rowCount(); ++r) {
        const ParamRow& row = form->Model()->RowAt(r);
        const QString raw = Cell(*form, r, TParamModel::RawCol);
        // A raw value is four bytes as eight capital hex digits. A row that cannot be read stays
        // empty, which differs from the dashes of a failed read.
        if (row.Readable())
            EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}$").match(raw).hasMatch())
                << row.ObjectText().toStdString() << " " << raw.toStdString();
        else
            EXPECT_TRUE(raw.isEmpty()) << row.ObjectText().toStdString();
    }
    const int version = RowOfObject(*form, NodeCatalogue::ReadObjects[ReadSVer]);
    EXPECT_EQ(Cell(*form, version, TParamModel::ValueCol), QStringLiteral("V2.1"));

    const int interval = RowOfObject(*form, NodeCatalogue::WriteObjects[WriteInterv]);
    ASSERT_TRUE(form->WriteRow(interval, QStringLiteral("120")));
    EXPECT_EQ(rig->Node->Configuration().IntervalMs, 120);
    // 120 is 0x78, and the raw text starts with the low byte.
    EXPECT_EQ(Cell(*form, interval, TParamModel::RawCol).left(2), QStringLiteral("78"));

    // Text that is no 16-bit value, or on RS485 more than the one byte the interval is read
    // in, writes nothing.
    const bool can = GetParam().IsCan;
    // 70000 is above 65535 and abc is no number, so both links refuse them. On CAN 300 is a good
    // value and is written further down.
    QStringList bad{"70000", "abc"};
    if (!can)
        bad << "300" << "-1";
    for (const QString& text : bad)
        EXPECT_FALSE(form->WriteRow(interval, text)) << text.toStdString();
    // One message per refused text: two on CAN, four on RS485. The earlier steps must not have
    // reported anything either, as the list is not cleared here.
    EXPECT_EQ(Errors.size(), bad.size());
    EXPECT_EQ(rig->Node->Configuration().IntervalMs, 120);
    // On CAN the interval is read as 16 bits, and written so.
    if (can) {
        ASSERT_TRUE(form->WriteRow(interval, QStringLiteral("300")));
        EXPECT_EQ(rig->Node->Configuration().IntervalMs, 300);
        EXPECT_EQ(Cell(*form, interval, TParamModel::ValueCol), QStringLiteral("300"));
    }
}

TEST_P(ParamFormTest, ValuesAreTypedInTheUnitTheRowShowsAndCheckedAsTheMainWindowChecks)
{
    auto rig = Rig(0x01);
    auto form = Form(*rig);
    const int low = RowOfObject(*form, NodeCatalogue::WriteObjects[WriteRangeL]);
    const int high = RowOfObject(*form, NodeCatalogue::WriteObjects[WriteRangeH]);
    // The row shows whole percent, and so it is typed: -50 is -50.0 %, not -5.0 %.
    ASSERT_TRUE(form->WriteRow(low, QStringLiteral("-50")));
    EXPECT_EQ(rig->Node->Configuration().RangeLow, -500);
    EXPECT_EQ(Cell(*form, low, TParamModel::ValueCol), QStringLiteral("-50"));
    ASSERT_TRUE(form->WriteRow(high, QStringLiteral("75")));
    EXPECT_EQ(rig->Node->Configuration().RangeHigh, 750);

    // What the main window refuses, the table refuses: nothing goes out, and 新值 shows the
    // value the node holds instead of the refused one.
    struct Bad {
        int Row;
        const char* Text;
        const char* Held;
    };
    // 50 lies below the upper end of 75, and -5 above the lower end of -50, so neither is refused
    // for crossing the other end: the sign is wrong for that row. -101 and 101 go beyond 100 %.
    // Hex and fractions are no whole percent.
    const Bad cases[] = {{low, "50", "-50"},    {low, "-101", "-50"}, {high, "101", "75"},
                         {high, "-5", "75"},    {low, "0x10", "-50"}, {high, "7.5", "75"}};
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.Text);
        Errors.clear();
        // The refused text is put into the edit field first, so that the check below can tell
        // whether WriteRow replaced it.
        Controls(*form).ValueEdit->setText(QString::fromLatin1(c.Text));
        EXPECT_FALSE(form->WriteRow(c.Row, Controls(*form).ValueEdit->text()));
        EXPECT_EQ(Errors.size(), 1);
        EXPECT_EQ(Controls(*form).ValueEdit->text(), QString::fromLatin1(c.Held));
    }
    EXPECT_EQ(rig->Node->Configuration().RangeLow, -500);
    EXPECT_EQ(rig->Node->Configuration().RangeHigh, 750);

    // The node address in hex, as its row shows it; more than 8 bits never goes out.
    const int node = RowOfObject(*form, NodeCatalogue::WriteObjects[WriteNode]);
    Errors.clear();
    EXPECT_FALSE(form->WriteRow(node, QStringLiteral("1FF")));
    EXPECT_EQ(Errors.size(), 1);
    QStringList asked;
    // Records each question and answers no.
    form->SetConfirm([&](QWidget*, const QString& q) {
        asked << q;
        return false;
    });
    Errors.clear();
    // 80 is hex here, 128 in decimal. Read as decimal 80 it would be a possible CAN node and there
    // would be no error. On RS485 the write fails because the question is answered no, which is no
    // error and brings no message.
    EXPECT_FALSE(form->WriteRow(node, QStringLiteral("80")));
    // CAN has no such node; RS485 asks first.
    EXPECT_EQ(Errors.size(), GetParam().IsCan ? 1 : 0);
    EXPECT_EQ(asked.size(), GetParam().IsCan ? 0 : 1);
    // The callback still answers no, so an address that both links allow has to go out without
    // depending on it.
    ASSERT_TRUE(form->WriteRow(node, QStringLiteral("2A")));
    EXPECT_EQ(rig->Node->Node(), 0x2A);
}

TEST_P(ParamFormTest, RowsWithoutAMeaningAreWrittenOnlyWhenConfirmed)
{
    auto rig = Rig(0x01);
    auto form = Form(*rig);
    const auto& rows = TParamTable::Rows();
    // Takes the first nameless row that can be both read and written, so no object number is fixed
    // here.
    const auto spare = std::find_if(rows.begin(), rows.end(), [](const ParamRow& r) {
        return r.Name.isEmpty() && r.Readable() && r.Writable();
    });
    // The iterator is dereferenced below, so the test has to end here if the table has no such
    // row.
    ASSERT_NE(spare, rows.end());
    const int at = form->Model()->RowOf(&*spare);
    int asked = 0;
    // Answers no to the first question and yes from the second on.
    form->SetConfirm([&](QWidget*, const QString&) { return ++asked > 1; });
    EXPECT_FALSE(form->WriteRow(at, QStringLiteral("0x1234")));
    // After a no the node has not even an entry for the object.
    EXPECT_EQ(rig->Node->Configuration().Spare.count(spare->Object), 0u);
    EXPECT_TRUE(form->WriteRow(at, QStringLiteral("0x1234")));
    EXPECT_EQ(asked, 2);
    // 0x1234 is shown with its low byte first, as 34 12.
    EXPECT_EQ(Cell(*form, at, TParamModel::RawCol).left(4), QStringLiteral("3412"));
}

TEST_P(ParamFormTest, TheZeroRowCalibratesOnlyWhenConfirmedAndSendsNoValue)
{
    auto rig = Rig(0x01);
    RecordingSink sent;
    // Records the exchanges on the line, so the test can see that a declined calibration sends
    // nothing at all.
    rig->Session().SetExchangeSink(&sent);
    // Gives the node a position other than the typed 555, so the zero it takes shows which of the
    // two was used.
    rig->Node->SetSetPoint(123, SimNode::NowMs());
    auto form = Form(*rig);
    const int zero = RowOfObject(*form, NodeCatalogue::WriteObjects[CZero]);
    bool confirm = false;
    form->SetConfirm([&](QWidget*, const QString&) { return confirm; });
    EXPECT_FALSE(form->WriteRow(zero, QStringLiteral("555")));
    EXPECT_TRUE(sent.Entries.empty());
    confirm = true;
    EXPECT_TRUE(form->WriteRow(zero, QStringLiteral("555")));
    // The node takes its own set point as zero; the typed 555 has no effect.
    EXPECT_EQ(rig->Node->Configuration().Zero, 123);
    // Guards the call of front() below.
    ASSERT_FALSE(sent.Entries.empty());
    // The four bytes from offset 4 stay zero in the first exchange. If the typed 555 had been
    // passed on, they would not.
    EXPECT_EQ(sent.Entries.front().Data.mid(4, 4), QByteArray(4, '\0'));
}

TEST_P(ParamFormTest, RefusalsAndSilenceShowInPlaceOfAValue)
{
    auto rig = Rig(0x01);
    auto form = Form(*rig);
    const int interval = RowOfObject(*form, NodeCatalogue::WriteObjects[WriteInterv]);
    form->ReadRow(interval);
    // Makes sure the row first holds a real value, so the dashes found later come from the refused
    // write.
    ASSERT_FALSE(Cell(*form, interval, TParamModel::RawCol).startsWith(u'-'));

    rig->Node->SetRefuseWrites(true);
    EXPECT_FALSE(form->WriteRow(interval, QStringLiteral("99")));
    const QString shown = Cell(*form, interval, TParamModel::ValueCol);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("拒绝"))) << shown.toStdString();
    // An abort code is expected in the text on CAN only.
    if (GetParam().IsCan) {
        EXPECT_TRUE(shown.contains(QStringLiteral("中止码"))) << shown.toStdString();
    }
    EXPECT_EQ(Cell(*form, interval, TParamModel::RawCol), QStringLiteral("--------"));
    EXPECT_NE(rig->Node->Configuration().IntervalMs, 99);

    // A node that has gone: the row says there is no answer, not the old value.
    rig->Node->SetNode(0x22);
    const int version = RowOfObject(*form, NodeCatalogue::ReadObjects[ReadSVer]);
    form->ReadRow(version);
    // Silence gives the same dashes in the raw column as a refusal; the value column has to carry
    // the explanation.
    EXPECT_EQ(Cell(*form, version, TParamModel::RawCol), QStringLiteral("--------"));
    EXPECT_FALSE(Cell(*form, version, TParamModel::ValueCol).isEmpty());
    EXPECT_NE(Cell(*form, version, TParamModel::ValueCol), QStringLiteral("V2.1"));
}

TEST_P(ParamFormTest, RestoreThroughTheWindowMakesTheNodesCompareEqual)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("node.json"));
    auto a = Rig(0x01);
    {
        // Two values differ from the defaults, so the backup has something to change in a node
        // that still has them.
        SimNode::Config cfg = a->Node->Configuration();
        cfg.IntervalMs = 77;
        cfg.RangeLow = -500;
        a->Node->SetConfiguration(cfg);
    }
    auto formA = Form(*a);
    ASSERT_TRUE(RunAndWait(*formA, &TParamForm::BackupTo, file))
        << Errors.join(u'\n').toStdString();

    auto b = Rig(0x01);
    auto formB = Form(*b);
    // Fills the table first, so that there are old values which the restore has to take off the
    // screen.
    RunAndWait(*formB, &TParamForm::ReadAll);
    const int interval = RowOfObject(*formB, NodeCatalogue::WriteObjects[WriteInterv]);
    const QString before = Cell(*formB, interval, TParamModel::RawCol);
    // Compare and restore show their progress; a restore cannot be stopped half-way.
    int stopOffered = 0;
    // Adds one for each step at which Stop is enabled. The count is checked after the restore, so
    // it covers the first comparison as well.
    QObject::connect(Controls(*formB).ReadBar, &QProgressBar::valueChanged, formB.get(),
                     [&] { stopOffered += Controls(*formB).StopBtn->isEnabled(); });
    // A comparison that finds differences returns false and lists them.
    EXPECT_FALSE(RunAndWait(*formB, &TParamForm::CompareWith, file));
    EXPECT_GT(Controls(*formB).DiffList->topLevelItemCount(), 0);
    EXPECT_GT(Controls(*formB).ReadBar->maximum(), 1);
    EXPECT_EQ(Controls(*formB).ReadBar->value(), Controls(*formB).ReadBar->maximum());
    // The comparison left the bar full. Without the reset, the check for a full bar after the
    // restore could pass on that old value.
    Controls(*formB).ReadBar->reset();
    // With this ticked the node also stores the restored values, which the check of SavedConfig
    // below relies on.
    Controls(*formB).SaveCheck->setChecked(true);
    // The restore holds the line of the link in force from its first row to its end: what
    // runs on that link (a cycle, reports) waits meanwhile.
    QSignalSpy held(&b->Session(), &TNodeSession::LineHeld);
    QSignalSpy released(&b->Session(), &TNodeSession::LineReleased);
    // One step without the line held turns this false for good.
    bool heldAtEveryStep = true;
    QObject::connect(Controls(*formB).ReadBar, &QProgressBar::valueChanged, formB.get(),
                     [&] { heldAtEveryStep = heldAtEveryStep && b->Session().IsHeld(); });
    ASSERT_TRUE(RunAndWait(*formB, &TParamForm::RestoreFrom, file))
        << Controls(*formB).ResultLabel->text().toStdString();
    EXPECT_TRUE(heldAtEveryStep);
    // Exactly one hold and one release: letting go between rows would give higher counts, even if
    // each step found the line held.
    EXPECT_EQ(held.count(), 1);
    EXPECT_EQ(released.count(), 1);
    EXPECT_FALSE(b->Session().IsHeld());
    EXPECT_EQ(Controls(*formB).ReadBar->value(), Controls(*formB).ReadBar->maximum());
    EXPECT_EQ(stopOffered, 0);
    EXPECT_EQ(b->Node->Configuration().IntervalMs, 77);
    EXPECT_EQ(b->Node->Configuration().RangeLow, -500);
    EXPECT_EQ(b->Node->SavedConfig().IntervalMs, 77);
    // Values read before the restore are no longer shown as if in force.
    EXPECT_NE(Cell(*formB, interval, TParamModel::RawCol), before);
    EXPECT_TRUE(RunAndWait(*formB, &TParamForm::CompareWith, file));
    EXPECT_EQ(Controls(*formB).DiffList->topLevelItemCount(), 0);

    // A damaged file is refused with nothing written.
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    // Half of the file is gone, so its JSON is no longer complete.
    damaged.resize(damaged.size() / 2);
    damaged.close();
    // A fresh node with default values, so an interval still at its default shows that nothing was
    // written.
    auto c = Rig(0x01);
    auto formC = Form(*c);
    EXPECT_FALSE(RunAndWait(*formC, &TParamForm::RestoreFrom, file));
    // The list was never cleared in this test, so the backup, both comparisons and the good
    // restore must have brought no message.
    EXPECT_EQ(Errors.size(), 1);
    EXPECT_EQ(c->Node->Configuration().IntervalMs, SimNode::Config().IntervalMs);
}

// A full read goes one row a tick: Stop, or closing the window, ends it between two rows and
// keeps the rows read; a restore cannot be stopped half-way, so closing the window during one
// closes it once the restore is over.
TEST_P(ParamFormTest, StopAndCloseEndARunBetweenRows)
{
    auto rig = Rig(0x01);
    auto form = Form(*rig);
    const ParamFormControls c = Controls(*form);
    const auto rowsShown = [&] {
        int shown = 0;
        for (int r = 0; r < form->Model()->rowCount(); ++r)
            shown += Cell(*form, r, TParamModel::RawCol).isEmpty() ? 0 : 1;
        return shown;
    };
    // Both passes use the same form, so the second also shows that a stopped run leaves the window
    // fit for another.
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "stop");
        form->show();
        // Has to exist before the run starts, or it could miss the end.
        QSignalSpy ended(form.get(), &TParamForm::RunFinished);
        const QMetaObject::Connection atThree =
            QObject::connect(c.ReadBar, &QProgressBar::valueChanged, form.get(), [&](int done) {
                // Acts from inside the signal of the third row. The run has to end there, without
                // a fourth row.
                if (done != 3)
                    return;
                EXPECT_TRUE(c.StopBtn->isEnabled());
                EXPECT_FALSE(c.ReadAllBtn->isEnabled());
                if (close)
                    form->reject();
                else
                    c.StopBtn->click();
            });
        ASSERT_TRUE(form->ReadAll());
        // In the second pass the table still had three rows from the first, so zero also means
        // that ReadAll empties it at once, before the first row is read.
        EXPECT_EQ(rowsShown(), 0); // nothing is read inside the click
        // Waiting turns the event loop, which the ticks of the read need.
        ASSERT_TRUE(ended.wait(60000));
        // The handler refers to this pass's loop variable and must not fire in the next pass.
        QObject::disconnect(atThree);
        // The signal's argument is false for a run that was cut short.
        EXPECT_FALSE(ended.first().at(0).toBool());
        EXPECT_FALSE(form->Running());
        EXPECT_EQ(rowsShown(), 3);
        EXPECT_TRUE(c.ReadAllBtn->isEnabled());
        EXPECT_FALSE(c.StopBtn->isEnabled());
        // Stop leaves the window open, closing hides it.
        EXPECT_EQ(form->isVisible(), !close);
    }

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("node.json"));
    ASSERT_TRUE(RunAndWait(*form, &TParamForm::BackupTo, file));
    SimNode::Config cfg = rig->Node->Configuration();
    const int interval = cfg.IntervalMs;
    // Moves the node away from the backup, so that the restore has a value to bring back.
    cfg.IntervalMs = interval + 11;
    rig->Node->SetConfiguration(cfg);
    form->show();
    QSignalSpy ended(form.get(), &TParamForm::RunFinished);
    bool closedBeforeTheEnd = false;
    QObject::connect(c.ReadBar, &QProgressBar::valueChanged, form.get(), [&] {
        // The bar may also change outside a run; such changes are not counted.
        if (!form->Running())
            return;
        EXPECT_FALSE(c.StopBtn->isEnabled());
        // Asks to close at every step. The window has to stay visible until the run is over.
        form->reject();
        closedBeforeTheEnd |= !form->isVisible();
    });
    ASSERT_TRUE(form->RestoreFrom(file));
    ASSERT_TRUE(ended.wait(60000));
    // True here means the restore went through to its end in spite of the requests to close.
    EXPECT_TRUE(ended.first().at(0).toBool()) << c.ResultLabel->text().toStdString();
    EXPECT_FALSE(closedBeforeTheEnd);
    // The request to close was kept and carried out after the run.
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(rig->Node->Configuration().IntervalMs, interval);
}

// The case name is appended to the test name, as in
// Links/ParamFormTest.StopAndCloseEndARunBetweenRows/Can.
INSTANTIATE_TEST_SUITE_P(Links, ParamFormTest, testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The settings dialog's scan button in the main window, against veldrin-node serving three
// addresses on a pseudo-terminal.
TEST(ParamFormBackup, ANodeThatDoesNotAnswerLeavesNoFile)
{
    SimLinkRig rig(false, false, 0x01);
    ASSERT_EQ(rig.Open(), QString());
    // The link is open, but the node has moved to 22 while the session still asks for 01, so the
    // backup gets no answer.
    rig.Node->SetNode(0x22);
    TParamForm form(rig.Session());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("none.json"));
    EXPECT_FALSE(RunAndWait(form, &TParamForm::BackupTo, file));
    // Not even an empty or partial file may remain, as it could be taken for a backup. The reason
    // appears in the result label.
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(Controls(form).ResultLabel->text().isEmpty());
}

TEST(ScanDialog, FindsEveryNodeAndThePickFillsTheSettingsDialog)
{
    QProcess node;
    const QString pty = NodeProcess::Start(node, {"--pty", "--node", "01,05,7F"}, 30000);
    // Start gives the path of the pseudo-terminal; anything else means the program did not come
    // up, and its error output is shown.
    ASSERT_TRUE(pty.startsWith("/dev/")) << node.readAllStandardError().toStdString();
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("VeldrinE.INI"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // PortName leads the main window to the pseudo-terminal. NodeAddr=1 is the value that has to
    // survive the pick of another node below.
    f.write("[Set]\nPortNo=1\nSerialBaud=115200\nCANBaud=500000\nNodeAddr=1\nIsExt=0\nIsCAN=0\n"
            "IsCard=0\nPortName=" + pty.toLatin1() + "\n");
    // Writes the buffered text out before the main window reads the file.
    f.close();
    TMainForm form(ini);
    TCommSetDlg* settings = form.GetCommSetDlg();
    settings->show();

    QStringList found;
    QString linkShown;
    // Stays -1 if the scan was never seen between the two addresses.
    int listedWhileRunning = -1;
    // The click on the scan button returns only when the modal dialog closes. This is queued
    // beforehand, so it runs in the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* scan = qobject_cast<TScanDlg*>(QApplication::activeModalWidget());
        // Without a scan dialog the lists stay empty and the checks after the click fail.
        if (!scan)
            return;
        auto* nodes = scan->findChild<QTreeWidget*>("NodeList");
        auto* bar = scan->findChild<QProgressBar*>("ScanBar");
        linkShown = scan->findChild<QLabel*>("LinkLabel")->text();
        // Between addresses 05 and 7F the first two nodes are listed while the scan goes on.
        QTimer watch;
        // Looks every millisecond and keeps the last count taken in that range.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (scan->Running() && bar->value() > 0x05 && bar->value() < 0x7F)
                listedWhileRunning = nodes->topLevelItemCount();
        });
        watch.start(1);
        QSignalSpy ended(scan, &TScanDlg::ScanEnded);
        scan->RunScan();
        ASSERT_TRUE(ended.wait(60000));
        // Joins the address and version columns, giving texts such as 05 V2.1.
        for (int i = 0; i < nodes->topLevelItemCount(); ++i)
            found << nodes->topLevelItem(i)->text(0) + u' ' + nodes->topLevelItem(i)->text(2);
        // Picks the second node, 05, because the first is the address already set and would not
        // show whether the pick was taken over.
        if (nodes->topLevelItemCount() > 1)
            nodes->setCurrentItem(nodes->topLevelItem(1));
        // Accepts the pick and ends the dialog, which lets the click below return.
        scan->findChild<QPushButton*>("UseBtn")->click();
    });
    // Blocks until the queued steps above are through, so the values they captured can be checked
    // from here on.
    Controls(*settings).ScanBtn->click();
    EXPECT_TRUE(linkShown.contains(pty)) << linkShown.toStdString();
    EXPECT_EQ(found, QStringList({"01 V2.1", "05 V2.1", "7F V2.1"}));
    EXPECT_EQ(listedWhileRunning, 2);
    EXPECT_EQ(Controls(*settings).CommNodeEdit->text(), QStringLiteral("05"));
    // The settings in force are untouched until the dialog is confirmed.
    EXPECT_EQ(settings->Settings().NodeAddr, 1);
    settings->hide();
    // The program has to end before its QProcess goes out of scope, as destroying a running one
    // kills it.
    node.terminate();
    node.waitForFinished(10000);
}

} // namespace
