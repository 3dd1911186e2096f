#include "app/TTraceForm.h"
#include "ui_TTraceForm.h"

#include "app/AppFont.h"
#include "app/ErrorBox.h"
#include "app/RecordExport.h"
#include "app/TRecForm.h"
#include "app/TRecordModel.h"
#include "app/TRecordSnapshot.h"
#include "app/TTraceModel.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QTimer>

namespace {
constexpr int TypingPauseMs = 300;
}

TTraceForm::TTraceForm(TRecordModel& record, QString iniFileName, QWidget* parent)
    : QWidget(parent, Qt::Window), Form(std::make_unique<Ui::TTraceForm>()),
      Trace(new TTraceModel(record, this)), IniFileName(std::move(iniFileName)), Typing(new QTimer(this))
{
    setFont(AppFont::Font());
    Form->setupUi(this);
    // The style sheet pads buttons: each keeps the room its caption needs, in either language.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 24);
    Form->TraceList->setModel(Trace);
    // Fixed row heights: a million rows scroll without measuring each.
    QHeaderView* rows = Form->TraceList->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView* cols = Form->TraceList->horizontalHeader();
    cols->setSectionResizeMode(QHeaderView::Interactive);
    const auto width = [&](const QString& sample) { return fontMetrics().horizontalAdvance(sample) + 16; };
    cols->resizeSection(TTraceModel::NumberCol, width(QStringLiteral("0000000")));
    cols->resizeSection(TTraceModel::TimeCol, width(QStringLiteral("00:00:00.000000")));
    cols->resizeSection(TTraceModel::DeltaCol, width(QStringLiteral("00000.000")));
    cols->resizeSection(TTraceModel::DirectionCol, width(tr("接收")) + 8);
    cols->resizeSection(TTraceModel::IdCol, width(QStringLiteral("1F000000")));
    cols->resizeSection(TTraceModel::DataCol, width(QStringLiteral("00 00 00 00 00 00 00 00 00 00")) + 8);

    ShowFilter(TraceFilter::Load(IniFileName));
    TakeFilter();
    Typing->setSingleShot(true);
    Typing->setInterval(TypingPauseMs);
    connect(Typing, &QTimer::timeout, this, &TTraceForm::TakeFilter);
    for (QCheckBox* box : {Form->SentCheck, Form->ReceivedCheck, Form->RequestCheck, Form->ReplyCheck,
                           Form->ReportCheck, Form->NoteCheck})
        connect(box, &QCheckBox::toggled, this, &TTraceForm::TakeFilter);
    for (QLineEdit* edit : {Form->IdEdit, Form->TextEdit}) {
        connect(edit, &QLineEdit::textEdited, Typing, qOverload<>(&QTimer::start));
        connect(edit, &QLineEdit::returnPressed, this, &TTraceForm::TakeFilter);
    }

    Form->FollowCheck->setChecked(true);
    connect(Trace, &QAbstractItemModel::rowsInserted, this, [this] {
        if (Form->FollowCheck->isChecked())
            Form->TraceList->scrollToBottom();
    });
    connect(Trace, &QAbstractItemModel::modelReset, this, [this] {
        if (Form->FollowCheck->isChecked())
            Form->TraceList->scrollToBottom();
    });
    connect(Form->FollowCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            Form->TraceList->scrollToBottom();
    });
    connect(Form->PauseBtn, &QPushButton::toggled, this, [this](bool on) {
        Trace->SetPaused(on);
        ShowCounts();
    });
    connect(Trace, &TTraceModel::CountsChanged, this, &TTraceForm::ShowCounts);

    connect(Form->FindEdit, &QLineEdit::textEdited, this, [this] { FindNext(true, true); });
    connect(Form->FindEdit, &QLineEdit::returnPressed, this, [this] { FindNext(true); });
    connect(Form->FindNextBtn, &QPushButton::clicked, this, [this] { FindNext(true); });
    connect(Form->FindPrevBtn, &QPushButton::clicked, this, [this] { FindNext(false); });
    const auto shortcut = [this](const QKeySequence& keys, auto slot) {
        auto* a = new QAction(this);
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
    };
    shortcut(QKeySequence::Find, [this] {
        Form->FindEdit->setFocus();
        Form->FindEdit->selectAll();
    });
    shortcut(QKeySequence::FindNext, [this] { FindNext(true); });
    shortcut(QKeySequence::FindPrevious, [this] { FindNext(false); });
    shortcut(QKeySequence(Qt::Key_Space | Qt::ControlModifier), [this] { Form->PauseBtn->toggle(); });
    connect(Form->ExportShownBtn, &QPushButton::clicked, this, [this] { ExportClick(true); });
    connect(Form->ExportAllBtn, &QPushButton::clicked, this, [this] { ExportClick(false); });
    ShowCounts();
}

TTraceForm::~TTraceForm() = default;

void TTraceForm::ShowFilter(const TraceFilter& f)
{
    const QSignalBlocker blockers[] = {QSignalBlocker(Form->SentCheck), QSignalBlocker(Form->ReceivedCheck),
                                       QSignalBlocker(Form->RequestCheck), QSignalBlocker(Form->ReplyCheck),
                                       QSignalBlocker(Form->ReportCheck), QSignalBlocker(Form->NoteCheck)};
    Form->SentCheck->setChecked(f.Sent);
    Form->ReceivedCheck->setChecked(f.Received);
    Form->RequestCheck->setChecked(f.Requests);
    Form->ReplyCheck->setChecked(f.Replies);
    Form->ReportCheck->setChecked(f.Reports);
    Form->NoteCheck->setChecked(f.Notes);
    Form->IdEdit->setText(f.Ids);
    Form->TextEdit->setText(f.Text);
}

