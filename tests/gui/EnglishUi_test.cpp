/*
 * Checks that the windows and the messages they pass on read as English once the English catalogue
 * is installed, and that captions fit their controls. The fixture installs the catalogue on the
 * shared application object before a test and takes it off afterwards; tests that want Chinese
 * take it off themselves before they build a window. Helpers walk a window's widget tree to gather
 * its texts and to compare the room captions need with the room they have. Model cells and chart
 * texts lie outside that tree, so the tests read them separately. Windows must be shown, and
 * pending events processed, before anything is measured.
 */
#include "app/AppLanguage.h"
#include "app/ErrorBox.h"
#include "app/TMainForm.h"
#include "app/TRecordModel.h"
#include "app/TTraceForm.h"
#include "app/TTraceModel.h"
#include "app/TParamForm.h"
#include "app/TParamModel.h"
#include "app/TPlotForm.h"
#include "app/TRecForm.h"
#include "app/TRecordModel.h"
#include "link/LogFileSink.h"
#include "link/RecordFile.h"
#include "node/NodeMessages.h"
#include "node/TNodeOps.h"
#include "node/TParamAccess.h"
#include "node/TParamBackup.h"
#include "settings/TCommSetDlg.h"
#include "tests/support/SimLinkRig.h"
#include "tests/support/TempIniFile.h"
#include "tests/support/FormControls.h"
#include "tests/support/ParamFormRun.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QRadioButton>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTranslator>
#include <QTreeWidget>
#include <QValueAxis>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Matches CJK punctuation, the unified ideographs and the full-width forms. A full-width colon
// (U+FF1A) left in an otherwise English sentence is therefore caught too, although it is no
// Chinese character.
bool HasCjk(const QString& text)
{
    static const QRegularExpression cjk(QStringLiteral("[\\x{3000}-\\x{303f}\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    return text.contains(cjk);
}

// Every text a window shows: captions, titles, tabs, list entries, tips, column heads.
QStringList TextsOf(QWidget* window)
{
    // The window's own texts go in first, because findChildren() returns descendants and not the
    // window itself.
    QStringList texts{window->windowTitle(), window->toolTip()};
    // The search is recursive and takes hidden widgets as well, so texts on tabs that are not
    // current are collected without switching to them.
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        texts << w->toolTip() << w->windowTitle();
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            texts << b->text();
        if (auto* l = qobject_cast<QLabel*>(w))
            texts << l->text();
        if (auto* e = qobject_cast<QLineEdit*>(w))
            texts << e->text() << e->placeholderText();
        if (auto* g = qobject_cast<QGroupBox*>(w))
            texts << g->title();
        // Tab captions, list entries and column heads are not texts of child widgets, so each has
        // to be asked of the control or model that holds it.
        if (auto* t = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < t->count(); ++i)
                texts << t->tabText(i);
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i)
                texts << c->itemText(i);
        // A table must have its model set before its window is passed in, since the model is used
        // here without a null check. Heads are read and cells are not; callers go through the
        // cells themselves.
        if (auto* v = qobject_cast<QTableView*>(w))
            for (int i = 0; i < v->model()->columnCount(); ++i)
                texts << v->model()->headerData(i, Qt::Horizontal).toString();
        // Without Qt::MatchRecursive the search yields top-level items, so the texts of nested
        // items are not collected.
        if (auto* t = qobject_cast<QTreeWidget*>(w))
            for (QTreeWidgetItem* item : t->findItems({}, Qt::MatchContains))
                for (int c = 0; c < item->columnCount(); ++c)
                    texts << item->text(c);
    }
    return texts;
}

// A caption that needs more room than its control has is cut off on screen.
void ExpectCaptionsFit(QWidget* window)
{
    // isVisibleTo() tells whether a widget would show if the window did. It leaves out the pages
    // behind the current tab, whose layout may not have been done yet, so a caller that wants
    // those must select each page first.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window))
            continue;
        // The ampersand marks the shortcut letter and is not drawn, so it is removed before
        // measuring. The 18 is 2 × (8 + 1): a caption 60 px wide needs a button of at least 78 px.
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            // The style sheet pads push buttons by 8 px on each side inside a 1 px border.
            const int need = b->fontMetrics().horizontalAdvance(b->text().remove(u'&')) + 18;
            EXPECT_LE(need, b->width()) << b->text().toStdString();
        } else if (auto* l = qobject_cast<QLabel*>(w); l && l->text().isEmpty()) {
            continue; // nothing to cut (an empty status message gives its room to the link)
        } else if (qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w)
                   || qobject_cast<QRadioButton*>(w)) {
            // The size hint is used here instead of the bare text width because it includes the
            // box or circle beside a check or radio button's caption.
            EXPECT_LE(w->sizeHint().width(), w->width()) << w->objectName().toStdString();
        }
    }
}

