// Windows the first paint does not need are made on first use, with everything that came
// before them, and without writing the settings file.
#include "app/TMainForm.h"
#include "app/TPlotForm.h"
#include "app/TRecForm.h"
#include "app/TRecordModel.h"
#include "app/WindowPlacement.h"
#include "link/RecordFile.h"
#include "node/ValueFormat.h"
#include "settings/TCommSetDlg.h"
#include "tests/support/FormControls.h"
#include "tests/support/NextModal.h"
#include "tests/support/TempIniFile.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

class DeferredWindows : public ::testing::Test {
protected:
    TempIniFile Ini;

    // The window as the program starts it: on the simulated node, shown.
    std::unique_ptr<TMainForm> Start()
    {
        MainFormOptions options;
        options.Simulate = true;
        auto form = std::make_unique<TMainForm>(Ini.Path(), options);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }

    static void ExpectNoneMade(const TMainForm& form)
    {
        EXPECT_EQ(form.findChild<TPlotForm*>(), nullptr);
        EXPECT_EQ(form.findChild<TRecForm*>(), nullptr);
        EXPECT_EQ(form.findChild<TCommSetDlg*>(), nullptr);
    }

    // A set-point, a position and the version: frames both ways.
    static void Exchange(TMainForm& form)
    {
        Control<QLineEdit>(form, "PWMEdit")->setText(QStringLiteral("12.5"));
        QTest::keyClick(Control<QLineEdit>(form, "PWMEdit"), Qt::Key_Return);
        Control<QPushButton>(form, "ReadPosBtn")->click();
        Control<QPushButton>(form, "ReadSVerBtn")->click();
        EXPECT_EQ(Control<QLineEdit>(form, "SVerLabel")->text(), QStringLiteral("V2.1"));
    }

    // Every frame the record window shows, opened modally as its button does.
    static std::vector<RecordFrame> OpenRecord(TMainForm& form, QRect* placed = nullptr)
    {
        std::vector<RecordFrame> frames;
        AnswerNextModal(QDialog::Rejected, [&](QDialog& modal) {
            auto* rec = qobject_cast<TRecForm*>(&modal);
            ASSERT_NE(rec, nullptr);
            if (placed)
                *placed = rec->geometry();
            TRecordModel* rows = rec->Model();
            rows->Flush();
            for (int row = 0; row < rows->rowCount(); ++row)
                if (!rows->IsMarker(row))
                    frames.push_back(rows->Frame(row));
        });
        Control<QPushButton>(form, "CommRecBtn")->click();
        return frames;
    }
};

// Whatever the file holds, start-up makes none of the windows and writes nothing.
TEST_F(DeferredWindows, NoneIsMadeAtStartUp)
{
    const QByteArray files[] = {
        "",
        "[Set]\nNodeAddr=1\nRecordLimit=100\n",
        "[Set]\nLogFile=" + Ini.FilePath("run.csv").toUtf8() + "\n",
        "[Window]\nRecForm=60,80,700,420\nPlotForm=20,30,600,400\n",
    };
    for (const QByteArray& file : files) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(Ini.Put(file));
        const std::unique_ptr<TMainForm> form = Start();
        ExpectNoneMade(*form);
        EXPECT_EQ(Ini.Get(), file);
    }
}

TEST_F(DeferredWindows, ThePlotIsMadeOnFirstUseWithTheSamplesBeforeIt)
{
    ASSERT_TRUE(Ini.Put("[Set]\nNodeAddr=1\n"));
    const QByteArray before = Ini.Get();
    const std::unique_ptr<TMainForm> started = Start();
    TMainForm& form = *started;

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
    EXPECT_EQ(Ini.Get(), before);
}

// The log the settings file names takes every frame from the start with the record window
// never made; when it is made, it shows the same frames, numbered from 1, at the times they
// came, not when it opened.
TEST_F(DeferredWindows, TheRecordWindowShowsEveryFrameSinceTheStartAsTheLogHasThem)
{
    const QString logName = Ini.FilePath(QStringLiteral("run.csv"));
    ASSERT_TRUE(Ini.Put("[Set]\nNodeAddr=1\nLogFile=" + logName.toUtf8() + "\n"));
    const int64_t startUs = QDateTime::currentMSecsSinceEpoch() * 1000;
    std::vector<RecordFrame> shown;
    int64_t exchangedUs = 0;
    {
        const std::unique_ptr<TMainForm> form = Start();
        Exchange(*form);
        exchangedUs = QDateTime::currentMSecsSinceEpoch() * 1000;
        EXPECT_TRUE(form->Logging().IsLogging());
        EXPECT_EQ(form->findChild<TRecForm*>(), nullptr);
        QTest::qWait(100); // what the window stamped when made would lie this much later
        shown = OpenRecord(*form);
        EXPECT_TRUE(Controls(*form->GetRecForm()).LogCheck->isChecked());
    }
    ASSERT_GE(shown.size(), 6u);
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i].Number, int64_t(i + 1));
        // Two clocks map the arrivals to the wall clock: a millisecond between them.
        EXPECT_GE(shown[i].TimeUs, startUs - 1000);
        EXPECT_LE(shown[i].TimeUs, exchangedUs + 1000);
    }
    std::vector<RecordFrame> logged;
    QString error;
    ASSERT_TRUE(RecordFile::Load(logName, &logged, &error)) << error.toStdString();
    ASSERT_EQ(logged.size(), shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(double(logged[i].TimeUs), double(shown[i].TimeUs), 1000.0);
        logged[i].TimeUs = shown[i].TimeUs;
        EXPECT_EQ(logged[i], shown[i]);
    }
}

