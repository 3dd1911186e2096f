/*
 * Checks the main window from outside: what it shows at start-up, how typed and stepped values
 * move between fields, sliders and timers, and how its dialogs and errors behave. The form tests
 * build a fresh window on a settings path in a temporary directory, then look controls up by
 * object name and compare their state. Modal dialogs block the caller, so their answer is arranged
 * before the click that opens them. The remaining tests cover the error box and the command line
 * parser, which need no window. Tests that catch error texts swap in a process-wide presenter and
 * put it back themselves.
 */
#include "app/ErrorBox.h"
#include "app/FieldUnits.h"
#include "app/StartOptions.h"
#include "app/TMainForm.h"
#include "app/TRecForm.h"
#include "app/TUpDown.h"
#include "node/ParamDef.h"
#include "settings/CommSettings.h"
#include "settings/Convert.h"
#include "settings/TCommSetDlg.h"
#include "tests/support/FormControls.h"
#include "tests/support/NextModal.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <utility>

namespace {
// GoogleTest creates a new fixture object for each test, so no settings file carries over from one
// test to the next.
class MainFormTest : public ::testing::Test {
protected:
    // With no content the path is returned but no file is created, which is how a test gets a
    // first start without settings. Otherwise the file object goes out of scope before the return,
    // so the bytes are flushed and the file is closed by the time a form reads it.
    QString Ini(const QByteArray& content = {})
    {
        const QString path = Dir.filePath(QStringLiteral("VeldrinE.INI"));
        if (!content.isEmpty()) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        return path;
    }
    // Deleted with its contents when the fixture goes, which is after the test body and therefore
    // after the local form that uses the path.
    QTemporaryDir Dir;
};
}

TEST_F(MainFormTest, StartsWithNoSettingsFile)
{
    const QString ini = Ini();
    TMainForm form(ini);
    EXPECT_FALSE(QFile::exists(ini)); // nothing is written at start-up
    EXPECT_EQ(Control<QLineEdit>(form, "NodeEdit")->text(), QStringLiteral("00"));
    EXPECT_EQ(Control<QLineEdit>(form, "IntervEdit")->text(), QStringLiteral("0"));
    EXPECT_EQ(Control<QLineEdit>(form, "TimersEdit")->text(), QStringLiteral("0"));
    EXPECT_EQ(Control<QLineEdit>(form, "PWM1Edit")->text(), QStringLiteral("0.0"));
    EXPECT_EQ(Control<QLineEdit>(form, "PWM2Edit")->text(), QStringLiteral("0.0"));
    EXPECT_EQ(Control<QComboBox>(form, "BaudSel")->count(), 8);
    // The list is filled but nothing is selected: with no stored rate the form does not pretend to
    // one.
    EXPECT_EQ(Control<QComboBox>(form, "BaudSel")->currentIndex(), -1);
    // The repeat interval follows the Inter setting. A QTimer at 0 would fire on every pass of the
    // event loop once started, so it also matters that the timer is idle here.
    EXPECT_EQ(form.RptTimer->interval(), 0);
    EXPECT_FALSE(form.RptTimer->isActive());
    EXPECT_FALSE(form.RecvTimer->isActive());
    EXPECT_EQ(form.RecvTimer->interval(), 10);
}

TEST_F(MainFormTest, CopiesStoredCycleValuesAndRefusesOutOfRange)
{
    // Cycle values are stored in tenths of a percent: -125 is -12.5 %, while 5000 would be 500 %
    // and is refused, leaving that field and its arrows at 0. One refused value must not keep the
    // others from being taken. The address is stored in decimal and shown as two hex digits, 10
    // becoming 0A.
    TMainForm form(Ini("[Set]\nNodeAddr=10\n[Timer]\nPWM1=5000\nPWM2=-125\nInter=500\nTimers=3\n"));
    EXPECT_EQ(Control<QLineEdit>(form, "PWM1Edit")->text(), QStringLiteral("0.0"));
    EXPECT_EQ(Control<TUpDown>(form, "PWM1UpDown")->Position(), 0);
    EXPECT_EQ(Control<QLineEdit>(form, "PWM2Edit")->text(), form.PwmText(-125));
    EXPECT_EQ(Control<TUpDown>(form, "PWM2UpDown")->Position(), -125);
    EXPECT_EQ(Control<QLineEdit>(form, "IntervEdit")->text(), QStringLiteral("500"));
    EXPECT_EQ(Control<QLineEdit>(form, "TimersEdit")->text(), QStringLiteral("3"));
    EXPECT_EQ(form.RptTimer->interval(), 500);
    EXPECT_EQ(Control<QLineEdit>(form, "NodeEdit")->text(), QStringLiteral("0A"));
}

