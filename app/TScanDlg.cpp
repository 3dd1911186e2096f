#include "app/TScanDlg.h"

#include "link/TLinkOpener.h"
#include "node/ValueFormat.h"
#include "settings/CommSettings.h"

#include <QApplication>
#include <QPushButton>
#include <QTreeWidget>

TScanDlg::TScanDlg(CommSettings& settings, TSerialMod& serial, TCanLink& can, uint8_t priority,
                   QWidget* parent)
    : QDialog(parent), Settings(settings), Serial(serial), Can(can), Priority(priority)
{
    setupUi(this);
    connect(StartBtn, &QPushButton::clicked, this, &TScanDlg::RunScan);
    connect(StopBtn, &QPushButton::clicked, this, [this] { StopAsked = true; });
    connect(UseBtn, &QPushButton::clicked, this, &TScanDlg::UseCurrent);
    connect(CloseBtn, &QPushButton::clicked, this, &TScanDlg::reject);
    connect(NodeList, &QTreeWidget::itemDoubleClicked, this, &TScanDlg::UseCurrent);
    connect(NodeList, &QTreeWidget::currentItemChanged, this, &TScanDlg::UpdateButtons);
    connect(AllRatesCheck, &QCheckBox::toggled, this, &TScanDlg::ShowEstimate);
    LinkLabel->setText(LinkText());
    ShowEstimate();
    UpdateButtons();
}

QString TScanDlg::LinkText() const
{
    const TLinkOpener::Result r = TLinkOpener(Settings, Serial, Can).OpenLink(true);
    return r.Ok ? tr("扫描的连接：%1").arg(r.State) : tr("连接未打开：%1").arg(r.State);
}

void TScanDlg::ShowEstimate()
{
    TNodeScanner scanner(Settings, Serial, Can);
    const int rates = AllRatesCheck->isChecked() ? int(TNodeScanner::RatesFor(Settings.IsCAN).size()) : 1;
    const int seconds = scanner.EstimateSeconds(rates);
    EstimateLabel->setText(tr("节点 01..7F，约需 %1 秒").arg(seconds));
}

void TScanDlg::UpdateButtons()
{
    StartBtn->setEnabled(!Scanning);
    AllRatesCheck->setEnabled(!Scanning);
    StopBtn->setEnabled(Scanning);
    UseBtn->setEnabled(!Scanning && NodeList->currentItem());
}

void TScanDlg::RunScan()
{
    if (Scanning)
        return;
    Scanning = true;
    StopAsked = false;
    SweptRates = AllRatesCheck->isChecked();
    NodeList->clear();
    Hits.clear();
    ResultLabel->clear();
    UpdateButtons();
    LinkLabel->setText(LinkText());

    TNodeScanner scanner(Settings, Serial, Can);
    scanner.SetPriority(Priority);
    // A sweep takes long: each node is listed as soon as it answers.
    scanner.SetFoundHandler([this](const ScanHit& h) {
        auto* item = new QTreeWidgetItem(NodeList);
        item->setText(0, ValueFormat::Hex2(h.Node));
        item->setText(1, SweptRates ? QString::number(h.Baud) : QString());
        item->setText(2, h.Version.isEmpty() ? tr("（版本未读出）") : h.Version);
    });
    // Between addresses the window repaints and takes the stop button.
    const auto progress = [this](int done, int total) {
        ScanBar->setMaximum(total);
        ScanBar->setValue(done);
        QApplication::processEvents();
        return !StopAsked;
    };
    int32_t& rate = Settings.IsCAN ? Settings.CANBaud : Settings.SerialBaud;
    const int32_t kept = rate;
    if (SweptRates) {
        Hits = scanner.Sweep(TNodeScanner::RatesFor(Settings.IsCAN),
                             [&](int32_t baud, QString* why) {
                                 rate = baud;
                                 const TLinkOpener::Result r =
                                     TLinkOpener(Settings, Serial, Can).OpenLink(true);
                                 *why = r.State;
                                 return r.Ok;
                             },
                             progress);
        rate = kept;
        TLinkOpener(Settings, Serial, Can).OpenLink(true);
    } else {
        Hits = scanner.Scan(rate, progress);
    }
    QString result = scanner.Cancelled() ? tr("已停止；找到 %1 个节点").arg(Hits.size())
                                         : tr("找到 %1 个节点").arg(Hits.size());
    if (!scanner.LinkFailure().isEmpty())
        result += u'\n' + scanner.LinkFailure();
    for (const QString& skipped : scanner.Skipped())
        result += u'\n' + tr("跳过的波特率 %1").arg(skipped);
    ResultLabel->setText(result);
    if (!Hits.empty())
        NodeList->setCurrentItem(NodeList->topLevelItem(0));
    Scanning = false;
    UpdateButtons();
}

void TScanDlg::UseCurrent()
{
    const int at = NodeList->indexOfTopLevelItem(NodeList->currentItem());
    if (Scanning || at < 0 || at >= int(Hits.size()))
        return;
    Choice = Hits[size_t(at)];
    accept();
}

void TScanDlg::reject()
{
    // Closing while the scan runs stops it first; the dialog closes afterwards.
    if (Scanning) {
        StopAsked = true;
        return;
    }
    QDialog::reject();
}
