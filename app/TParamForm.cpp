#include "app/TParamForm.h"

#include "app/ErrorBox.h"
#include "app/TParamModel.h"
#include "node/NodeMessages.h"
#include "node/ValueFormat.h"
#include "settings/CommSettings.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTreeWidget>
#include <algorithm>
#include <optional>


TParamForm::TParamForm(const CommSettings& settings, TSerialMod& serial, TCanLink& can,
                       QWidget* parent)
    : QDialog(parent), Settings(settings),
      Ops(std::make_unique<TNodeOps>(settings, serial, can)),
      Access(std::make_unique<TParamAccess>(settings, *Ops)),
      Backup(std::make_unique<TParamBackup>(settings, serial, can))
{
    setupUi(this);
    Params = new TParamModel(*Access, this);
    ParamView->setModel(Params);
    ParamView->verticalHeader()->hide();
    // Rows as high as their text: the table is read by scanning many rows at once.
    ParamView->verticalHeader()->setDefaultSectionSize(ParamView->fontMetrics().height() + 6);
    ParamView->resizeColumnsToContents();
    const int rawWidth = ParamView->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 16;
    ParamView->setColumnWidth(TParamModel::RawCol,
                              std::max(ParamView->columnWidth(TParamModel::RawCol), rawWidth));
    // The values arrive after the columns are sized: their column takes the room left.
    ParamView->horizontalHeader()->setSectionResizeMode(TParamModel::ValueCol, QHeaderView::Stretch);
    Ask = [](QWidget* p, const QString& question) { return ErrorBox::Ask(p, question); };
    Pick = [](QWidget* p, bool save) {
        const QString filter = tr("参数备份 (*.json);;所有文件 (*)");
        return save ? QFileDialog::getSaveFileName(p, tr("备份参数"), QString(), filter)
                    : QFileDialog::getOpenFileName(p, tr("选择备份文件"), QString(), filter);
    };

    auto* readAction = new QAction(tr("读取此行"), ParamView);
    connect(readAction, &QAction::triggered, this, [this] { ReadRow(CurrentRow()); });
    ParamView->addAction(readAction);
    connect(ParamView, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { ReadRow(index.row()); });
    connect(ReadRowBtn, &QPushButton::clicked, this, [this] { ReadRow(CurrentRow()); });
    connect(WriteRowBtn, &QPushButton::clicked, this,
            [this] { WriteRow(CurrentRow(), ValueEdit->text()); });
    // 新值 says the unit and range of the row it would be written to.
    connect(ParamView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& index) {
                const QString unit = index.isValid() && Params->RowAt(index.row()).Writable()
                                         ? TParamTable::WriteUnitText(Params->RowAt(index.row()),
                                                                      Settings.IsCAN)
                                         : QString();
                ValueEdit->setPlaceholderText(unit);
                ValueEdit->setToolTip(unit);
            });
    connect(ReadAllBtn, &QPushButton::clicked, this, &TParamForm::ReadAll);
    connect(StopBtn, &QPushButton::clicked, this, [this] { StopAsked = true; });
    connect(BackupBtn, &QPushButton::clicked, this, [this] {
        const QString path = Pick(this, true);
        if (!path.isEmpty())
            BackupTo(path);
    });
    connect(RestoreBtn, &QPushButton::clicked, this, [this] {
        const QString path = Pick(this, false);
        if (!path.isEmpty())
            RestoreFrom(path);
    });
    connect(CompareBtn, &QPushButton::clicked, this, [this] {
        const QString path = Pick(this, false);
        if (!path.isEmpty())
            CompareWith(path);
    });
    connect(CloseBtn, &QPushButton::clicked, this, &TParamForm::reject);
    SetBusy(false);
}

TParamForm::~TParamForm() = default;

void TParamForm::SetLinkText(const QString& text)
{
    LinkText = text;
    // The simulated node's link text already names the node.
    const QString node = tr("节点 %1").arg(ValueFormat::Hex2(Settings.NodeAddr));
    LinkLabel->setText(text.contains(node) ? tr("连接：%1").arg(text)
                                           : tr("连接：%1  %2").arg(text, node));
}

int TParamForm::CurrentRow() const
{
    const QModelIndex index = ParamView->currentIndex();
    return index.isValid() ? index.row() : -1;
}

void TParamForm::SetBusy(bool busy, bool stoppable)
{
    Busy = busy;
    StopAsked = false;
    for (QWidget* w : std::initializer_list<QWidget*>{ReadRowBtn, WriteRowBtn, ReadAllBtn,
                                                      BackupBtn, RestoreBtn, CompareBtn})
        w->setEnabled(!busy);
    StopBtn->setEnabled(busy && stoppable);
}

TParamAccess::Progress TParamForm::ShowProgress()
{
    return [this](int done, int total) { return Progress(done, total); };
}

bool TParamForm::Progress(int done, int total)
{
    ReadBar->setMaximum(total);
    ReadBar->setValue(done);
    QApplication::processEvents();
    return !StopAsked;
}

void TParamForm::ShowResult(const QString& text)
{
    ResultLabel->setText(text);
}