// Translators belong to the application object, which outlives a test, so whatever SetUp()
// installs must be gone before the next test. TearDown() may run twice: a test calls it to get
// Chinese, gtest calls it again at the end, and the second call finds no translators left to
// remove.
class EnglishUi : public ::testing::Test {
protected:
    // A failed assertion here makes gtest skip the test body, so no test goes on to report Chinese
    // texts merely because the catalogue could not be loaded.
    void SetUp() override { ASSERT_TRUE(AppLanguage::Install(*qApp, QStringLiteral("en"))); }
    void TearDown() override
    {
        // findChildren() returns a list of its own, so deleting a translator, which also takes it
        // out of qApp's children, does not disturb the loop.
        for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
    TempIniFile file;
};

// Puts data into the windows before looking at them, because some texts exist only once there are
// frames to describe.
TEST_F(EnglishUi, NoWindowShowsChineseAndCaptionsFit)
{
    TMainForm form(file.Path());
    TRecForm rec(&form);
    rec.AddRecord(true, false, 0, false, 2, reinterpret_cast<const uint8_t*>("\x40\x01"));
    form.show();
    form.GetCommSetDlg()->show();
    rec.show();
    form.PlotForm()->AddPosition(0, 100);
    form.PlotForm()->AddSetpoint(0, 120);
    form.PlotForm()->show();
    // The trace over the window's own record, a request, its reply and a report in it.
    const uint8_t read[8] = {0x40, 0x0B, 0x10, 0x00, 0, 0, 0, 0};
    // The reply repeats bytes 1 to 3 of the request (0x0B, 0x10, 0x00) and carries the characters
    // V2.1 in its last four bytes.
    const uint8_t reply[8] = {0x43, 0x0B, 0x10, 0x00, 'V', '2', '.', '1'};
    const uint8_t report[4] = {0xE8, 0x03, 0, 0};
    // The count passed with each frame has to equal the length of its array: 8, 8 and 4 bytes.
    form.Record().AddRecord(true, true, 0x601, false, 8, read);
    form.Record().AddRecord(false, true, 0x581, false, 8, reply);
    form.Record().AddRecord(false, true, 0x181, false, 4, report);
    // The records are flushed before the trace is told to catch up, so that all three are there
    // for it to take; the row count expected further down depends on this order.
    form.Record().Flush();
    form.TraceForm()->show();
    form.TraceForm()->Model()->Catch();
    // Lets the pending show and layout events run. Before that, widths are not the ones the user
    // sees and the fit check would measure the wrong thing.
    QApplication::processEvents();

    // The casts give the braced list a single element type, which a range-for over it requires.
    for (QWidget* window : {static_cast<QWidget*>(&form), static_cast<QWidget*>(form.GetCommSetDlg()),
                            static_cast<QWidget*>(&rec), static_cast<QWidget*>(form.PlotForm()),
                            static_cast<QWidget*>(form.TraceForm())}) {
        for (const QString& text : TextsOf(window))
            EXPECT_FALSE(HasCjk(text)) << window->metaObject()->className() << ": "
                                       << text.toStdString();
        ExpectCaptionsFit(window);
    }
    // These loops pass on a model without rows, so the expectation of three trace rows after them
    // shows that trace texts were really examined.
    for (const QAbstractItemModel* model : {static_cast<const QAbstractItemModel*>(rec.Model()),
                                            static_cast<const QAbstractItemModel*>(form.TraceForm()->Model())})
        for (int i = 0; i < model->rowCount(); ++i)
            for (int c = 0; c < model->columnCount(); ++c)
                EXPECT_FALSE(HasCjk(model->index(i, c).data().toString()))
                    << model->index(i, c).data().toString().toStdString();
    EXPECT_EQ(form.TraceForm()->Model()->rowCount(), 3);
    // The chart's title, series and axes are graphics items and plain objects, not QWidgets, so
    // TextsOf() does not reach them.
    QChart* chart = form.PlotForm()->Chart;
    QStringList chartTexts{chart->title()};
    for (QAbstractSeries* s : chart->series())
        chartTexts << s->name();
    for (QAbstractAxis* a : chart->axes())
        chartTexts << a->titleText();
    for (const QString& text : chartTexts)
        EXPECT_FALSE(HasCjk(text)) << text.toStdString();
    // Each tab's captions fit too, not only the first one's.
    for (int i = 1; i < Control<QTabWidget>(form, "PWMPage")->count(); ++i) {
        Control<QTabWidget>(form, "PWMPage")->setCurrentIndex(i);
        // A page gets its final layout when it becomes the current one, so events must run between
        // the switch and the measurement.
        QApplication::processEvents();
        ExpectCaptionsFit(Control<QTabWidget>(form, "PWMPage")->currentWidget());
    }
}

// In English a failure beside a long link text: the message is whole (wrapped if need be), the
// link text gives way, elided, and its tooltip holds it in full; the window keeps its width.
TEST_F(EnglishUi, StatusMessagesAreWholeBesideALongLinkText)
{
    TMainForm form(file.Path());
    form.show();
    QApplication::processEvents();
    // Taken before the long text is set, so that the comparison at the end shows whether the text
    // pushed the window wider.
    const int width = form.width();
    const QString link = QStringLiteral(
        "Link lost: RS485 /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 "
        "115200: Resource temporarily unavailable");
    form.ShowLinkState(link);
    Control<QPushButton>(form, "ReadSVerBtn")->click(); // no port: a failure in English
    QApplication::processEvents();
    const QString said = form.StatusText();
    ASSERT_FALSE(said.isEmpty());
    EXPECT_FALSE(HasCjk(said)) << said.toStdString();
    const auto* message = form.findChild<QLabel*>(QStringLiteral("MessageLabel"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), said);
    // Lays the message out again at the label's present width. The 10000 is just a height no
    // message reaches, so the wrapped text can grow freely and its true height can be compared
    // with what the label offers.
    const QRect need = message->fontMetrics().boundingRect(
        QRect(0, 0, message->width(), 10000), Qt::TextWordWrap, said);
    EXPECT_LE(need.height(), message->contentsRect().height()) << said.toStdString();
    EXPECT_LE(need.width(), message->contentsRect().width()) << said.toStdString();
    // Right edge of the message against left edge of the link text. Both are mapped to the form
    // because positions in two different widgets cannot be compared directly.
    EXPECT_LE(message->mapTo(&form, QPoint(message->width(), 0)).x(),
              form.LinkStateLabel->mapTo(&form, QPoint(0, 0)).x());
    EXPECT_EQ(form.LinkStateText(), link);
    EXPECT_TRUE(form.LinkStateLabel->toolTip().contains(link));
    // The label must hold a shortened text while LinkStateText() still returns the full one; the
    // next check makes sure the shortened text fits the label.
    EXPECT_NE(form.LinkStateLabel->text(), link);
    EXPECT_LE(form.LinkStateLabel->fontMetrics().horizontalAdvance(form.LinkStateLabel->text()),
              form.LinkStateLabel->width());
    EXPECT_EQ(form.width(), width);
    EXPECT_LE(form.LinkStateLabel->mapTo(&form, QPoint(form.LinkStateLabel->width(), 0)).x(),
              form.ParamBtn->mapTo(&form, QPoint(0, 0)).x());
}

// With no message beside it, a link text the status bar has room for is shown whole: measured
// as it is drawn, not a pixel short of it.
TEST_F(EnglishUi, LinkTextThatFitsIsNeverCut)
{
    TMainForm form(file.Path());
    form.show();
    QApplication::processEvents();
    const QString texts[] = {QStringLiteral("Simulated node CAN 250k node 01"),
                             QStringLiteral("Simulated node RS485 115200 node 01"),
                             QStringLiteral("RS485 TCP 127.0.0.1:40001 115200 node 01")};
    for (const QString& text : texts) {
        form.ShowLinkState(text);
        QApplication::processEvents();
        // A message would take room from the link text and could shorten it for good reason, so
        // the comparison below means something only while there is none.
        ASSERT_TRUE(form.StatusText().isEmpty());
        EXPECT_EQ(form.LinkStateLabel->text(), text);
    }
}

// A blank stretch at least this large inside the settings dialog reads as a gap in the layout.
bool HasEmptyArea(QWidget* dialog, const QList<QRect>& taken, QSize area)
{
    // Tries the area at points 4 px apart. A 150 × 100 gap whose corner lies off that grid can be
    // missed, but one of 153 × 103 always contains a grid point with enough room after it. A
    // dialog smaller than the area gives false.
    for (int y = 0; y + area.height() <= dialog->height(); y += 4)
        for (int x = 0; x + area.width() <= dialog->width(); x += 4) {
            const QRect candidate(QPoint(x, y), area);
            if (std::none_of(taken.begin(), taken.end(),
                             [&](const QRect& r) { return r.intersects(candidate); }))
                return true;
        }
    return false;
}

// One dialog per language is taken through all four links in turn, so the layout is also checked
// after switching from one link to another.
TEST_F(EnglishUi, SettingsDialogIsFilledAndClearForEveryLinkInBothLanguages)
{
    struct Link {
        const char* Name;
        bool IsCan;
        bool IsCard;
    };
    const Link links[] = {{"RS485", false, false}, {"RS485 card", false, true},
                          {"CAN", true, false}, {"CAN card", true, true}};
    // English has to come first: the catalogue is installed by SetUp() and is not put back once
    // TearDown() has removed it. The removal precedes the dialog's construction, so the dialog is
    // built with the Chinese texts.
    for (const bool english : {true, false}) {
        if (!english)
            TearDown();
        CommSettings settings; // no file: the defaults
        settings.IniFileName = file.Path();
        TCommSetDlg d(settings);
        d.show();
        for (const Link& link : links) {
            SCOPED_TRACE(std::string(link.Name) + (english ? " en" : " zh"));
            (link.IsCan ? Controls(d).CANCheck : Controls(d).SerialCheck)->click();
            // A click toggles the box, so it is clicked only when its state differs. This also
            // undoes what the previous link left: after "RS485 card" the box may still be checked
            // when "CAN" needs it clear.
            if (Controls(d).CardCheck->isChecked() != link.IsCard)
                Controls(d).CardCheck->click();
            QApplication::processEvents();
            EXPECT_EQ(Controls(d).ExtCheck->isVisible(), link.IsCan);
            EXPECT_EQ(Controls(d).CanDeviceSel->isVisible(), link.IsCan && !link.IsCard);
            QList<QRect> taken;
            QList<QWidget*> shown;
            // Direct children only, since a control inside a group box lies within the box's
            // rectangle and would count as an overlap.
            for (QWidget* w : d.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                // A hidden control keeps a geometry too; counted in, it would report false
                // overlaps and cover up real gaps.
                if (!w->isVisible())
                    continue;
                EXPECT_TRUE(d.rect().contains(w->geometry())) << w->objectName().toStdString();
                // Comparing with those already seen tests each pair once.
                for (QWidget* other : shown)
                    EXPECT_FALSE(w->geometry().intersects(other->geometry()))
                        << w->objectName().toStdString() << " / " << other->objectName().toStdString();
                shown << w;
                taken << w->geometry();
            }
            ExpectCaptionsFit(&d);
            EXPECT_FALSE(HasEmptyArea(&d, taken, {150, 100}));
        }
    }
}

// The parameter window's results come from the core: refusals, silence, backup files that
// cannot be used. Each must reach the English window in English.
TEST_F(EnglishUi, ParameterWindowResultsAreEnglish)
{
    QStringList errors;
    // Collects the error texts in a list, so that they can be checked for Chinese and counted.
    ErrorBox::SetPresenter([&](QWidget*, const QString& text) { errors << text; });
    QTemporaryDir dir;
    for (const bool isCan : {false, true}) {
        SCOPED_TRACE(isCan ? "CAN" : "RS485");
        SimLinkRig rig(isCan, false, 0x01);
        ASSERT_EQ(rig.Open(), QString());
        TParamForm form(rig.Session());
        form.SetLinkText(QStringLiteral("sim"));
        form.show();
        QStringList shown;
        // Finds the row through its object instead of a fixed index, so the order of the parameter
        // table may change without breaking the test.
        const auto cell = [&](uint16_t object) {
            const int row = form.Model()->RowOf(TParamTable::FindObject(object));
            return form.Model()->index(row, TParamModel::ValueCol).data().toString();
        };
        const int interval = form.Model()->RowOf(
            TParamTable::FindObject(NodeCatalogue::WriteObjects[WriteInterv]));

        const QString file = dir.filePath(isCan ? "can.json" : "rs485.json");
        // The backup is made while the node still works normally, because the files used further
        // down are altered copies of it.
        ASSERT_TRUE(RunAndWait(form, &TParamForm::BackupTo, file));
        rig.Node->SetRefuseWrites(true);
        EXPECT_FALSE(form.WriteRow(interval, QStringLiteral("99")));
        // The order matters: the checks below take the first entry as the cell's text and the last
        // as the result line.
        shown << cell(NodeCatalogue::WriteObjects[WriteInterv])
              << Controls(form).ResultLabel->text();
        if (isCan) { // only the code's hex digits are capitals
            EXPECT_EQ(shown.first(), QStringLiteral("Refused: abort code 06090030"));
        }
        if (!isCan) { // the node keeps its value: the same words as the main window's write
            const StatusDetail kept{.Written = "99 ms",
                                    .Held = QString::number(SimNode::Config().IntervalMs) + " ms"};
            EXPECT_TRUE(shown.last().contains(NodeMessages::StatusText(NodeStatus::WriteRefused, 0x01, kept)))
                << shown.last().toStdString();
        }
        // Writes are accepted again, so that the restores below fail because of their files and
        // not because the node refuses.
        rig.Node->SetRefuseWrites(false);

        // A backup of another software version, then one cut short.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray json = f.readAll();
        f.close();
        // The quotes are part of the pattern, so only a complete JSON string equal to V2.1 is
        // changed.
        json.replace("\"V2.1\"", "\"V9.9\"");
        const QString foreign = dir.filePath("foreign.json");
        QFile g(foreign);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write(json);
        g.close();
        EXPECT_FALSE(RunAndWait(form, &TParamForm::RestoreFrom, foreign));
        // Read at once, because the next run may replace the result line.
        shown << Controls(form).ResultLabel->text();
        // Opening with WriteOnly empties the file first, so nothing of the longer text remains
        // behind the half written now. Half of a JSON object lacks its closing brace and cannot be
        // parsed.
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write(json.left(json.size() / 2));
        g.close();
        EXPECT_FALSE(RunAndWait(form, &TParamForm::RestoreFrom, foreign));
        EXPECT_FALSE(RunAndWait(form, &TParamForm::CompareWith, dir.filePath("missing.json")));

        // A node that has gone.
        rig.Node->SetNode(0x22);
        // The rig was set up for node 0x01 and the simulated node now has address 0x22, so this
        // read stays without an answer.
        form.ReadRow(interval);
        shown << cell(NodeCatalogue::WriteObjects[WriteInterv]);
        EXPECT_TRUE(shown.last().contains(QStringLiteral("200 ms"))) << shown.last().toStdString();

        shown << TextsOf(&form) << errors;
        // TextsOf() takes a table's column heads but not its cells, so the cells are added here.
        for (int r = 0; r < form.Model()->rowCount(); ++r)
            for (int c = 0; c < form.Model()->columnCount(); ++c)
                shown << form.Model()->index(r, c).data().toString();
        for (const QString& text : shown)
            EXPECT_FALSE(HasCjk(text)) << text.toStdString();
        // The count covers one pass. The list is emptied afterwards, once its texts have been
        // checked, so the second link starts from zero and must give two again.
        EXPECT_EQ(errors.size(), 2);
        errors.clear();
    }
    // The presenter refers to the local list of errors, so it is taken out before that list goes
    // out of scope.
    ErrorBox::SetPresenter({});
}

// Texts the core hands to any window or to the command line.
TEST_F(EnglishUi, CoreTextsAreEnglish)
{
    SimLinkRig rig(false, false, 0x01);
    TNodeOps ops(rig.S, *rig.Serial, *rig.Can);
    TParamAccess access(rig.S, ops);
    const auto& rows = TParamTable::Rows();
    // Picks the first row with the wanted access instead of naming one. The assertions below keep
    // the iterators from being dereferenced if the table has no such row.
    const auto writeOnly = std::find_if(rows.begin(), rows.end(), [](const ParamRow& r) { return !r.Readable(); });
    const auto readOnly = std::find_if(rows.begin(), rows.end(), [](const ParamRow& r) { return !r.Writable(); });
    ASSERT_NE(writeOnly, rows.end());
    ASSERT_NE(readOnly, rows.end());
    const ParamRow* baud = TParamTable::FindObject(NodeCatalogue::ReadObjects[ReadBaud]);

    QString record;
    std::vector<RecordFrame> frames;
    // The data line has two fields where the heading names six, so reading fails and leaves its
    // reason in the string. The log sink and the backup reader are made to fail for the same
    // purpose.
    EXPECT_FALSE(RecordFile::Read("number,timestamp,direction,id,extended,data\n1,2\n",
                                  RecordFile::Format::Csv, &frames, &record));
    QString logging;
    LogFileSink sink;
    EXPECT_FALSE(sink.Open(QStringLiteral("/tmp/record.txt"), &logging));
    QString backup;
    EXPECT_FALSE(TParamBackup::FromJson("{}", &backup));

    const QString texts[] = {
        access.ReadRow(*writeOnly, {}).Why,
        access.WriteRow(*readOnly, 1, {}).Why,
        writeOnly->AccessText(),
        readOnly->AccessText(),
        TParamTable::Decode(*baud, ParamValue{0x7E, 0, 0, 0}, false, QLocale::c()),
        record,
        logging,
        backup,
        NodeMessages::StatusText(NodeStatus::NoReply, 0x01, {.ReplyWaitMs = 30}),
        NodeMessages::StatusText(NodeStatus::NotConfirmed, 0x01,
                                 {.Written = NodeMessages::WrittenValue(WriteBaud, 99, false)}),
    };
    for (const QString& text : texts) {
        // An empty text contains no Chinese either and would pass the next check without having
        // been tested.
        EXPECT_FALSE(text.isEmpty());
        EXPECT_FALSE(HasCjk(text)) << text.toStdString();
    }
    EXPECT_EQ(NodeMessages::WithReason(QStringLiteral("Send failed"), QStringLiteral("bus off")),
              QStringLiteral("Send failed: bus off"));
}

TEST_F(EnglishUi, ChineseReturnsWithoutTheCatalogue)
{
    // Must come before the window is built. The texts in the source are Chinese, so with no
    // translator installed they appear as written.
    TearDown();
    TMainForm form(file.Path());
    EXPECT_EQ(Control<QGroupBox>(form, "CmdGroup")->title(), QStringLiteral("手动命令"));
    EXPECT_EQ(Control<QPushButton>(form, "ReadNodeBtn")->text(), QStringLiteral("读"));
    EXPECT_EQ(Controls(*form.GetCommSetDlg()).OkBtn->text(), QStringLiteral("确定(&O)"));
}

// Qt's own words follow in Chinese too, where the system has Qt's catalogue.
TEST_F(EnglishUi, QtsOwnWordsFollowChinese)
{
    // Takes the English catalogue out first, so that only what Install() adds for Chinese can
    // affect Qt's texts.
    TearDown();
    const QString qtCatalogue = QLibraryInfo::path(QLibraryInfo::TranslationsPath)
                                + QStringLiteral("/qtbase_zh_CN.qm");
    // Skips instead of failing, as the file belongs to the Qt installation and not to the program.
    if (!QFile::exists(qtCatalogue))
        GTEST_SKIP() << "Qt's Chinese catalogue is not installed";
    ASSERT_TRUE(AppLanguage::Install(*qApp, QStringLiteral("zh")));
    QFileDialog dialog;
    // One Chinese text of the two is enough.
    EXPECT_TRUE(HasCjk(dialog.windowTitle()) || HasCjk(dialog.labelText(QFileDialog::Accept)))
        << dialog.labelText(QFileDialog::Accept).toStdString();
}

// Works on plain strings, so it needs neither the fixture nor a window. The command line goes
// before the settings file, and with neither the result is zh. The locale counts only when the
// value that decides is "system": "system" with de_DE gives en, while an empty option and setting
// with en_US still give zh.
TEST(AppLanguageResolve, Cases)
{
    struct Case {
        const char* option;
        const char* setting;
        const char* locale;
        const char* expected;
    };
    const Case cases[] = {
        {"", "", "en_US", "zh"},          // neither says: Chinese, as always
        {"", "en", "zh_CN", "en"},        // the file's choice
        {"", " EN ", "zh_CN", "en"},      // as typed by hand
        {"", "fr", "en_US", "zh"},        // a value this version does not know
        {"zh", "en", "en_US", "zh"},      // the command line wins
        {"en", "zh", "zh_CN", "en"},
        {"system", "zh", "en_GB", "en"},  // the locale's
        {"system", "", "zh_TW", "zh"},
        {"", "system", "de_DE", "en"},
        {"", "system", "zh_CN", "zh"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppLanguage::Resolve(QString::fromLatin1(c.option), QString::fromLatin1(c.setting),
                                       QString::fromLatin1(c.locale)),
                  QString::fromLatin1(c.expected))
            << c.option << "/" << c.setting << "/" << c.locale;
}

} // namespace
