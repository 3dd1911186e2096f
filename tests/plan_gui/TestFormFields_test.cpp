// The test window remembers what it was last run with in [Test] of the settings file, so the
// next start of the program on the same file begins there; the plan path may be typed as well
// as chosen.
#include "app/TMainForm.h"
#include "app/TTestForm.h"
#include "tests/support/TempIniFile.h"
#include "tests/support/TestWindow.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int RunTimeoutMs = 60000;
const QByteArray SetSection = "[Set]\nIsCAN=0\nIsCard=0\nNodeAddr=1\n; kept as it is\nSomethingElse=7\n";

class TestFormFieldsTest : public testing::Test {
protected:
    void SetUp() override
    {
        qputenv("XDG_DATA_HOME", Dir.filePath("data").toLocal8Bit());
        ASSERT_TRUE(Ini.Put(SetSection));
    }
    void TearDown() override { qunsetenv("XDG_DATA_HOME"); }

    // A start of the program on the settings file: the main window and its test window.
    TTestForm* Open()
    {
        Form = nullptr;
        Main.reset();
        Main = std::make_unique<TMainForm>(Ini.Path(), SimulatedMainForm());
        Form = OpenTestWindow(*Main);
        return Form;
    }

    template <class T>
    T* Child(const char* name)
    {
        T* w = Form->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    QString WritePlan(const QString& name, const QByteArray& text)
    {
        QFile f(Dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    }

    // Types into a field as a person does and leaves it with Enter.
    void Type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    QTemporaryDir Dir;
    TempIniFile Ini;
    std::unique_ptr<TMainForm> Main;
    TTestForm* Form = nullptr;
};

TEST_F(TestFormFieldsTest, FieldsOfTheLastRunAreThereAtTheNextStart)
{
    const QString plan = WritePlan("typed.yaml", "steps:\n  - read: version\n    equal: V2.1\n");
    ASSERT_NE(Open(), nullptr);
    // Nothing was remembered yet: nothing is loaded and the file is as it was.
    EXPECT_TRUE(Child<QLineEdit>("PlanEdit")->text().isEmpty());
    EXPECT_FALSE(Child<QPushButton>("StartBtn")->isEnabled());

    Type(Child<QLineEdit>("PlanEdit"), plan);
    ASSERT_TRUE(Child<QPushButton>("StartBtn")->isEnabled()) << Child<QLabel>("StatusLabel")->text().toStdString();
    Child<QLineEdit>("OperatorEdit")->setText(QStringLiteral("王工"));
    Child<QLineEdit>("BenchEdit")->setText("bench 3\nPortName=/dev/evil"); // a pasted line break
    const QString reports = Dir.filePath("reports/${label}");
    Child<QLineEdit>("ReportEdit")->setText(reports);
    Child<QLineEdit>("LogEdit")->setText(Dir.filePath("logs/${label}.log"));
    Child<QCheckBox>("LogCheck")->setChecked(true);
    EXPECT_EQ(Ini.Get(), SetSection); // choosing alone writes nothing
    Type(Child<QLineEdit>("LabelEdit"), "U-1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->IsRunning(); }, RunTimeoutMs));

    // The link settings and the lines the tool does not know are untouched; the pasted line
    // break did not become a line of its own.
    const QByteArray file = Ini.Get();
    EXPECT_TRUE(file.startsWith(SetSection)) << file.toStdString();
    EXPECT_TRUE(file.contains("\n[Test]\n")) << file.toStdString();
    EXPECT_FALSE(file.contains("\nPortName=")) << file.toStdString();

    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(QDir::fromNativeSeparators(Child<QLineEdit>("PlanEdit")->text()), plan);
    EXPECT_TRUE(Child<QPushButton>("StartBtn")->isEnabled());
    EXPECT_EQ(Child<QLineEdit>("OperatorEdit")->text(), QStringLiteral("王工"));
    EXPECT_EQ(Child<QLineEdit>("BenchEdit")->text(), "bench 3 PortName=/dev/evil");
    EXPECT_EQ(Child<QLineEdit>("ReportEdit")->text(), reports);
    EXPECT_EQ(Child<QLineEdit>("LogEdit")->text(), Dir.filePath("logs/${label}.log"));
    EXPECT_TRUE(Child<QCheckBox>("LogCheck")->isChecked());
    // The same run again changes nothing in the file.
    Type(Child<QLineEdit>("LabelEdit"), "U-2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->IsRunning(); }, RunTimeoutMs));
    EXPECT_EQ(Ini.Get(), file);
}

TEST_F(TestFormFieldsTest, PlanThatIsGoneOrTypedWrongIsSaidAndStartWaits)
{
    const QString plan = WritePlan("gone.yaml", "steps:\n  - read: version\n");
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(Form->LoadPlan(plan));
    Type(Child<QLineEdit>("LabelEdit"), "U-1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->IsRunning(); }, RunTimeoutMs));
    ASSERT_TRUE(QFile::remove(plan));

    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(QDir::fromNativeSeparators(Child<QLineEdit>("PlanEdit")->text()), plan); // still shown, to put right
    EXPECT_FALSE(Child<QPushButton>("StartBtn")->isEnabled());
    EXPECT_FALSE(Child<QLabel>("StatusLabel")->text().isEmpty());

    Type(Child<QLineEdit>("PlanEdit"), Dir.filePath("nowhere.yaml"));
    EXPECT_FALSE(Child<QPushButton>("StartBtn")->isEnabled());
    EXPECT_TRUE(Child<QLabel>("StatusLabel")->text().contains("nowhere.yaml"))
        << Child<QLabel>("StatusLabel")->text().toStdString();
}

TEST_F(TestFormFieldsTest, LabelRuleIsTheCommandLinesWithThePatternOfTheSettingsFile)
{
    ASSERT_TRUE(Ini.Put(SetSection + "[Test]\nLabelPattern=^SN[0-9]{6}$\n"));
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(Form->LoadPlan(WritePlan("id.yaml", "steps:\n  - read: version\n")));
    auto* label = Child<QLineEdit>("LabelEdit");
    auto* status = Child<QLabel>("StatusLabel");
    EXPECT_TRUE(label->toolTip().contains("^SN[0-9]{6}$")) << label->toolTip().toStdString();
    const struct {
        QString Label;
        const char* Said;
    } refused[] = {
        {"U-1", "^SN[0-9]{6}$"},
        {"SN\t123456", "U+0009"},
        {QString::fromUtf8("SN123456\xE2\x80\xAE"), "U+202E"},
        {QString(65, u'9'), "65"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Said);
        label->setText(c.Label);
        EXPECT_FALSE(Form->StartRun());
        EXPECT_FALSE(Form->IsRunning());
        EXPECT_TRUE(status->text().contains(c.Said)) << status->text().toStdString();
        EXPECT_EQ(label->text(), c.Label); // kept, to be put right
        EXPECT_EQ(label->selectedText(), c.Label); // and replaced by the next scan
    }
    // Scanned again over the refused one.
    label->setFocus();
    QTest::keyClicks(label, " SN123456");
    QTest::keyClick(label, Qt::Key_Return);
    ASSERT_TRUE(Form->IsRunning()) << status->text().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->IsRunning(); }, RunTimeoutMs));
    EXPECT_TRUE(status->text().contains("SN123456")) << status->text().toStdString();
    // The file's pattern is read at each start; the window keeps it, never writes it.
    EXPECT_TRUE(Ini.Get().contains("LabelPattern=^SN[0-9]{6}$\n"));
}

} // namespace