void TParamForm::ReadAll()
{
    if (Busy)
        return;
    SetBusy(true);
    Params->ClearResults();
    int failed = 0;
    // Each row shows its value as soon as it is read, so a long read shows where it is.
    const std::vector<RowResult> results =
        Access->ReadAll({Settings.NodeAddr, Priority}, ShowProgress(), [&](const RowResult& r) {
            Params->SetResult(r);
            failed += r.Ok ? 0 : 1;
        });
    ShowResult(NodeMessages::WithReason(tr("读取 %1 行，%2 行无值").arg(results.size()).arg(failed),
                                        results.empty() ? Ops->LinkLostText()
                                                        : results.back().LinkFailure));
    SetBusy(false);
}

void TParamForm::ReadRow(int row)
{
    if (Busy || row < 0 || row >= Params->rowCount())
        return;
    const ParamRow& p = Params->RowAt(row);
    if (!p.Readable()) {
        ShowResult(tr("%1 只能写入").arg(p.NameText()));
        return;
    }
    SetBusy(true);
    Params->SetResult(Access->ReadRow(p, {Settings.NodeAddr, Priority}));
    SetBusy(false);
}

bool TParamForm::WriteRow(int row, const QString& text)
{
    if (Busy || row < 0 || row >= Params->rowCount())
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
    const WriteCheck check = TParamTable::CheckTyped(p, text, Settings.IsCAN);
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
    ValueEdit->setText(Params->HeldText(Params->RowOf(&p)));
}

bool TParamForm::WriteValue(const ParamRow& p, uint16_t value)
{
    const QString held = Params->HeldText(Params->RowOf(&p));
    SetBusy(true);
    const RowResult w = Access->WriteRow(p, value, {Settings.NodeAddr, Priority});
    if (!w.Ok)
        ValueEdit->setText(held);
    // The row then shows what the node holds, not what was typed.
    Params->SetResult(w.Ok && p.Readable() ? Access->ReadRow(p, {Settings.NodeAddr, Priority}) : w);
    SetBusy(false);
    ShowResult(w.Ok ? tr("%1 已写入").arg(p.NameText())
                    : tr("%1 未写入：%2").arg(p.NameText(), TParamModel::FailureText(w)));
    return w.Ok;
}

bool TParamForm::BackupTo(const QString& path)
{
    if (Busy)
        return false;
    SetBusy(true);
    const ParamSnapshot s = Backup->Take(LinkText, Priority,
                                         ShowProgress());
    const bool stopped = StopAsked;
    SetBusy(false);
    // A file without the rows not reached would restore only part of the node.
    if (stopped || !s.LinkFailure.isEmpty()) {
        ShowResult(NodeMessages::WithReason(tr("备份已停止，未写文件"), s.LinkFailure));
        return false;
    }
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
    if (Busy)
        return false;
    const std::optional<ParamSnapshot> file =
        LoadBackup(path, tr("备份文件不能使用，未写入任何参数：%1"));
    if (!file)
        return false;
    TParamBackup::RestoreOptions options;
    options.LinkSettings = LinkRowsCheck->isChecked();
    options.Save = SaveCheck->isChecked();
    options.Force = ForceCheck->isChecked();
    SetBusy(true, false);
    const TParamBackup::RestoreResult r = Backup->Restore(*file, options, Priority, ShowProgress());
    SetBusy(false);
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
}

bool TParamForm::CompareWith(const QString& path)
{
    if (Busy)
        return false;
    const std::optional<ParamSnapshot> file = LoadBackup(path, tr("备份文件不能使用：%1"));
    if (!file)
        return false;
    SetBusy(true, false);
    QString lost;
    const std::vector<RowDifference> d =
        Backup->Compare(*file, LinkRowsCheck->isChecked(), Priority, ShowProgress(), &lost);
    SetBusy(false);
    ShowDifferences(d, {});
    if (!lost.isEmpty())
        ShowResult(lost);
    else
        ShowResult(d.empty() ? tr("节点与文件一致") : tr("%1 行与文件不同").arg(d.size()));
    return d.empty() && lost.isEmpty();
}

void TParamForm::ShowDifferences(const std::vector<RowDifference>& differences,
                                 const std::vector<RowResult>& refused)
{
    DiffList->clear();
    for (const RowDifference& d : differences) {
        auto* item = new QTreeWidgetItem(DiffList);
        item->setText(0, d.Row->ObjectText());
        item->setText(1, d.Row->NameText());
        item->setText(2, TParamTable::RawText(d.Wanted));
        item->setText(3, d.Found ? TParamTable::RawText(*d.Found)
                                 : (d.Why.isEmpty() ? tr("无应答") : d.Why));
    }
    for (const RowResult& r : refused) {
        auto* item = new QTreeWidgetItem(DiffList);
        item->setText(0, r.Row->ObjectText());
        item->setText(1, r.Row->NameText());
        item->setText(3, TParamModel::FailureText(r));
    }
}

void TParamForm::reject()
{
    // Closing during a run stops it; the window closes once it is idle.
    if (Busy) {
        StopAsked = true;
        return;
    }
    QDialog::reject();
}
