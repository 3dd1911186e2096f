#include "app/TParamForm.h"
#include "node/TNodeSession.h"
#include "ui_TParamForm.h"

#include "app/ErrorBox.h"
#include "app/TParamModel.h"
#include "node/NodeMessages.h"
#include "node/TReadAllRun.h"
#include "node/ValueFormat.h"
#include "settings/CommSettings.h"

#include <QAction>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <optional>
#include <utility>

TParamForm::TParamForm(TNodeSession& session, QWidget* parent)
    : QDialog(parent), Form(std::make_unique<Ui::TParamForm>()), Session(session),
      Settings(session.Settings()), Ops(&session.Ops()),
      Access(std::make_unique<TParamAccess>(Settings, *Ops)),
      Backup(std::make_unique<TParamBackup>(*Ops))
{
    Form->setupUi(this);
    Params = new TParamModel(*Access, this);
    Form->ParamView->setModel(Params);
    Form->ParamView->verticalHeader()->hide();
    // Rows as high as their text: the table is read by scanning many rows at once.
    Form->ParamView->verticalHeader()->setDefaultSectionSize(Form->ParamView->fontMetrics().height()
                                                             + 6);
    Form->ParamView->resizeColumnsToContents();
    const int rawWidth =
        Form->ParamView->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 16;
    Form->ParamView->setColumnWidth(
        TParamModel::RawCol, std::max(Form->ParamView->columnWidth(TParamModel::RawCol), rawWidth));
    // The values arrive after the columns are sized: their column takes the room left.
    Form->ParamView->horizontalHeader()->setSectionResizeMode(TParamModel::ValueCol,
                                                              QHeaderView::Stretch);
    Ask = [](QWidget* p, const QString& question) { return ErrorBox::Ask(p, question); };
    Pick = [](QWidget* p, bool save) {
        const QString filter = tr("参数备份 (*.json);;所有文件 (*)");
        return save ? QFileDialog::getSaveFileName(p, tr("备份参数"), QString(), filter)
                    : QFileDialog::getOpenFileName(p, tr("选择备份文件"), QString(), filter);
    };

    auto* readAction = new QAction(tr("读取此行"), Form->ParamView);
    connect(readAction, &QAction::triggered, this, [this] { ReadRow(CurrentRow()); });
    Form->ParamView->addAction(readAction);
    connect(Form->ParamView, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { ReadRow(index.row()); });
    connect(Form->ReadRowBtn, &QPushButton::clicked, this, [this] { ReadRow(CurrentRow()); });
    connect(Form->WriteRowBtn, &QPushButton::clicked, this,
            [this] { WriteRow(CurrentRow(), Form->ValueEdit->text()); });
    // 新值 says the unit and range of the row it would be written to.
    connect(Form->ParamView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& index) {
                const QString unit = index.isValid() && Params->RowAt(index.row()).Writable()
                                         ? TParamTable::WriteUnitText(Params->RowAt(index.row()),
                                                                      Ops->OnCan())
                                         : QString();
                Form->ValueEdit->setPlaceholderText(unit);
                Form->ValueEdit->setToolTip(unit);
            });
    connect(Form->ReadAllBtn, &QPushButton::clicked, this, &TParamForm::ReadAll);
    connect(Form->StopBtn, &QPushButton::clicked, this, [this] {
        if (Run && Stoppable)
            EndRun(true);
    });
    connect(Form->BackupBtn, &QPushButton::clicked, this, [this] {
        const QString path = Pick(this, true);
        if (!path.isEmpty())
            BackupTo(path);
    });
    connect(Form->RestoreBtn, &QPushButton::clicked, this, [this] {
        const QString path = Pick(this, false);
        if (!path.isEmpty())
            RestoreFrom(path);
    });
    connect(Form->CompareBtn, &QPushButton::clicked, this, [this] {
        const QString path = Pick(this, false);
        if (!path.isEmpty())
            CompareWith(path);
    });
    connect(Form->CloseBtn, &QPushButton::clicked, this, &TParamForm::reject);
    RunTimer = new QTimer(this);
    connect(RunTimer, &QTimer::timeout, this, &TParamForm::RunTick);
    SetBusy(false);
}