TEST_F(MainFormTest, WindowFrameAndInitialControls)
{
    TMainForm form(Ini());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("VeldrinE - V2.18"));
    EXPECT_EQ(form.centralWidget()->size(), QSize(721, 516));
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    // Equal minimum and maximum sizes keep the user from resizing the window.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.font().pixelSize(), 13);

    EXPECT_EQ(Control<QTabWidget>(form, "PWMPage")->count(), 3);
    EXPECT_EQ(Control<QTabWidget>(form, "PWMPage")->tabText(0), QStringLiteral("微调"));
    EXPECT_EQ(Control<QTabWidget>(form, "PWMPage")->tabText(1), QStringLiteral("循环"));
    EXPECT_EQ(Control<QTabWidget>(form, "PWMPage")->tabText(2), QStringLiteral("范围"));
    EXPECT_EQ(Control<QTabWidget>(form, "PWMPage")->currentIndex(), 0);

    // The bar counts tenths of a percent, so 1000 is 100.0 %. The range limits further down count
    // whole percents, where 100 is the full value; the two scales must not be mixed.
    EXPECT_EQ(Control<QSlider>(form, "PWMBar")->minimum(), -1000);
    EXPECT_EQ(Control<QSlider>(form, "PWMBar")->maximum(), 1000);
    EXPECT_EQ(Control<QSlider>(form, "PWMBar")->singleStep(), 10);
    EXPECT_EQ(Control<QSlider>(form, "PWMBar")->pageStep(), 200);
    EXPECT_EQ(Control<QSlider>(form, "PWMBar")->tickInterval(), 100);
    EXPECT_EQ(Control<QLineEdit>(form, "PWMEdit")->text(), QStringLiteral("0.0"));
    EXPECT_EQ(Control<QLineEdit>(form, "RangeLEdit")->text(), QStringLiteral("-100"));
    EXPECT_EQ(Control<QLineEdit>(form, "RangeHEdit")->text(), QStringLiteral("100"));
    EXPECT_EQ(Control<TUpDown>(form, "RangeLUpDown")->Min(), -100);
    EXPECT_EQ(Control<TUpDown>(form, "RangeHUpDown")->Max(), 100);
    EXPECT_EQ(Control<QLineEdit>(form, "RptIntervEdit")->text(), QStringLiteral("50"));
    EXPECT_EQ(Control<QLineEdit>(form, "CmdEdit")->maxLength(), 64);
    EXPECT_EQ(Control<QLineEdit>(form, "NodeEdit")->maxLength(), 3);

    // These three are line edits used as readouts, so they have to be looked up as QLineEdit in
    // spite of their names.
    EXPECT_FALSE(Control<QLineEdit>(form, "CmdLabel")->isEnabled());
    EXPECT_FALSE(Control<QLineEdit>(form, "RspLabel")->isEnabled());
    EXPECT_FALSE(Control<QLineEdit>(form, "PosLabel")->isEnabled());
    EXPECT_EQ(Control<QLineEdit>(form, "CmdLabel")->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(Control<QPushButton>(form, "StopRptBtn")->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(form, "StopTimerBtn")->isEnabled());
    EXPECT_TRUE(Control<QPushButton>(form, "StartTimerBtn")->isEnabled());
    EXPECT_TRUE(Control<QPushButton>(form, "PlotBtn")->isEnabled());
    // No settings file: an RS485 link, so the CAN priority stays out of sight.
    EXPECT_TRUE(Control<QComboBox>(form, "PriEdit")->isHidden());
    EXPECT_TRUE(Control<QLabel>(form, "PriLabel")->isHidden());
    EXPECT_EQ(Control<QComboBox>(form, "PriEdit")->currentText(), QStringLiteral("00"));
    EXPECT_EQ(Control<QComboBox>(form, "PriEdit")->count(), 2);

    // A tag is not unique to a button. Reading and writing share one for the first three pairs (0,
    // 1, 2), but the range limits use 10 and 11 for writing and 15 and 16 for reading, so a tag
    // has to be taken together with its direction.
    const std::pair<QPushButton*, int> tags[] = {
        {Control<QPushButton>(form, "ReadBaudBtn"), 0},
        {Control<QPushButton>(form, "WriteBaudBtn"), 0},
        {Control<QPushButton>(form, "ReadNodeBtn"), 1},
        {Control<QPushButton>(form, "WriteNodeBtn"), 1},
        {Control<QPushButton>(form, "ReadIntervBtn"), 2},
        {Control<QPushButton>(form, "WriteIntervBtn"), 2},
        {Control<QPushButton>(form, "ReadPosBtn"), 3},
        {Control<QPushButton>(form, "ReadMeasuBtn"), 5},
        {Control<QPushButton>(form, "ReadSVerBtn"), 6},
        {Control<QPushButton>(form, "WriteRangeLBtn"), 10},
        {Control<QPushButton>(form, "WriteRangeHBtn"), 11},
        {Control<QPushButton>(form, "CZeroBtn"), 14},
        {Control<QPushButton>(form, "ReadRangeLBtn"), 15},
        {Control<QPushButton>(form, "ReadRangeHBtn"), 16},
        {Control<QPushButton>(form, "ReadZeroBtn"), 19},
    };
    // The button's caption is added to the failure text, since a bare pair of numbers would not
    // tell which row is wrong.
    for (const auto& [button, tag] : tags)
        EXPECT_EQ(TMainForm::TagOf(button), tag) << button->text().toStdString();
    // -1 stands for a button without a tag; 0 cannot do so because it is a tag in use.
    EXPECT_EQ(TMainForm::TagOf(Control<QPushButton>(form, "SaveConfigBtn")), -1);
}