// Made on first open, the dialog shows what the link uses (here what the simulated node
// filled in, which the file leaves unset); OK saves and reopens the link as chosen.
TEST_F(DeferredWindows, TheSettingsDialogShowsTheSettingsInForceAndOkReopensTheLink)
{
    ASSERT_TRUE(Ini.Put("[Set]\nIsCAN=0\n"));
    const std::unique_ptr<TMainForm> started = Start();
    TMainForm& form = *started;
    const CommSettings inForce = form.Settings();
    ASSERT_EQ(inForce.SerialBaud, 115200);
    ASSERT_NE(inForce.NodeAddr, 0);
    EXPECT_EQ(Control<QComboBox>(form, "BaudSel")->currentText(), QStringLiteral("115.2k"));
    ASSERT_TRUE(form.LinkStateText().contains(QStringLiteral("RS485"))) << form.LinkStateText().toStdString();

    bool seen = false;
    AnswerNextModal(QDialog::Accepted, [&](QDialog& modal) {
        auto* dlg = qobject_cast<TCommSetDlg*>(&modal);
        ASSERT_NE(dlg, nullptr);
        seen = true;
        EXPECT_TRUE(Controls(*dlg).SerialCheck->isChecked());
        EXPECT_EQ(Controls(*dlg).SerialBaudSel->currentText(), QStringLiteral("115.2k"));
        EXPECT_EQ(Controls(*dlg).CANBaudSel->currentText(), QStringLiteral("250k"));
        EXPECT_EQ(Controls(*dlg).CommNodeEdit->text(), ValueFormat::Hex2(inForce.NodeAddr));
        Controls(*dlg).CANCheck->click();
    });
    Control<QPushButton>(form, "CommSetBtn")->click();
    ASSERT_TRUE(seen);
    EXPECT_EQ(form.GetCommSetDlg(), form.findChild<TCommSetDlg*>());
    EXPECT_TRUE(form.Settings().IsCAN);
    EXPECT_TRUE(form.LinkStateText().contains(QStringLiteral("CAN 250k"))) << form.LinkStateText().toStdString();
    EXPECT_FALSE(Control<QComboBox>(form, "PriEdit")->isHidden());
    EXPECT_EQ(Control<QComboBox>(form, "BaudSel")->currentText(), QStringLiteral("250k"));
    EXPECT_TRUE(Ini.Get().contains("IsCAN=1"));
    Control<QLineEdit>(form, "SVerLabel")->clear();
    Control<QPushButton>(form, "ReadSVerBtn")->click();
    EXPECT_EQ(Control<QLineEdit>(form, "SVerLabel")->text(), QStringLiteral("V2.1"));
}

// The first run moves the record window and confirms the settings; the second starts on that
// file without writing it, works, and opens the window where it was left.
TEST_F(DeferredWindows, ASecondStartOnTheFileTheFirstLeftWorks)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect left(available.topLeft() + QPoint(40, 30), QSize(500, 350));
    {
        const std::unique_ptr<TMainForm> form = Start();
        Exchange(*form);
        TRecForm* rec = form->GetRecForm();
        rec->show();
        QTest::qWait(WindowPlacement::SettleMs * 2);
        rec->setGeometry(left);
        rec->hide();
        AnswerNextModal(QDialog::Accepted);
        Control<QPushButton>(*form, "CommSetBtn")->click();
    }
    const QByteArray leftFile = Ini.Get();
    ASSERT_TRUE(leftFile.contains("[Window]")) << leftFile.toStdString();
    ASSERT_TRUE(leftFile.contains("NodeAddr=")) << leftFile.toStdString();

    const std::unique_ptr<TMainForm> form = Start();
    ExpectNoneMade(*form);
    Exchange(*form);
    const int64_t frames = form->Record().RunningNumber();
    QRect placed;
    EXPECT_EQ(int64_t(OpenRecord(*form, &placed).size()), frames);
    EXPECT_EQ(placed, left);
    EXPECT_EQ(Ini.Get(), leftFile);
}

} // namespace