TParamForm::~TParamForm()
{
    if (std::exchange(Holding, false))
        Session.Release();
}

void TParamForm::SetLinkText(const QString& text)
{
    LinkText = text;
    // The simulated node's link text already names the node.
    const QString node = tr("节点 %1").arg(ValueFormat::Hex2(Settings.NodeAddr));
    Form->LinkLabel->setText(text.contains(node) ? tr("连接：%1").arg(text)
                                                 : tr("连接：%1  %2").arg(text, node));
}

int TParamForm::CurrentRow() const
{
    const QModelIndex index = Form->ParamView->currentIndex();
    return index.isValid() ? index.row() : -1;
}

void TParamForm::SetBusy(bool busy, bool stoppable)
{
    for (QWidget* w :
         std::initializer_list<QWidget*>{Form->ReadRowBtn, Form->WriteRowBtn, Form->ReadAllBtn,
                                         Form->BackupBtn, Form->RestoreBtn, Form->CompareBtn})
        w->setEnabled(!busy);
    Form->StopBtn->setEnabled(busy && stoppable);
}

void TParamForm::ShowResult(const QString& text)
{
    Form->ResultLabel->setText(text);
}

void TParamForm::StartRun(std::unique_ptr<TRowRun> run, bool stoppable, Finish finish,
                          std::function<void()> afterStep)
{
    Run = std::move(run);
    Finished = std::move(finish);
    AfterStep = std::move(afterStep);
    Stoppable = stoppable;
    SetBusy(true, stoppable);
    ShowProgress();
    RunTimer->start(0);
}

void TParamForm::ShowProgress()
{
    // A restore knows its rows only once it has checked the node.
    if (Run->Total() > 0) {
        Form->ReadBar->setMaximum(Run->Total());
        Form->ReadBar->setValue(Run->Done());
    }
}

void TParamForm::RunTick()
{
    const bool more = Run->Step();
    if (AfterStep)
        AfterStep();
    ShowProgress();
    // Stop may have been clicked from the progress shown.
    if (!more && Running())
        EndRun(false);
}

void TParamForm::EndRun(bool stopped)
{
    RunTimer->stop();
    // Kept until its end is shown: the finish reads the run's results.
    const std::unique_ptr<TRowRun> run = std::move(Run);
    const Finish finish = std::move(Finished);
    AfterStep = {};
    SetBusy(false);
    const bool ok = finish(stopped);
    emit RunFinished(ok);
    if (CloseAsked) {
        CloseAsked = false;
        QDialog::reject();
    }
}

bool TParamForm::ReadAll()
{
    if (Running())
        return false;
    Params->ClearResults();
    auto run = std::make_unique<TReadAllRun>(*Access, *Ops, NodeTarget{Settings.NodeAddr, Priority});
    const TReadAllRun* read = run.get();
    // Each row shows its value as soon as it is read, so a long read shows where it is.
    const auto showRow = [this, read] {
        if (!read->Results().empty())
            Params->SetResult(read->Results().back());
    };
    StartRun(
        std::move(run), true,
        [this, read](bool) {
            const auto& results = read->Results();
            const auto failed = std::count_if(results.begin(), results.end(),
                                              [](const RowResult& r) { return !r.Ok; });
            const QString lost = read->LinkFailure();
            ShowResult(NodeMessages::WithReason(
                tr("读取 %1 行，%2 行无值").arg(results.size()).arg(failed), lost));
            return failed == 0 && lost.isEmpty() && read->Done() == read->Total();
        },
        showRow);
    return true;
}