// A readout shows the unit its row of the parameter table gives.
TEST_F(MainFormTest, ReadoutsShowTheUnitsOfTheParameterTable)
{
    TMainForm form(Ini());
    // Each row can name two readouts, each with its own unit. Absent entries are empty strings,
    // not null pointers, since the check reads their first character.
    for (const ParamDef& d : ParamDefs)
        for (const auto& [name, unit] : {std::pair{d.Control, d.PlanUnit}, std::pair{d.Control2, d.PlanUnit2}})
            if (*name && *unit)
                EXPECT_EQ(FieldUnits::UnitOf(Control<QWidget>(form, name)), QString::fromUtf8(unit)) << name;
}

// Every control the parameter table names is in the form: a row whose button or readout is
// missing would go unread without a word.
TEST_F(MainFormTest, FormHoldsTheControlsOfTheParameterTable)
{
    TMainForm form(Ini());
    for (const ParamDef& d : ParamDefs) {
        SCOPED_TRACE(d.Object);
        // The table holds the button name without its ending, so Btn is appended before the
        // lookup. The temporary byte array lives until the end of the full expression, which keeps
        // the pointer valid during the call.
        if (*d.ReadName)
            EXPECT_EQ(TMainForm::TagOf(Control<QPushButton>(form, (QByteArray(d.ReadName) + "Btn").constData())), d.ReadTag);
        if (*d.WriteName)
            EXPECT_EQ(TMainForm::TagOf(Control<QPushButton>(form, (QByteArray(d.WriteName) + "Btn").constData())), d.WriteTag);
        // Looked up as plain QWidget, because rows name different kinds of control and only their
        // presence matters here.
        for (const char* name : {d.Control, d.Control2, d.Arrows})
            if (*name)
                EXPECT_NE(form.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
        // A row that can be read needs somewhere to show the answer.
        if (*d.ReadName)
            EXPECT_TRUE(*d.Control) << d.ReadName << " names no readout";
    }
}

TEST_F(MainFormTest, TypedHexIsUpperCase)
{
    TMainForm form(Ini());
    Control<QLineEdit>(form, "CmdEdit")->clear();
    // Real key events are sent, because setText would bypass the handling of typed input.
    QTest::keyClicks(Control<QLineEdit>(form, "CmdEdit"), "4000ab");
    EXPECT_EQ(Control<QLineEdit>(form, "CmdEdit")->text(), QStringLiteral("4000AB"));
}

// Typed percentages go through the up-down: accepted ones are shown in display form,
// refused ones (out of range, not a number) change nothing: the field shows the value in
// force again and the status bar says why.
TEST_F(MainFormTest, CycleFieldsTakeTypedPercentages)
{
    TMainForm form(Ini());
    // Position is the value in force after the entry, in tenths of a percent; for a refused entry
    // it is the value from before.
    struct Case {
        const char* Typed;
        int Position;
        QString Shown;
        bool Refused = false;
    };
    // The rows run in order on one form and build on each other: 150 and abc expect 9 because 0.9
    // was accepted just before them. Surplus digits are cut toward zero, not rounded: 12.34 gives
    // 123.4 and then 123, and -0.15 gives -1.5 and then -1. Moving or inserting a row can change
    // what the refused ones must expect.
    const Case cases[] = {
        {"12.34", 123, TMainForm::PwmText(123)},
        {"-0.15", -1, TMainForm::PwmText(-1)},
        {"0.9", 9, TMainForm::PwmText(9)},
        {"150", 9, TMainForm::PwmText(9), true},
        {"abc", 9, TMainForm::PwmText(9), true},
        {"-100", -1000, TMainForm::PwmText(-1000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        Control<QLineEdit>(form, "PWM1Edit")->setText(QString::fromLatin1(c.Typed));
        // The handler is called directly, so the test needs neither a shown window nor keyboard
        // focus.
        form.PWM1EditKeyDown(Qt::Key_Return);
        EXPECT_EQ(Control<TUpDown>(form, "PWM1UpDown")->Position(), c.Position);
        EXPECT_EQ(Control<QLineEdit>(form, "PWM1Edit")->text(), c.Shown);
        if (c.Refused) {
            EXPECT_TRUE(form.StatusText().contains(QLatin1String(c.Typed)));
        }
    }
}

TEST_F(MainFormTest, FineAdjustmentKeepsBarArrowsAndEditTogether)
{
    TMainForm form(Ini());
    // Moving the bar has to carry over to the arrows, the percentage field and the raw field; the
    // steps below start from the arrows and from the text in turn, so all three directions are
    // covered.
    Control<QSlider>(form, "PWMBar")->setValue(250);
    EXPECT_EQ(Control<TUpDown>(form, "PWMUpDown")->Position(), 250);
    EXPECT_EQ(Control<QLineEdit>(form, "PWMEdit")->text(), TMainForm::PwmText(250));
    EXPECT_EQ(Control<QLineEdit>(form, "PWMEditEx")->text(), QStringLiteral("250"));
    // One click of the arrows is five tenths, 250 to 255, finer than the bar's own single step of
    // 10.
    Control<TUpDown>(form, "PWMUpDown")->StepBy(1);
    EXPECT_EQ(Control<QSlider>(form, "PWMBar")->value(), 255);
    EXPECT_EQ(Control<QLineEdit>(form, "PWMEdit")->text(), TMainForm::PwmText(255));
    Control<QLineEdit>(form, "PWMEdit")->setText(QStringLiteral("-7.5"));
    // Leaving the field is what takes the typed text over: -7.5 % becomes -75 on the bar.
    form.PWMEditExit();
    EXPECT_EQ(Control<QSlider>(form, "PWMBar")->value(), -75);
    // The flag must be down again once the controls have settled.
    EXPECT_FALSE(form.PwmUpdating);

    // The arrows sit at the right edge of the percentage field, visible.
    form.show();
    // The positions below mean something only once the window is laid out on screen, so the test
    // ends here if it does not appear.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_TRUE(Control<TUpDown>(form, "PWMUpDown")->isVisible());
    EXPECT_FALSE(Control<QLineEdit>(form, "PWMEditEx")->isVisible());
    // Both points are mapped to the form, so they can be compared whatever parent each control
    // has. The second is taken at the field's full width, its right edge, and a few pixels of
    // frame are allowed for.
    const QPoint arrows = Control<TUpDown>(form, "PWMUpDown")->mapTo(&form, QPoint(0, 0));
    const QPoint edit = Control<QLineEdit>(form, "PWMEdit")
                            ->mapTo(&form, QPoint(Control<QLineEdit>(form, "PWMEdit")->width(), 0));
    EXPECT_NEAR(arrows.x(), edit.x(), 3);
    EXPECT_GT(Control<TUpDown>(form, "PWMUpDown")->height(), 10);
    EXPECT_EQ(Control<TUpDown>(form, "PWMUpDown")->width(), 16);
}

TEST_F(MainFormTest, SettingsDialogCancelChangesNothingAndOkSaves)
{
    // 37 is 25 in hex, which is what the node field shows.
    const QString ini = Ini("[Set]\nNodeAddr=37\n");
    TMainForm form(ini);
    ASSERT_EQ(Control<QLineEdit>(form, "NodeEdit")->text(), QStringLiteral("25"));

    // Arranged before the click, because the click does not return until the dialog has closed.
    // The field is changed before the dialog is rejected, so a cancel that still applied the edit
    // would be noticed.
    AnswerNextModal(QDialog::Rejected, [&](QDialog&) {
        Controls(*form.GetCommSetDlg()).CommNodeEdit->setText(QStringLiteral("7"));
    });
    Control<QPushButton>(form, "CommSetBtn")->click();
    EXPECT_EQ(form.Settings().NodeAddr, 37);
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared byte for byte: a cancel may not even rewrite the file with equivalent content.
    EXPECT_EQ(file.readAll(), QByteArray("[Set]\nNodeAddr=37\n"));
    // Closed before the dialog is accepted, so that no open handle is in the way of a write to the
    // same file.
    file.close();

    AnswerNextModal(QDialog::Accepted, [&](QDialog&) {
        Controls(*form.GetCommSetDlg()).CommNodeEdit->setText(QStringLiteral("7"));
    });
    Control<QPushButton>(form, "CommSetBtn")->click();
    EXPECT_EQ(form.Settings().NodeAddr, 7);
    // The node field keeps the address it was given at start-up.
    EXPECT_EQ(Control<QLineEdit>(form, "NodeEdit")->text(), QStringLiteral("25"));
    // The list is refilled after a successful save, and must be emptied first: still 8 entries,
    // not 16.
    EXPECT_EQ(Control<QComboBox>(form, "BaudSel")->count(), 8);
}

TEST_F(MainFormTest, SaveFailureIsShownAndStopsTheHandler)
{
    TMainForm form(Ini());
    QStringList shown;
    ErrorBox::SetPresenter([&](QWidget*, const QString& text) { shown << text; });
    // Emptied beforehand so that a refill would show: any entry found afterwards means the handler
    // went on past the error.
    Control<QComboBox>(form, "BaudSel")->clear();
    AnswerNextModal(QDialog::Accepted, [&](QDialog&) {
        Controls(*form.GetCommSetDlg()).CommNodeEdit->setText(QStringLiteral("XZ"));
    });
    Control<QPushButton>(form, "CommSetBtn")->click();
    // Reset before the first ASSERT, which leaves the test on failure. The presenter holds a
    // reference to the local list and would otherwise outlive it.
    ErrorBox::SetPresenter({});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("XZ"))) << shown[0].toStdString();
    EXPECT_EQ(Control<QComboBox>(form, "BaudSel")->count(),
              0); // the list is not refilled after a failed save
}

TEST_F(MainFormTest, RecordButtonShowsTheRecordModally)
{
    TMainForm form(Ini());
    // Keeps the address of the dialog seen while it was modal. It can still be used after closing
    // because the form keeps its record window and only hides it.
    QDialog* shown = nullptr;
    AnswerNextModal(QDialog::Rejected, [&](QDialog& modal) { shown = &modal; });
    Control<QPushButton>(form, "CommRecBtn")->click();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown, form.GetRecForm());
    EXPECT_FALSE(shown->isVisible());
}

