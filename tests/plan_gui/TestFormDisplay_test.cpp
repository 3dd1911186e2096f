// What the test window shows of a run: measured values whole, the plot of a clicked step, the
// plot in the window's dark style, and its reports opened (or why not, with the folder offered)
// from the run just ended and from a history row.
#include "app/AppStyle.h"
#include "app/ErrorBox.h"
#include "app/ReportOpener.h"
#include "app/TMainForm.h"
#include "app/TTestForm.h"
#include "tests/support/TempIniFile.h"
#include "tests/support/TestWindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

constexpr int RunTimeoutMs = 60000;

// Two moves with motion to plot, and a read without.
const char* const Plan = R"(name: display check
steps:
  - read: version
    equal: V2.1
  - move: 40
    band: 1
    timeout: 3 s
    limits: {time: 1500, overshoot: 5}
  - move: -30
    band: 1
    timeout: 3 s
    limits: {time: 1500, overshoot: 5}
  - write: rangeh
    value: 80
    unit: "%"
)";

class TestFormDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("XDG_DATA_HOME", Dir.filePath("data").toLocal8Bit());
        SheetBefore = qApp->styleSheet();
        ASSERT_TRUE(AppStyle::Apply(*qApp, nullptr));
        ASSERT_TRUE(Ini.Put("[Set]\nIsCAN=0\nIsCard=0\nNodeAddr=1\n"));
        MainFormOptions options = SimulatedMainForm();
        options.SimRate = 1.0;
        Main = std::make_unique<TMainForm>(Ini.Path(), options);
        // What the main window showed before the plan wrote it.
        Main->findChild<QPushButton*>("ReadRangeHBtn")->click();
        Form = OpenTestWindow(*Main);
        ASSERT_NE(Form, nullptr);
        Form->findChild<QLineEdit*>("ReportEdit")->setText(Dir.filePath("reports"));
        QFile plan(Dir.filePath("display.yaml"));
        ASSERT_TRUE(plan.open(QIODevice::WriteOnly));
        plan.write(Plan);
        plan.close();
        ASSERT_TRUE(Form->LoadPlan(plan.fileName()));
        Form->findChild<QLineEdit*>("LabelEdit")->setText("SN-7");
        ASSERT_TRUE(Form->StartRun());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->IsRunning(); }, RunTimeoutMs));
        ASSERT_TRUE(QFileInfo::exists(Form->LastReport()));
    }
    void TearDown() override
    {
        ReportOpener::SetLauncher({});
        ErrorBox::SetAsker({});
        Main.reset();
        qApp->setStyleSheet(SheetBefore);
        qunsetenv("XDG_DATA_HOME");
    }

    QString Status() const { return Form->findChild<QLabel*>("StatusLabel")->text(); }

    QTemporaryDir Dir;
    TempIniFile Ini;
    QString SheetBefore;
    std::unique_ptr<TMainForm> Main;
    TTestForm* Form = nullptr;
};

// The main window's fields the plan wrote are read again once it ends; the set-point it sent is
// marked, as it cannot be read back.
TEST_F(TestFormDisplay, FieldsThePlanWroteAreReadAgain)
{
    auto* high = Main->findChild<QLineEdit*>("RangeHEdit");
    EXPECT_EQ(high->text(), QStringLiteral("80"));
    EXPECT_FALSE(Main->IsStale(high)) << Main->StaleWhy(high).toStdString();
    auto* pwm = Main->findChild<QLineEdit*>("PWMEdit");
    EXPECT_TRUE(Main->IsStale(pwm));
    EXPECT_TRUE(Main->StaleWhy(pwm).contains(QStringLiteral("测试计划"))) << Main->StaleWhy(pwm).toStdString();
}

TEST_F(TestFormDisplay, MeasuredValuesShowWhole)
{
    auto* list = Form->findChild<QTreeWidget*>("StepList");
    QTreeWidgetItem* move = list->topLevelItem(1);
    const QStringList lines = move->text(3).split(u'\n');
    ASSERT_GE(lines.size(), 2) << move->text(3).toStdString();
    // The row is as tall as its values, one a line, and every column's tooltip has them all.
    EXPECT_GE(list->visualItemRect(move).height(), lines.size() * list->fontMetrics().height());
    for (int col = 0; col < 4; ++col)
        for (const QString& line : lines)
            EXPECT_TRUE(move->toolTip(col).contains(line)) << col << " " << line.toStdString();
}