void TParamForm::ReadRow(int row)
{
    if (Running() || row < 0 || row >= Params->rowCount())
        return;
    const ParamRow& p = Params->RowAt(row);
    if (!p.Readable()) {
        ShowResult(tr("%1 只能写入").arg(p.NameText()));
        return;
    }
    Params->SetResult(Access->ReadRow(p, {Settings.NodeAddr, Priority}));
}

bool TParamForm::WriteRow(int row, const QString& text)
{
    if (Running() || row < 0 || row >= Params->rowCount())
        return false;
    const ParamRow& p = Params->RowAt(row);
    if (!p.Writable()) {
        ErrorBox::Show(this, tr("%1 是只读参数").arg(p.NameText()));
        return false;
    }
    // The zero row's write is the calibration: it takes the present position, not a value.
    if (p.WriteTag == CZero) {
        if (!Ask(this, tr("写入 %1 即以节点当前位置调零，不发送输入的数值。确实要调零吗？")
                           .arg(p.NameText())))
            return false;
        return WriteValue(p, 0);
    }
    // Typed in the unit the row shows and checked as the main window checks it.
    const WriteCheck check = TParamTable::CheckTyped(p, text, Ops->OnCan());
    if (check.Result == WriteCheck::Refused) {
        ErrorBox::Show(this, check.Text);
        ShowHeld(p);
        return false;
    }
    const bool unknown = p.Name.isEmpty();
    const QString question =
        unknown ? tr("参数 %1 的含义未知。确实要写入 %2（0x%3）吗？")
                      .arg(p.NameText())
                      .arg(check.Value)
                      .arg(check.Value, 4, 16, QChar(u'0'))
                : check.Text;
    if ((unknown || check.Result == WriteCheck::Ask) && !Ask(this, question)) {
        ShowHeld(p);
        return false;
    }
    return WriteValue(p, check.Value);
}

void TParamForm::ShowHeld(const ParamRow& p)
{
    // What was typed is not in force: 新值 shows what the node was last seen to hold (the
    // row shows it too), or nothing when that is not known.
    Form->ValueEdit->setText(Params->HeldText(Params->RowOf(&p)));
}

bool TParamForm::WriteValue(const ParamRow& p, uint16_t value)
{
    const QString held = Params->HeldText(Params->RowOf(&p));
    const RowResult w = Access->WriteRow(p, value, {Settings.NodeAddr, Priority});
    if (!w.Ok)
        Form->ValueEdit->setText(held);
    // The row then shows what the node holds, not what was typed.
    Params->SetResult(w.Ok && p.Readable() ? Access->ReadRow(p, {Settings.NodeAddr, Priority}) : w);
    ShowResult(w.Ok ? tr("%1 已写入").arg(p.NameText())
                    : tr("%1 未写入：%2").arg(p.NameText(), TParamModel::FailureText(w)));
    return w.Ok;
}

bool TParamForm::BackupTo(const QString& path)
{
    if (Running())
        return false;
    auto run = std::make_unique<TReadAllRun>(*Access, *Ops, NodeTarget{Settings.NodeAddr, Priority});
    const TReadAllRun* read = run.get();
    StartRun(std::move(run), true, [this, read, path](bool stopped) {
        // A file without the rows not reached would restore only part of the node.
        const QString lost = read->LinkFailure();
        if (stopped || !lost.isEmpty()) {
            ShowResult(NodeMessages::WithReason(tr("备份已停止，未写文件"), lost));
            return false;
        }
        const ParamSnapshot s = Backup->SnapshotOf(read->Results(), LinkText);
        // Without the version no restore would take the file.
        if (s.Version.isEmpty()) {
            ShowResult(tr("节点未给出软件版本，未写文件"));
            return false;
        }
        QString why;
        if (!TParamBackup::SaveFile(path, s, &why)) {
            ErrorBox::Show(this, why);
            return false;
        }
        ShowResult(tr("已备份 %1 行到 %2").arg(s.Rows.size()).arg(path));
        return true;
    });
    return true;
}