TEST(ErrorBoxText, FullStopRule)
{
    // The results split at the full stop in ASCII order: text ending in a character up to and
    // including it (! , - .) stays as it is, while a slash, the very next character, and letters
    // get a stop added. Empty text becomes a lone stop.
    const std::pair<const char*, const char*> cases[] = {
        {"'x' is not a valid integer value", "'x' is not a valid integer value."},
        {"Already ends.", "Already ends."},
        {"Ends with a comma,", "Ends with a comma,"},
        {"Ends with a dash-", "Ends with a dash-"},
        {"Ends with a slash/", "Ends with a slash/."},
        {"Ends with a bang!", "Ends with a bang!"},
        {"", "."},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ErrorBox::MessageText(QString::fromLatin1(in)).toStdString(), out);
}

TEST(ErrorBoxRun, ShowsUserErrorsAndOtherExceptions)
{
    QStringList shown;
    ErrorBox::SetPresenter([&](QWidget*, const QString& text) { shown << text; });
    // Run returns true when the callable completes and false when it throws; nothing is shown for
    // the first.
    EXPECT_TRUE(ErrorBox::Run(nullptr, [] {}));
    // The dollar sign marks a hex number, and G is not a hex digit, so the conversion throws.
    EXPECT_FALSE(ErrorBox::Run(nullptr, [] { StrToInt(QStringLiteral("$1G")); }));
    // A thrown int carries no message, so the text is empty and the full stop rule turns it into a
    // single stop.
    EXPECT_FALSE(ErrorBox::Run(nullptr, [] { throw 42; }));
    ErrorBox::SetPresenter({});
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], QStringLiteral("'$1G' is not a valid integer value."));
    EXPECT_EQ(shown[1], QStringLiteral("."));
}