void TTraceForm::TakeFilter()
{
    Typing->stop();
    TraceFilter f;
    f.Sent = Form->SentCheck->isChecked();
    f.Received = Form->ReceivedCheck->isChecked();
    f.Requests = Form->RequestCheck->isChecked();
    f.Replies = Form->ReplyCheck->isChecked();
    f.Reports = Form->ReportCheck->isChecked();
    f.Notes = Form->NoteCheck->isChecked();
    f.Ids = Form->IdEdit->text().trimmed();
    f.Text = Form->TextEdit->text();
    QString bad;
    if (!f.IdsValid(&bad)) {
        // The filter in force stays until the terms can be read.
        ShowMessage(tr("ID/节点“%1”无效：应为十六进制 ID，或 ID:掩码，可加 ~ 排除").arg(bad));
        return;
    }
    ShowMessage({});
    Trace->SetFilter(f);
    f.Save(IniFileName);
}

void TTraceForm::ShowCounts()
{
    const QLocale locale;
    QString text = tr("显示 %1 行，通信记录共 %2 行")
                       .arg(locale.toString(Trace->rowCount()), locale.toString(Trace->Record().rowCount()));
    if (Trace->Paused())
        text += tr("（已暂停）");
    Form->CountLabel->setText(text);
}

void TTraceForm::ShowMessage(const QString& text)
{
    Form->MsgLabel->setText(text);
}

bool TTraceForm::FindNext(bool forward, bool fromCurrent)
{
    const QString text = Form->FindEdit->text().trimmed();
    if (text.isEmpty() || Trace->rowCount() == 0)
        return false;
    const QModelIndex current = Form->TraceList->currentIndex();
    int from = forward ? 0 : Trace->rowCount() - 1;
    if (current.isValid())
        from = current.row() + (fromCurrent ? 0 : (forward ? 1 : -1));
    if (FindResume >= 0 && !fromCurrent)
        from = FindResume;
    from = (from + Trace->rowCount()) % Trace->rowCount();
    int stoppedAt = -1;
    const int row = Trace->Find(text, from, forward, TTraceModel::FindBudgetMs, &stoppedAt);
    FindResume = stoppedAt;
    if (row < 0) {
        ShowMessage(stoppedAt >= 0 ? tr("到第 %1 行仍未找到“%2”；按 F3 接着找").arg(Trace->Number(stoppedAt)).arg(text)
                                   : tr("未找到“%1”").arg(text));
        return false;
    }
    // A row found is looked at: the newest rows no longer pull the view away.
    Form->FollowCheck->setChecked(false);
    const QModelIndex at = Trace->index(row, TTraceModel::DecodedCol);
    Form->TraceList->setCurrentIndex(at);
    Form->TraceList->selectionModel()->select(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Form->TraceList->scrollTo(at);
    ShowMessage({});
    return true;
}

void TTraceForm::ExportTo(const QString& fileName, bool shownOnly, std::function<void(bool, const QString&)> done)
{
    const std::optional<RecordFile::Format> format = RecordFile::FormatOf(fileName);
    if (!format) {
        const QString why = tr("%1：扩展名应为 .csv 或 .log").arg(fileName);
        if (done)
            done(false, why);
        return;
    }
    // The snapshot first: taking it brings the trace up to date, and its rows are the
    // record's rows as the trace now numbers them.
    auto rows = std::make_shared<const TRecordSnapshot>(Trace->Record().Snapshot());
    if (!Trace->Paused())
        Trace->Catch();
    std::optional<std::vector<int64_t>> shown;
    if (shownOnly)
        shown = Trace->ShownRecordRows();
    ++FileWork;
    Form->ExportShownBtn->setEnabled(false);
    Form->ExportAllBtn->setEnabled(false);
    RecordExport::Start(this, std::move(rows), std::move(shown), fileName, *format,
                        [this, fileName, done = std::move(done)](const RecordExport::Outcome& o) {
                            const bool idle = --FileWork == 0;
                            Form->ExportShownBtn->setEnabled(idle);
                            Form->ExportAllBtn->setEnabled(idle);
                            if (o.Ok)
                                ShowMessage(TRecForm::ExportedText(o.Counts, fileName));
                            if (done)
                                done(o.Ok, o.Error);
                        });
}

void TTraceForm::ExportClick(bool shownOnly)
{
    const QString csvFilter = tr("CSV 表格 (*.csv)");
    QFileDialog save(this, shownOnly ? tr("导出显示的行") : tr("导出通信记录"), {},
                     csvFilter + QStringLiteral(";;") + tr("candump 日志 (*.log)"));
    save.setAcceptMode(QFileDialog::AcceptSave);
    if (save.exec() != QDialog::Accepted || save.selectedFiles().isEmpty())
        return;
    QString fileName = save.selectedFiles().first();
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += save.selectedNameFilter() == csvFilter ? QStringLiteral(".csv") : QStringLiteral(".log");
    ExportTo(fileName, shownOnly, [this](bool ok, const QString& error) {
        if (!ok)
            ErrorBox::Show(this, error);
    });
}
