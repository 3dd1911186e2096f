#include "app/TScanDlg.h"

#include "link/TLinkOpener.h"
#include "node/TNodeSession.h"
#include "node/ValueFormat.h"
#include "settings/CommSettings.h"
#include "ui_TScanDlg.h"

#include <QPushButton>
#include <QTreeWidget>

namespace {
std::unique_ptr<TNodeSession> LinkOfItsOwn(const CommSettings& settings, TNodeSession& inForce)
{
    auto link = std::make_unique<TNodeSession>(settings);
    // A failure ends the scan; nothing is opened behind the user's back.
    link->SetRetrying(false);
    inForce.Equip(*link);
    return link;
}
} // namespace

TScanDlg::TScanDlg(const CommSettings& settings, TNodeSession& inForce, uint8_t priority,
                   QWidget* parent)
    : QDialog(parent), Form(std::make_unique<Ui::TScanDlg>()), InForce(inForce),
      Link(LinkOfItsOwn(settings, inForce)),
      Scanner(Link->Settings(), Link->Serial(), Link->Can())
{
    // The port or device in force cannot serve two links: it is given up while this dialog
    // is open, and what runs on it waits.
    if (Link->Line() == InForce.Line()) {
        InForce.Hold(tr("节点扫描"), true);
        Holding = true;
    }
    Form->setupUi(this);
    Scanner.SetPriority(priority);
    connect(Form->StartBtn, &QPushButton::clicked, this, &TScanDlg::RunScan);
    connect(Form->StopBtn, &QPushButton::clicked, &Scanner, &TNodeScanner::Stop);
    connect(Form->UseBtn, &QPushButton::clicked, this, &TScanDlg::UseCurrent);
    connect(Form->CloseBtn, &QPushButton::clicked, this, &TScanDlg::reject);
    connect(Form->NodeList, &QTreeWidget::itemDoubleClicked, this, &TScanDlg::UseCurrent);
    connect(Form->NodeList, &QTreeWidget::currentItemChanged, this, &TScanDlg::UpdateButtons);
    connect(Form->AllRatesCheck, &QCheckBox::toggled, this, &TScanDlg::ShowEstimate);
    connect(&Scanner, &TNodeScanner::NodeFound, this, &TScanDlg::ShowFound);
    connect(&Scanner, &TNodeScanner::Progress, this, &TScanDlg::ShowProgress);
    connect(&Scanner, &TNodeScanner::Finished, this, &TScanDlg::ScanFinished);
    Form->LinkLabel->setText(LinkText(Rate()));
    ShowEstimate();
    UpdateButtons();
}

TScanDlg::~TScanDlg()
{
    Scanner.Stop();
    // The scan's link is closed before the line goes back.
    Link.reset();
    if (Holding)
        InForce.Release();
}

int32_t TScanDlg::Rate() const
{
    return Link->Settings().LinkRate();
}

QString TScanDlg::LinkText(int32_t rate)
{
    CommSettings s = Link->Settings();
    s.SetLinkRate(rate);
    Link->UseSettings(s);
    const TLinkOpener::Result r = Link->Open(true);
    return r.Ok ? tr("扫描的连接：%1").arg(r.State) : tr("连接未打开：%1").arg(r.State);
}

void TScanDlg::ShowEstimate()
{
    const std::vector<int32_t> rates = Form->AllRatesCheck->isChecked()
                                           ? Link->Settings().LinkRates()
                                           : std::vector<int32_t>{Rate()};
    Form->EstimateLabel->setText(tr("节点 01..7F，约需 %1 秒").arg(Scanner.EstimateSeconds(rates)));
}

void TScanDlg::UpdateButtons()
{
    const bool scanning = Scanner.Running();
    Form->StartBtn->setEnabled(!scanning);
    Form->AllRatesCheck->setEnabled(!scanning);
    Form->StopBtn->setEnabled(scanning);
    Form->UseBtn->setEnabled(!scanning && Form->NodeList->currentItem());
}

void TScanDlg::RunScan()
{
    if (Scanner.Running())
        return;
    SweptRates = Form->AllRatesCheck->isChecked();
    Form->NodeList->clear();
    Form->ResultLabel->clear();
    Form->ScanBar->setValue(0);
    KeptRate = Rate();
    Form->LinkLabel->setText(LinkText(KeptRate));
    if (SweptRates) {
        Scanner.StartSweep(Link->Settings().LinkRates(), [this](int32_t baud, QString* why) {
            CommSettings s = Link->Settings();
            s.SetLinkRate(baud);
            Link->UseSettings(s);
            const TLinkOpener::Result r = Link->Open(true);
            *why = r.State;
            return r.Ok;
        });
    } else {
        Scanner.Start(KeptRate);
    }
    UpdateButtons();
}

void TScanDlg::ShowFound(int index)
{
    const ScanHit& h = Scanner.Hits()[size_t(index)];
    auto* item = new QTreeWidgetItem;
    item->setText(0, ValueFormat::Hex2(h.Node));
    item->setText(1, SweptRates ? QString::number(h.Baud) : QString());
    item->setText(2, h.Version.isEmpty() ? tr("（版本未读出）") : h.Version);
    Form->NodeList->insertTopLevelItem(index, item);
}

void TScanDlg::ShowProgress(int done, int total)
{
    Form->ScanBar->setMaximum(total);
    Form->ScanBar->setValue(done);
}

void TScanDlg::ScanFinished()
{
    if (SweptRates)
        LinkText(KeptRate);
    const size_t found = Scanner.Hits().size();
    QString result = Scanner.Cancelled() ? tr("已停止；找到 %n 个节点", nullptr, int(found))
                                         : tr("找到 %n 个节点", nullptr, int(found));
    if (!Scanner.LinkFailure().isEmpty())
        result += u'\n' + Scanner.LinkFailure();
    for (const QString& skipped : Scanner.Skipped())
        result += u'\n' + tr("跳过的波特率 %1").arg(skipped);
    Form->ResultLabel->setText(result);
    if (found > 0)
        Form->NodeList->setCurrentItem(Form->NodeList->topLevelItem(0));
    UpdateButtons();
    emit ScanEnded();
    if (CloseWhenStopped)
        QDialog::reject();
}

void TScanDlg::UseCurrent()
{
    const int at = Form->NodeList->indexOfTopLevelItem(Form->NodeList->currentItem());
    if (Scanner.Running() || at < 0 || at >= int(Scanner.Hits().size()))
        return;
    Choice = Scanner.Hits()[size_t(at)];
    accept();
}

void TScanDlg::reject()
{
    // Closing while the scan runs stops it first; the dialog closes once it has ended.
    if (Scanner.Running()) {
        CloseWhenStopped = true;
        Scanner.Stop();
        return;
    }
    QDialog::reject();
}