// The questions before something out of the ordinary (a node address outside 01..7F) take
// Enter as no.
TEST(ErrorBoxAsk, EnterAnswersNo)
{
    QString asked;
    QTimer press;
    press.setInterval(20);
    // Ask blocks in its own event loop, so the key has to come from a timer started beforehand. It
    // polls every 20 ms until a message box is the active modal widget, then stops itself so that
    // Enter is sent once. The text is copied first, as the key closes the box.
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            press.stop();
            asked = box->text();
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    press.start();
    EXPECT_FALSE(ErrorBox::Ask(nullptr, QStringLiteral("Write node 00?")));
    EXPECT_EQ(asked, QStringLiteral("Write node 00?"));
}

TEST(StartOptionsParse, Cases)
{
    // The path used when no --ini is given. The argument lists hold options only, without the
    // program name in front.
    const QString def = QStringLiteral("/opt/VeldrinE.INI");
    StartOptions o = StartOptions::Parse({}, def);
    EXPECT_FALSE(o.Simulate);
    EXPECT_EQ(o.IniFile, def);
    o = StartOptions::Parse({"--simulate", "--ini", "/tmp/a.INI"}, def);
    EXPECT_TRUE(o.Simulate);
    EXPECT_EQ(o.IniFile, QStringLiteral("/tmp/a.INI"));
    EXPECT_EQ(StartOptions::Parse({"--ini=/tmp/b.INI"}, def).IniFile, QStringLiteral("/tmp/b.INI"));
    EXPECT_THROW(StartOptions::Parse({"--ini"}, def), UserError);
    EXPECT_THROW(StartOptions::Parse({"--bogus"}, def), UserError);
    // Help ends the parsing, so the unknown option behind it no longer throws, while on its own it
    // does.
    EXPECT_TRUE(StartOptions::Parse({"--simulate", "-h", "--bogus"}, def).Help);
    EXPECT_TRUE(StartOptions::Parse({"--help"}, def).Help);
    // Empty means that no language was asked for. An explicit but empty --lang= is still an error,
    // as is a language that is not offered.
    EXPECT_TRUE(StartOptions::Parse({}, def).Language.isEmpty());
    EXPECT_EQ(StartOptions::Parse({"--lang", "en"}, def).Language, QStringLiteral("en"));
    EXPECT_EQ(StartOptions::Parse({"--lang=system"}, def).Language, QStringLiteral("system"));
    for (const QStringList& bad : {QStringList{"--lang"}, QStringList{"--lang", "fr"},
                                   QStringList{"--lang="}})
        EXPECT_THROW(StartOptions::Parse(bad, def), UserError) << bad.join(' ').toStdString();
}