std::optional<ParamSnapshot> TParamForm::LoadBackup(const QString& path, const QString& refusal)
{
    QString why;
    std::optional<ParamSnapshot> file = TParamBackup::LoadFile(path, &why);
    if (!file)
        ErrorBox::Show(this, refusal.arg(why));
    return file;
}

bool TParamForm::RestoreFrom(const QString& path)
{
    if (Running())
        return false;
    const std::optional<ParamSnapshot> file =
        LoadBackup(path, tr("备份文件不能使用，未写入任何参数：%1"));
    if (!file)
        return false;
    TParamBackup::RestoreOptions options;
    options.LinkSettings = Form->LinkRowsCheck->isChecked();
    options.Save = Form->SaveCheck->isChecked();
    options.Force = Form->ForceCheck->isChecked();
    auto run = Backup->StartRestore(*file, options, Priority);
    const TParamBackup::RestoreRun* restore = run.get();
    // Nothing else goes to the node while its configuration is written (a cycle, reports).
    Session.Hold(tr("参数恢复"), false);
    Holding = Session.IsHeld();
    // Not stoppable: a configuration written in part is worse than either.
    StartRun(std::move(run), false, [this, restore](bool) {
        if (std::exchange(Holding, false))
            Session.Release();
        const TParamBackup::RestoreResult& r = restore->Result();
        // What was read before is no longer the value in force.
        if (r.Written > 0)
            Params->ClearResults();
        std::vector<RowResult> notTaken = r.Refused;
        notTaken.insert(notTaken.end(), r.Unconfirmed.begin(), r.Unconfirmed.end());
        ShowDifferences(r.Differences, notTaken);
        if (r.Ok)
            ShowResult(r.Saved ? tr("已恢复 %1 行并保存配置").arg(r.Written)
                               : tr("已恢复 %1 行，读回一致").arg(r.Written));
        else
            ShowResult(tr("恢复未完成：%1").arg(r.Why));
        return r.Ok;
    });
    return true;
}

bool TParamForm::CompareWith(const QString& path)
{
    if (Running())
        return false;
    const std::optional<ParamSnapshot> file = LoadBackup(path, tr("备份文件不能使用：%1"));
    if (!file)
        return false;
    auto run = Backup->StartCompare(*file, Form->LinkRowsCheck->isChecked(), Priority);
    const TParamBackup::CompareRun* compare = run.get();
    StartRun(std::move(run), false, [this, compare](bool) {
        const std::vector<RowDifference>& d = compare->Result();
        ShowDifferences(d, {});
        const QString lost = Backup->LinkFailureText();
        if (!lost.isEmpty())
            ShowResult(lost);
        else
            ShowResult(d.empty() ? tr("节点与文件一致") : tr("%1 行与文件不同").arg(d.size()));
        return d.empty() && lost.isEmpty();
    });
    return true;
}

void TParamForm::ShowDifferences(const std::vector<RowDifference>& differences,
                                 const std::vector<RowResult>& refused)
{
    Form->DiffList->clear();
    for (const RowDifference& d : differences) {
        auto* item = new QTreeWidgetItem(Form->DiffList);
        item->setText(0, d.Row->ObjectText());
        item->setText(1, d.Row->NameText());
        item->setText(2, TParamTable::RawText(d.Wanted));
        item->setText(3, d.Found ? TParamTable::RawText(*d.Found)
                                 : (d.Why.isEmpty() ? tr("无应答") : d.Why));
    }
    for (const RowResult& r : refused) {
        auto* item = new QTreeWidgetItem(Form->DiffList);
        item->setText(0, r.Row->ObjectText());
        item->setText(1, r.Row->NameText());
        item->setText(3, TParamModel::FailureText(r));
    }
}

void TParamForm::reject()
{
    // Closing stops a run that can be stopped; one that cannot closes the window at its end.
    if (Running()) {
        if (!Stoppable) {
            CloseAsked = true;
            return;
        }
        EndRun(true);
    }
    QDialog::reject();
}