TEST_F(TestFormDisplay, TheClickedStepsPlotIsShownInTheWindowsDarkStyle)
{
    auto* list = Form->findChild<QTreeWidget*>("StepList");
    auto* plot = Form->findChild<QLabel*>("PlotView");
    const QImage last = plot->pixmap().toImage();
    ASSERT_FALSE(last.isNull());
    // On the window's dark background, not white.
    EXPECT_LT(last.pixelColor(2, 2).lightness(), 128) << last.pixelColor(2, 2).name().toStdString();
    list->setCurrentItem(list->topLevelItem(1));
    const QImage first = plot->pixmap().toImage();
    EXPECT_NE(first, last); // the move to 40, not the one to -30
    list->setCurrentItem(list->topLevelItem(2));
    EXPECT_EQ(plot->pixmap().toImage(), last);
    // A step without motion has no plot, and says so; the plot stays.
    list->setCurrentItem(list->topLevelItem(0));
    EXPECT_EQ(plot->pixmap().toImage(), last);
    EXPECT_TRUE(Status().contains(QStringLiteral("没有运动曲线"))) << Status().toStdString();
}

TEST_F(TestFormDisplay, AReportThatCannotBeOpenedSaysWhyAndOffersItsFolder)
{
    QStringList opened;
    bool folderOpens = true;
    ReportOpener::SetLauncher([&](const QString& path, QObject*, const ReportOpener::Done& done) {
        opened << path;
        if (QFileInfo(path).isDir())
            done(folderOpens, folderOpens ? QString() : QStringLiteral("no file manager"));
        else
            done(false, QStringLiteral("no browser"));
    });
    QStringList asked;
    ErrorBox::SetAsker([&](QWidget*, const QString& q) {
        asked << q;
        return true;
    });
    const QString report = Form->LastReport();
    const QString folder = QFileInfo(report).absolutePath();
    Form->findChild<QPushButton*>("OpenReportBtn")->click();
    ASSERT_EQ(opened, QStringList({report, folder}));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("no browser"))) << asked[0].toStdString();
    EXPECT_TRUE(asked[0].contains(QDir::toNativeSeparators(folder))) << asked[0].toStdString();
    EXPECT_TRUE(Status().contains(QDir::toNativeSeparators(folder))) << Status().toStdString();

    // Neither opens: both are said, and where the report is.
    folderOpens = false;
    opened.clear();
    Form->findChild<QPushButton*>("OpenReportBtn")->click();
    EXPECT_EQ(opened.size(), 2);
    EXPECT_TRUE(Status().contains(QStringLiteral("no browser"))) << Status().toStdString();
    EXPECT_TRUE(Status().contains(QStringLiteral("no file manager"))) << Status().toStdString();
    EXPECT_TRUE(Status().contains(QDir::toNativeSeparators(report))) << Status().toStdString();
}

TEST_F(TestFormDisplay, AHistoryRowOpensThatRunsReport)
{
    QStringList opened;
    ReportOpener::SetLauncher([&](const QString& path, QObject*, const ReportOpener::Done& done) {
        opened << path;
        done(true, {});
    });
    Form->findChild<QLineEdit*>("HistLabelEdit")->setText("SN-7");
    Form->ShowHistory();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->HistoryPending(); }, RunTimeoutMs));
    auto* history = Form->findChild<QTableWidget*>("HistoryTable");
    ASSERT_EQ(history->rowCount(), 1);
    emit history->cellActivated(0, 1);
    EXPECT_EQ(opened, QStringList{Form->LastReport()}) << Status().toStdString();
    // A report that is no longer there is said, with where it was looked for.
    ASSERT_TRUE(QFile::remove(Form->LastReport()));
    opened.clear();
    emit history->cellActivated(0, 1);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(Status().contains(QDir::toNativeSeparators(Form->LastReport()))) << Status().toStdString();
}
} // namespace