// Each value carries its unit beside its field, right of it and within the window, while the
// field's text stays the bare value.
TEST_F(MainFormTest, EveryValueShowsItsUnitBesideItsField)
{
    TMainForm form(Ini());
    form.show();
    const struct {
        const char* Field;
        const char* Unit;
    } cases[] = {
        {"PWMEdit", "%"},      {"PWM1Edit", "%"},     {"PWM2Edit", "%"},       {"IntervEdit", "ms"},
        {"PosLabel", "%"},     {"RangeLEdit", "%"},   {"RangeHEdit", "%"},     {"BaudSel", "bit/s"},
        {"RptIntervEdit", "ms"}, {"CurrentLabel", "A"}, {"TempLabel", "°C"},    {"ZeroEdit", "%"},
    };
    for (auto* tabs = Control<QTabWidget>(form, "PWMPage"); const auto& c : cases) {
        SCOPED_TRACE(c.Field);
        auto* field = Control<QWidget>(form, c.Field);
        // Controls on a tab page that is not current are not visible, so the page holding the
        // field is brought to the front. A field outside the tabs matches no page and the
        // selection stays as it is.
        for (int tab = 0; tab < tabs->count(); ++tab)
            if (tabs->widget(tab)->isAncestorOf(field))
                tabs->setCurrentIndex(tab);
        EXPECT_EQ(FieldUnits::UnitOf(field), QString::fromUtf8(c.Unit));
        const auto units = form.findChildren<QLabel*>();
        const QLabel* unit = nullptr;
        // Several labels have the same text, such as the percent sign, so the label must also be
        // visible and its parent must contain the field. If more than one passes, the last is
        // taken.
        for (const QLabel* l : units)
            if (l->text() == QString::fromUtf8(c.Unit) && l->isVisible()
                && l->parentWidget()->isAncestorOf(field))
                unit = l;
        ASSERT_NE(unit, nullptr);
        const QRect f(field->mapTo(&form, QPoint()), field->size());
        const QRect u(unit->mapTo(&form, QPoint()), unit->size());
        // QRect::right() is left plus width minus one, so a field at 100 with width 50 ends at 149
        // and a label may start there.
        EXPECT_GE(u.left(), f.right());
        // Together with the next check this asks for vertical overlap, not equal tops, so label
        // and field may differ in height.
        EXPECT_LT(u.top(), f.bottom());
        EXPECT_GT(u.bottom(), f.top());
        EXPECT_TRUE(form.rect().contains(u));
        EXPECT_GE(u.width(), unit->fontMetrics().horizontalAdvance(unit->text())); // not cut
    }
    EXPECT_EQ(Control<QLineEdit>(form, "RptIntervEdit")->text(), QStringLiteral("50"));
}
