// The test window runs a plan's setup, retried steps, waits and cleanup: a row for each step
// and for each attempt tried again, numbered as the run numbers them.
#include "app/TMainForm.h"
#include "app/TTestForm.h"
#include "plan/TRunResult.h"
#include "tests/support/TempIniFile.h"
#include "tests/support/TestWindow.h"

#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

const char* const Plan = R"(name: flow
setup:
  - read: version
steps:
  - read: current
    max: 0.001
    retry: 1
  - wait: 100 ms
  - move: 20
    band: 2
    timeout: 5 s
cleanup:
  - move: 0
    band: 2
    timeout: 5 s
)";

TEST(TestFormFlow, SetupRetriesWaitsAndCleanupEachHaveTheirRow)
{
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.filePath("data").toLocal8Bit());
    TempIniFile ini;
    ASSERT_TRUE(ini.Put("[Set]\nIsCAN=0\nIsCard=0\nNodeAddr=1\n"));
    MainFormOptions options = SimulatedMainForm();
    options.SimRate = 1.0;
    auto main = std::make_unique<TMainForm>(ini.Path(), options);
    TTestForm* form = OpenTestWindow(*main);
    ASSERT_NE(form, nullptr);
    form->findChild<QLineEdit*>("ReportEdit")->setText(dir.filePath("reports"));
    QFile plan(dir.filePath("flow.yaml"));
    ASSERT_TRUE(plan.open(QIODevice::WriteOnly));
    plan.write(Plan);
    plan.close();
    ASSERT_TRUE(form->LoadPlan(plan.fileName()));
    auto* list = form->findChild<QTreeWidget*>("StepList");
    ASSERT_EQ(list->topLevelItemCount(), 5);
    form->findChild<QLineEdit*>("LabelEdit")->setText("SN-9");
    ASSERT_TRUE(form->StartRun());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->IsRunning(); }, 60000));

    struct Row {
        const char* Name;
        Verdict Result;
    };
    const Row rows[] = {{"setup read version", Verdict::Pass}, {"read current", Verdict::Fail},
                        {"read current", Verdict::Fail},       {"wait 100 ms", Verdict::Pass},
                        {"move 20", Verdict::Pass},            {"cleanup move 0", Verdict::Pass}};
    ASSERT_EQ(list->topLevelItemCount(), int(std::size(rows)));
    for (int i = 0; i < int(std::size(rows)); ++i) {
        SCOPED_TRACE(i);
        QTreeWidgetItem* item = list->topLevelItem(i);
        EXPECT_EQ(item->text(0), QString::number(i + 1));
        EXPECT_EQ(item->text(1).toStdString(), rows[i].Name);
        EXPECT_EQ(item->text(2), VerdictText::Shown(rows[i].Result));
    }
    EXPECT_TRUE(list->topLevelItem(1)->text(3).contains("第 1 次尝试，再试")) << list->topLevelItem(1)->text(3).toStdString();
    main.reset();
    qunsetenv("XDG_DATA_HOME");
}

// An input step asks in a dialog; the answer typed is what the step keeps.
TEST(TestFormFlow, AnInputIsAskedInADialog)
{
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.filePath("data").toLocal8Bit());
    TempIniFile ini;
    ASSERT_TRUE(ini.Put("[Set]\nIsCAN=0\nIsCard=0\nNodeAddr=1\n"));
    auto main = std::make_unique<TMainForm>(ini.Path(), SimulatedMainForm());
    TTestForm* form = OpenTestWindow(*main);
    ASSERT_NE(form, nullptr);
    form->findChild<QLineEdit*>("ReportEdit")->setText(dir.filePath("reports"));
    QFile plan(dir.filePath("input.yaml"));
    ASSERT_TRUE(plan.open(QIODevice::WriteOnly));
    plan.write("steps:\n  - input: Serial number of the lever\n    pattern: 'SN[0-9]{6}'\n");
    plan.close();
    ASSERT_TRUE(form->LoadPlan(plan.fileName()));
    form->findChild<QLineEdit*>("LabelEdit")->setText("SN-10");
    ASSERT_TRUE(form->StartRun());
    QInputDialog* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (box = form->findChild<QInputDialog*>("InputBox")) != nullptr; }, 60000));
    EXPECT_TRUE(box->labelText().contains("Serial number of the lever"));
    EXPECT_TRUE(box->labelText().contains("SN[0-9]{6}"));
    box->setTextValue("SN000042");
    box->accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->IsRunning(); }, 60000));
    QTreeWidgetItem* row = form->findChild<QTreeWidget*>("StepList")->topLevelItem(0);
    EXPECT_EQ(row->text(2), VerdictText::Shown(Verdict::Pass));
    EXPECT_TRUE(row->text(3).contains("SN000042")) << row->text(3).toStdString();
    main.reset();
    qunsetenv("XDG_DATA_HOME");
}

} // namespace
