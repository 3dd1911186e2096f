#include "app/TMainForm.h"
#include "app/AppFont.h"
#include "app/ErrorBox.h"
#include "app/SetpointGuard.h"
#include "app/TPlotForm.h"
#include "app/TRecForm.h"
#include "app/TUpDown.h"
#include "app/UpperCaseValidator.h"
#include "link/ExchangeText.h"
#include "link/TCanLink.h"
#include "link/TLinkOpener.h"
#include "link/TSerialMod.h"
#include "link/Vpcomm.h"
#include "node/NodeCatalogue.h"
#include "node/TNodeOps.h"
#include "node/ValueFormat.h"
#include "settings/BaudTables.h"
#include "settings/CommSettings.h"
#include "settings/Convert.h"
#include "settings/TCommSetDlg.h"
#include "sim/SimBytePort.h"
#include "sim/SimCanDevice.h"
#include "sim/SimNode.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int LeftWidth = 313;
constexpr int UpperHeight = 214;
constexpr int SmallButtonWidth = 40;
// Report reads per poll tick: a node reporting every millisecond stays within a 10 ms tick.
constexpr int MaxReportsPerTick = 100;

QLabel* Caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLineEdit* ReadOnlyEdit(QWidget* parent, bool disabled)
{
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    edit->setFocusPolicy(disabled ? Qt::NoFocus : Qt::ClickFocus);
    edit->setEnabled(!disabled);
    return edit;
}

QValidator* DigitsOnly(QObject* parent)
{
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), parent);
}

// An edit with the arrows of its up-down at its right edge.
QWidget* EditWithArrows(QLineEdit* edit, TUpDown* upDown, QLineEdit* hiddenBuddy, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    edit->setParent(box);
    upDown->setParent(box);
    row->addWidget(edit, 1);
    row->addWidget(upDown);
    upDown->setFixedHeight(edit->sizeHint().height());
    if (hiddenBuddy) {
        // The up-down keeps its integer here; the visible edit shows the percentage.
        hiddenBuddy->setParent(box);
        hiddenBuddy->setReadOnly(true);
        hiddenBuddy->setFocusPolicy(Qt::NoFocus);
        hiddenBuddy->setText(QStringLiteral("0"));
        hiddenBuddy->hide();
        upDown->SetBuddy(hiddenBuddy);
    } else {
        upDown->SetBuddy(edit);
    }
    return box;
}
}

TMainForm::TMainForm(const QString& iniFileName, QWidget* parent)
    : TMainForm(iniFileName, MainFormOptions{}, parent)
{
}

TMainForm::TMainForm(const QString& iniFileName, const MainFormOptions& options, QWidget* parent)
    : QMainWindow(parent)
{
    Clock.start();
    setWindowTitle(QStringLiteral("VeldrinE - V2.18"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFont(AppFont::Font());

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("Client"));
    client->setFixedSize(ClientWidth, ClientHeight);
    setCentralWidget(client);

    BuildCmdGroup();
    BuildPwmGroup();
    BuildConfigGroup();
    BuildPropGroup();

    auto* left = new QWidget(client);
    left->setFixedWidth(LeftWidth);
    auto* leftCol = new QVBoxLayout(left);
    leftCol->setContentsMargins(4, 2, 2, 4);
    leftCol->setSpacing(4);
    leftCol->addWidget(CmdGroup);
    leftCol->addWidget(PWMGroup, 1);
    auto* right = new QWidget(client);
    auto* rightCol = new QVBoxLayout(right);
    rightCol->setContentsMargins(2, 2, 4, 4);
    rightCol->setSpacing(4);
    rightCol->addWidget(ConfigGroup);
    rightCol->addWidget(PropGroup, 1);
    CmdGroup->setFixedHeight(UpperHeight - 2);
    ConfigGroup->setFixedHeight(UpperHeight - 2);
    auto* panels = new QHBoxLayout(client);
    panels->setContentsMargins(0, 0, 0, 0);
    panels->setSpacing(0);
    panels->addWidget(left);
    panels->addWidget(right, 1);

    RptTimer = new QTimer(this);
    RptTimer->setObjectName(QStringLiteral("RptTimer"));
    connect(RptTimer, &QTimer::timeout, this, &TMainForm::RptTimerTimer);
    RecvTimer = new QTimer(this);
    RecvTimer->setObjectName(QStringLiteral("RecvTimer"));
    RecvTimer->setInterval(10);
    connect(RecvTimer, &QTimer::timeout, this, &TMainForm::RecvTimerTimer);

    LinkStateLabel = new QLabel(this);
    LinkStateLabel->setObjectName(QStringLiteral("LinkStateLabel"));
    statusBar()->addPermanentWidget(LinkStateLabel);
    statusBar()->setSizeGripEnabled(false);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    layout()->activate();

    Guard = new SetpointGuard(this);
    Guard->Protect(PWMBar);

    PlotBtn->setEnabled(true);
    connect(PlotBtn, &QPushButton::clicked, this, &TMainForm::PlotBtnClick);
    Plot = new TPlotForm(this);
    Plot->setWindowFlag(Qt::Window);

    CommSetDlg = new TCommSetDlg(iniFileName, this);
    ::CommSettings& settings = CommSetDlg->Settings();
    Serial = std::make_unique<TSerialMod>(settings);
    Can = std::make_unique<TCanLink>(settings, *Serial);
    Ops = std::make_unique<TNodeOps>(settings, *Serial, *Can);
    LinkOpener = std::make_unique<TLinkOpener>(settings, *Serial, *Can);
    Serial->SetExchangeSink(this);
    Can->SetExchangeSink(this);
    // A port or device that fails later says why in the status bar.
    connect(Serial.get(), &TSerialMod::LinkError, this, &TMainForm::ShowLinkState);
    connect(Can.get(), &TCanLink::LinkError, this, &TMainForm::ShowLinkState);
    if (options.Simulate)
        UseSimulatedNode(options, iniFileName);

    LoadTimerSettings();
    OpenLink(false);
}

TMainForm::~TMainForm()
{
    StopReportsOnExit();
    // The links log into this window; they go first, while it is still whole.
    Serial->SetExchangeSink(nullptr);
    Can->SetExchangeSink(nullptr);
    LinkOpener.reset();
    Ops.reset();
    Can.reset();
    Serial.reset();
}

void TMainForm::UseSimulatedNode(const MainFormOptions& options, const QString& iniFileName)
{
    Sim = std::make_shared<SimNode>();
    Sim->SetRate(options.SimRate);
    Can->SetDeviceFactory(
        [this](const ::CommSettings&) { return std::make_unique<SimCanDevice>(Sim); });
    if (QFileInfo::exists(iniFileName))
        return;
    // A first run without a settings file: a link that works at once, kept in memory only.
    ::CommSettings& s = Settings();
    s.IsCAN = false;
    s.IsCard = false;
    s.PortNo = 1;
    s.SerialBaud = 115200;
    s.CANBaud = 500000;
    s.NodeAddr = Sim->Node();
    CommSetDlg->ShowSettings();
}

::CommSettings& TMainForm::Settings()
{
    return CommSetDlg->Settings();
}

QPushButton* TMainForm::TagButton(const QString& caption, int tag, bool read)
{
    auto* button = new QPushButton(caption, this);
    button->setProperty("Tag", tag);
    button->setFixedWidth(SmallButtonWidth);
    if (read)
        connect(button, &QPushButton::clicked, this, [this, button] { ReadBtnClick(button); });
    else
        connect(button, &QPushButton::clicked, this, [this, button] { WriteBtnClick(button); });
    return button;
}

int TMainForm::TagOf(const QObject* button)
{
    if (!button)
        return -1;
    const QVariant tag = button->property("Tag");
    return tag.isValid() ? tag.toInt() : -1;
}

void TMainForm::BuildCmdGroup()
{
    CmdGroup = new QGroupBox(QStringLiteral("手动命令"), this);
    CmdGroup->setObjectName(QStringLiteral("CmdGroup"));
    CmdLabel = ReadOnlyEdit(CmdGroup, true);
    CmdLabel->setObjectName(QStringLiteral("CmdLabel"));
    RspLabel = ReadOnlyEdit(CmdGroup, true);
    RspLabel->setObjectName(QStringLiteral("RspLabel"));
    CmdEdit = new QLineEdit(CmdGroup);
    CmdEdit->setObjectName(QStringLiteral("CmdEdit"));
    CmdEdit->setMaxLength(64);
    CmdEdit->setValidator(new UpperCaseValidator(CmdEdit));
    CmdEdit->installEventFilter(this);
    SendBtn = new QPushButton(QStringLiteral("发送"), CmdGroup);
    SendBtn->setFixedWidth(56);
    connect(SendBtn, &QPushButton::clicked, this, &TMainForm::SendBtnClick);
    CommSetBtn = new QPushButton(QStringLiteral("通信设置>"), CmdGroup);
    connect(CommSetBtn, &QPushButton::clicked, this, &TMainForm::CommSetBtnClick);
    CommRecBtn = new QPushButton(QStringLiteral("通信记录>"), CmdGroup);
    connect(CommRecBtn, &QPushButton::clicked, this, &TMainForm::CommRecBtnClick);
    PlotBtn = new QPushButton(QStringLiteral("位置曲线>"), CmdGroup);
    PlotBtn->setEnabled(false);

    auto* grid = new QGridLayout(CmdGroup);
    grid->setContentsMargins(10, 8, 10, 10);
    grid->setVerticalSpacing(10);
    grid->setHorizontalSpacing(6);
    grid->addWidget(Caption(QStringLiteral("命令帧："), CmdGroup), 0, 0);
    grid->addWidget(CmdLabel, 0, 1, 1, 2);
    grid->addWidget(Caption(QStringLiteral("响应帧："), CmdGroup), 1, 0);
    grid->addWidget(RspLabel, 1, 1, 1, 2);
    grid->addWidget(Caption(QStringLiteral("新命令："), CmdGroup), 2, 0);
    grid->addWidget(CmdEdit, 2, 1);
    grid->addWidget(SendBtn, 2, 2);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addWidget(CommSetBtn);
    buttons->addWidget(CommRecBtn);
    buttons->addWidget(PlotBtn);
    grid->setRowStretch(3, 1);
    grid->addLayout(buttons, 4, 0, 1, 3);
    grid->setColumnStretch(1, 1);
}

void TMainForm::BuildPwmGroup()
{
    PWMGroup = new QGroupBox(QStringLiteral("PWM位置"), this);
    PWMGroup->setObjectName(QStringLiteral("PWMGroup"));
    PWMPage = new QTabWidget(PWMGroup);
    PWMPage->setObjectName(QStringLiteral("PWMPage"));
    PWMPage->addTab(BuildFineTab(), QStringLiteral("微调"));
    PWMPage->addTab(BuildCycleTab(), QStringLiteral("循环"));
    PWMPage->addTab(BuildRangeTab(), QStringLiteral("范围"));
    PWMPage->setCurrentIndex(0);
    auto* box = new QVBoxLayout(PWMGroup);
    box->setContentsMargins(8, 8, 8, 8);
    box->addWidget(PWMPage);
}

QWidget* TMainForm::BuildFineTab()
{
    auto* page = new QWidget;
    PWMEdit = new QLineEdit(QStringLiteral("0.0"));
    PWMEdit->setObjectName(QStringLiteral("PWMEdit"));
    PWMEdit->installEventFilter(this);
    PWMEditEx = new QLineEdit;
    PWMUpDown = new TUpDown(PwmMin, PwmMax, 5, 0);
    connect(PWMUpDown, &TUpDown::ChangingEx, this, &TMainForm::PWMUpDownChangingEx);
    QWidget* pwmBox = EditWithArrows(PWMEdit, PWMUpDown, PWMEditEx, page);
    pwmBox->setFixedWidth(96);

    PosLabel = ReadOnlyEdit(page, true);
    PosLabel->setObjectName(QStringLiteral("PosLabel"));
    PosLabel->setFixedWidth(96);
    ReadPosBtn = TagButton(QStringLiteral("读"), 3, true);

    PWMBar = new QSlider(Qt::Horizontal, page);
    PWMBar->setObjectName(QStringLiteral("PWMBar"));
    PWMBar->setRange(PwmMin, PwmMax);
    PWMBar->setSingleStep(10);
    PWMBar->setPageStep(200);
    PWMBar->setTickInterval(100);
    PWMBar->setTickPosition(QSlider::TicksBelow);
    PWMBar->setValue(0);
    connect(PWMBar, &QSlider::valueChanged, this, &TMainForm::PWMBarChange);

    StartRptBtn = new QPushButton(QStringLiteral("启动上报"), page);
    connect(StartRptBtn, &QPushButton::clicked, this, &TMainForm::StartRptBtnClick);
    StopRptBtn = new QPushButton(QStringLiteral("停止上报"), page);
    StopRptBtn->setEnabled(false);
    connect(StopRptBtn, &QPushButton::clicked, this, &TMainForm::StopRptBtnClick);

    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(new QLabel(QStringLiteral("PWM："), page));
    top->addWidget(pwmBox);
    top->addStretch(1);

    auto* scale = new QHBoxLayout;
    scale->setContentsMargins(0, 0, 0, 0);
    scale->addWidget(new QLabel(QStringLiteral("-100.0"), page));
    scale->addStretch(1);
    scale->addWidget(new QLabel(QStringLiteral("0"), page));
    scale->addStretch(1);
    scale->addWidget(new QLabel(QStringLiteral("100.0"), page));

    auto* pos = new QHBoxLayout;
    pos->setSpacing(6);
    pos->addWidget(new QLabel(QStringLiteral("位置："), page));
    pos->addWidget(PosLabel);
    pos->addWidget(ReadPosBtn);
    pos->addStretch(1);

    auto* rpt = new QHBoxLayout;
    rpt->addStretch(1);
    rpt->addWidget(StartRptBtn);
    rpt->addWidget(StopRptBtn);
    rpt->addStretch(1);

    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(10, 12, 10, 10);
    col->setSpacing(6);
    col->addLayout(top);
    col->addSpacing(8);
    col->addWidget(PWMBar);
    col->addLayout(scale);
    col->addSpacing(8);
    col->addLayout(pos);
    col->addStretch(1);
    col->addLayout(rpt);
    return page;
}

QWidget* TMainForm::BuildCycleTab()
{
    auto* page = new QWidget;
    TimerPanel = new QFrame(page);
    TimerPanel->setObjectName(QStringLiteral("TimerPanel"));
    TimerPanel->setFrameShape(QFrame::StyledPanel);

    PWM1Edit = new QLineEdit(QStringLiteral("0.0"));
    PWM1Edit->setObjectName(QStringLiteral("PWM1Edit"));
    PWM1Edit->installEventFilter(this);
    PWM1EditEx = new QLineEdit;
    PWM1UpDown = new TUpDown(PwmMin, PwmMax, 5, 0);
    connect(PWM1UpDown, &TUpDown::ChangingEx, this, &TMainForm::PWM1UpDownChangingEx);
    PWM2Edit = new QLineEdit(QStringLiteral("0.0"));
    PWM2Edit->setObjectName(QStringLiteral("PWM2Edit"));
    PWM2Edit->installEventFilter(this);
    PWM2EditEx = new QLineEdit;
    PWM2UpDown = new TUpDown(PwmMin, PwmMax, 5, 0);
    connect(PWM2UpDown, &TUpDown::ChangingEx, this, &TMainForm::PWM2UpDownChangingEx);

    IntervEdit = new QLineEdit(QStringLiteral("100"), TimerPanel);
    IntervEdit->setObjectName(QStringLiteral("IntervEdit"));
    IntervEdit->setValidator(DigitsOnly(IntervEdit));
    TimersEdit = new QLineEdit(QStringLiteral("0"), TimerPanel);
    TimersEdit->setObjectName(QStringLiteral("TimersEdit"));
    TimersEdit->setValidator(DigitsOnly(TimersEdit));
    Label22 = new QLabel(QStringLiteral("0"), TimerPanel);
    Label22->setObjectName(QStringLiteral("Label22"));
    Label22->setMinimumWidth(40);

    auto* grid = new QGridLayout(TimerPanel);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(10);
    // One field a row: the group is narrow, and "-100.0" must fit.
    grid->addWidget(Caption(QStringLiteral("PWM1："), TimerPanel), 0, 0);
    grid->addWidget(EditWithArrows(PWM1Edit, PWM1UpDown, PWM1EditEx, TimerPanel), 0, 1);
    grid->addWidget(Caption(QStringLiteral("PWM2："), TimerPanel), 1, 0);
    grid->addWidget(EditWithArrows(PWM2Edit, PWM2UpDown, PWM2EditEx, TimerPanel), 1, 1);
    grid->addWidget(Caption(QStringLiteral("间隔："), TimerPanel), 2, 0);
    grid->addWidget(IntervEdit, 2, 1);
    grid->addWidget(Caption(QStringLiteral("次数："), TimerPanel), 3, 0);
    grid->addWidget(TimersEdit, 3, 1);
    grid->addWidget(Label22, 3, 2);
    grid->setColumnStretch(1, 1);

    StartTimerBtn = new QPushButton(QStringLiteral("启动"), page);
    connect(StartTimerBtn, &QPushButton::clicked, this, &TMainForm::StartTimerBtnClick);
    StopTimerBtn = new QPushButton(QStringLiteral("停止"), page);
    StopTimerBtn->setEnabled(false);
    connect(StopTimerBtn, &QPushButton::clicked, this, &TMainForm::StopTimerBtnClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(StartTimerBtn);
    buttons->addWidget(StopTimerBtn);
    buttons->addStretch(1);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(8, 10, 8, 10);
    col->addWidget(TimerPanel);
    col->addStretch(1);
    col->addLayout(buttons);
    return page;
}

QWidget* TMainForm::BuildRangeTab()
{
    auto* page = new QWidget;
    RangeLEdit = new QLineEdit;
    RangeLEdit->setObjectName(QStringLiteral("RangeLEdit"));
    RangeLEdit->setMaxLength(4);
    RangeLUpDown = new TUpDown(-100, 0, 1, -100);
    RangeHEdit = new QLineEdit;
    RangeHEdit->setObjectName(QStringLiteral("RangeHEdit"));
    RangeHEdit->setMaxLength(4);
    RangeHEdit->setValidator(DigitsOnly(RangeHEdit));
    RangeHUpDown = new TUpDown(0, 100, 1, 100);
    ReadRangeLBtn = TagButton(QStringLiteral("读"), 15, true);
    WriteRangeLBtn = TagButton(QStringLiteral("写"), 10, false);
    ReadRangeHBtn = TagButton(QStringLiteral("读"), 16, true);
    WriteRangeHBtn = TagButton(QStringLiteral("写"), 11, false);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(12);
    grid->addWidget(Caption(QStringLiteral("工作范围低："), page), 0, 0);
    grid->addWidget(EditWithArrows(RangeLEdit, RangeLUpDown, nullptr, page), 0, 1);
    grid->addWidget(ReadRangeLBtn, 0, 2);
    grid->addWidget(WriteRangeLBtn, 0, 3);
    grid->addWidget(Caption(QStringLiteral("工作范围高："), page), 1, 0);
    grid->addWidget(EditWithArrows(RangeHEdit, RangeHUpDown, nullptr, page), 1, 1);
    grid->addWidget(ReadRangeHBtn, 1, 2);
    grid->addWidget(WriteRangeHBtn, 1, 3);
    grid->setColumnStretch(1, 1);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(12, 16, 12, 10);
    col->addLayout(grid);
    col->addStretch(1);
    return page;
}

void TMainForm::BuildConfigGroup()
{
    ConfigGroup = new QGroupBox(QStringLiteral("节点配置"), this);
    ConfigGroup->setObjectName(QStringLiteral("ConfigGroup"));
    BaudSel = new QComboBox(ConfigGroup);
    BaudSel->setObjectName(QStringLiteral("BaudSel"));
    BaudSel->setEditable(false);
    NodeEdit = new QLineEdit(QStringLiteral("25"), ConfigGroup);
    NodeEdit->setObjectName(QStringLiteral("NodeEdit"));
    NodeEdit->setMaxLength(3);
    NodeEdit->setValidator(new UpperCaseValidator(NodeEdit));
    RptIntervEdit = new QLineEdit(QStringLiteral("50"), ConfigGroup);
    RptIntervEdit->setObjectName(QStringLiteral("RptIntervEdit"));
    RptIntervEdit->setValidator(DigitsOnly(RptIntervEdit));
    ReadBaudBtn = TagButton(QStringLiteral("读"), 0, true);
    WriteBaudBtn = TagButton(QStringLiteral("写"), 0, false);
    ReadNodeBtn = TagButton(QStringLiteral("读"), 1, true);
    WriteNodeBtn = TagButton(QStringLiteral("写"), 1, false);
    ReadIntervBtn = TagButton(QStringLiteral("读"), 2, true);
    WriteIntervBtn = TagButton(QStringLiteral("写"), 2, false);
    SaveConfigBtn = new QPushButton(QStringLiteral("保存配置"), ConfigGroup);
    connect(SaveConfigBtn, &QPushButton::clicked, this, &TMainForm::SaveConfigBtnClick);
    PriLabel = Caption(QStringLiteral("优先级："), ConfigGroup);
    PriLabel->setObjectName(QStringLiteral("PriLabel"));
    PriEdit = new QComboBox(ConfigGroup);
    PriEdit->setObjectName(QStringLiteral("PriEdit"));
    PriEdit->setEditable(true);
    PriEdit->addItems({QStringLiteral("08"), QStringLiteral("1F")});
    PriEdit->setInsertPolicy(QComboBox::NoInsert);
    PriEdit->lineEdit()->setMaxLength(4);
    PriEdit->setEditText(QStringLiteral("00"));
    PriEdit->setVisible(false);

    auto* grid = new QGridLayout(ConfigGroup);
    grid->setContentsMargins(12, 10, 12, 10);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(10);
    grid->addWidget(Caption(QStringLiteral("波特率："), ConfigGroup), 0, 0);
    grid->addWidget(BaudSel, 0, 1);
    grid->addWidget(ReadBaudBtn, 0, 2);
    grid->addWidget(WriteBaudBtn, 0, 3);
    grid->addWidget(Caption(QStringLiteral("节点号："), ConfigGroup), 1, 0);
    grid->addWidget(NodeEdit, 1, 1);
    grid->addWidget(ReadNodeBtn, 1, 2);
    grid->addWidget(WriteNodeBtn, 1, 3);
    grid->addWidget(Caption(QStringLiteral("上报间隔："), ConfigGroup), 2, 0);
    grid->addWidget(RptIntervEdit, 2, 1);
    grid->addWidget(ReadIntervBtn, 2, 2);
    grid->addWidget(WriteIntervBtn, 2, 3);
    grid->addWidget(PriLabel, 3, 0);
    grid->addWidget(PriEdit, 3, 1);
    grid->addWidget(SaveConfigBtn, 3, 2, 1, 2);
    grid->setColumnStretch(1, 1);
}

void TMainForm::BuildPropGroup()
{
    PropGroup = new QGroupBox(QStringLiteral("节点属性"), this);
    PropGroup->setObjectName(QStringLiteral("PropGroup"));
    CurrentLabel = ReadOnlyEdit(PropGroup, false);
    CurrentLabel->setObjectName(QStringLiteral("CurrentLabel"));
    TempLabel = ReadOnlyEdit(PropGroup, false);
    TempLabel->setObjectName(QStringLiteral("TempLabel"));
    SVerLabel = ReadOnlyEdit(PropGroup, false);
    SVerLabel->setObjectName(QStringLiteral("SVerLabel"));
    ZeroEdit = ReadOnlyEdit(PropGroup, false);
    ZeroEdit->setObjectName(QStringLiteral("ZeroEdit"));
    ZeroEdit->setValidator(DigitsOnly(ZeroEdit));
    ReadMeasuBtn = TagButton(QStringLiteral("读"), 5, true);
    ReadSVerBtn = TagButton(QStringLiteral("读"), 6, true);
    ReadZeroBtn = TagButton(QStringLiteral("读"), 19, true);
    CZeroBtn = TagButton(QStringLiteral("调零"), 14, false);
    CZeroBtn->setFixedWidth(56);

    auto* grid = new QGridLayout(PropGroup);
    grid->setContentsMargins(12, 14, 12, 10);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(12);
    grid->addWidget(Caption(QStringLiteral("工作电流："), PropGroup), 0, 0);
    grid->addWidget(CurrentLabel, 0, 1);
    grid->addWidget(ReadMeasuBtn, 0, 2, 2, 1, Qt::AlignVCenter);
    grid->addWidget(Caption(QStringLiteral("节点温度："), PropGroup), 1, 0);
    grid->addWidget(TempLabel, 1, 1);
    grid->addWidget(Caption(QStringLiteral("软件版本："), PropGroup), 2, 0);
    grid->addWidget(SVerLabel, 2, 1);
    grid->addWidget(ReadSVerBtn, 2, 2);
    grid->addWidget(Caption(QStringLiteral("节点零点："), PropGroup), 3, 0);
    grid->addWidget(ZeroEdit, 3, 1);
    grid->addWidget(ReadZeroBtn, 3, 2);
    grid->addWidget(CZeroBtn, 3, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(3, 56);
    grid->setRowStretch(4, 1);
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (Centred)
        return;
    Centred = true;
    if (QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == CmdEdit)
            CmdEditKeyDown(key);
        else if (watched == PWMEdit)
            PWMEditKeyDown(key);
        else if (watched == PWM1Edit)
            PWM1EditKeyDown(key);
        else if (watched == PWM2Edit)
            PWM2EditKeyDown(key);
    } else if (event->type() == QEvent::FocusOut &&
               SetpointGuard::LeftByUser(*static_cast<QFocusEvent*>(event))) {
        if (watched == PWMEdit)
            PWMEditExit();
        else if (watched == PWM1Edit)
            PWM1EditExit();
        else if (watched == PWM2Edit)
            PWM2EditExit();
    }
    // Keys are seen, never consumed.
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- settings and record

void TMainForm::LoadTimerSettings()
{
    const ::CommSettings& s = Settings();
    PWM1UpDown->SetPosition(s.PWM1);
    PWM2UpDown->SetPosition(s.PWM2);
    IntervEdit->setText(QString::number(s.Inter));
    TimersEdit->setText(QString::number(s.Timers));
    RptTimer->setInterval(s.Inter);
    NodeEdit->setText(QStringLiteral("%1").arg(s.NodeAddr, 2, 16, QLatin1Char('0')).toUpper());
    CommSetDlg->FillBaudList(BaudSel);
}

void TMainForm::CommSetBtnClick()
{
    if (CommSetDlg->exec() != QDialog::Accepted)
        return;
    ErrorBox::Run(this, [this] {
        CommSetDlg->SaveSettings();
        OpenLink(true);
        CommSetDlg->FillBaudList(BaudSel);
    });
}

void TMainForm::CommRecBtnClick()
{
    if (RecForm)
        RecForm->exec();
}

void TMainForm::OpenLink(bool afterDialog)
{
    const ::CommSettings& s = Settings();
    if (Sim) {
        // The simulated port speaks the card framing or not from its creation on.
        const bool card = s.IsCard;
        Serial->SetPortFactory([this, card] { return std::make_unique<SimBytePort>(Sim, card); });
        ConfigureSimulatedNode();
    }
    const TLinkOpener::Result result = LinkOpener->OpenLink(afterDialog);
    PriLabel->setVisible(s.IsCAN);
    PriEdit->setVisible(s.IsCAN);
    PriEdit->setEnabled(s.IsCAN && s.IsExt.load());
    if (Sim && result.Ok)
        LinkStateLabel->setText(SimulatedLinkText());
    else
        ShowLinkState(result.State);
}

void TMainForm::ConfigureSimulatedNode()
{
    // The node answers where the settings look for it, at the rate the link runs.
    const ::CommSettings& s = Settings();
    std::lock_guard<std::mutex> lock(Sim->Lock);
    SimNode::Config cfg = Sim->Configuration();
    if (s.NodeAddr >= 1 && s.NodeAddr <= 0x7F)
        cfg.Node = uint8_t(s.NodeAddr);
    const int code = BaudToIndex(s.IsCAN ? s.CANBaud : s.SerialBaud);
    if (code >= 0)
        cfg.BaudCode = uint8_t(code);
    Sim->SetConfiguration(cfg);
}

QString TMainForm::SimulatedLinkText() const
{
    const ::CommSettings& s = CommSetDlg->Settings();
    const QString node = ValueFormat::Hex2(s.NodeAddr);
    if (!s.IsCAN)
        return tr("模拟节点 RS485 %1 节点 %2").arg(s.SerialBaud).arg(node);
    const int index = BaudToIndex(s.CANBaud);
    const QString rate = index >= 0 ? CanBaudItems().value(index) : QString::number(s.CANBaud);
    return tr("模拟节点 CAN %1 节点 %2").arg(rate, node);
}

void TMainForm::ShowLinkState(const QString& text)
{
    // Nobody may take the simulated node for hardware.
    LinkStateLabel->setText(Sim ? QStringLiteral("模拟节点 | %1").arg(text) : text);
}

void TMainForm::ShowStatus(const QString& text)
{
    statusBar()->showMessage(text, 5000);
}

// ---------------------------------------------------------------- exchange view

void TMainForm::ShowExchange(bool sent, bool hasId, int32_t id, bool extended, int len,
                             const uint8_t* data)
{
    const QString line = ExchangeText::Line(hasId, id, extended, len, data);
    (sent ? CmdLabel : RspLabel)->setText(line);
    if (RecForm)
        RecForm->AddRecord(sent, hasId, id, extended, len, data);
}

void TMainForm::ClearExchangeView()
{
    CmdLabel->clear();
    RspLabel->clear();
}

// ---------------------------------------------------------------- PWM fields

QString TMainForm::PwmText(int value)
{
    return ValueFormat::PwmText(value);
}

void TMainForm::EditExit(QLineEdit* edit, TUpDown* upDown)
{
    const QString text = edit->text();
    const std::optional<int32_t> value = ValueFormat::PwmFromText(text);
    if (value && *value >= PwmMin && *value <= PwmMax) {
        upDown->SetPosition(*value);
        return;
    }
    // The field goes back to the value in force, so what it shows is what the node has.
    edit->setText(PwmText(upDown->Position()));
    ShowStatus(tr("PWM 值“%1”无效：应为 -100.0 到 100.0 之间的数，未发送").arg(text));
}

void TMainForm::PWMBarChange()
{
    if (PwmUpdating)
        return;
    PwmUpdating = true;
    const int value = PWMBar->value();
    PWMUpDown->SetPosition(value);
    PWMEdit->setText(PwmText(value));
    SendPwm(static_cast<int16_t>(value));
    PwmUpdating = false;
}

void TMainForm::PWMUpDownChangingEx(int newValue, bool* allowChange)
{
    if (newValue < PwmMin || newValue > PwmMax) {
        *allowChange = false;
        return;
    }
    *allowChange = true;
    if (PwmUpdating)
        return;
    PwmUpdating = true;
    PWMBar->setValue(newValue);
    PWMEdit->setText(PwmText(newValue));
    SendPwm(static_cast<int16_t>(newValue));
    PwmUpdating = false;
}

void TMainForm::PWMEditExit()
{
    EditExit(PWMEdit, PWMUpDown);
}

void TMainForm::PWMEditKeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        PWMEditExit();
}

void TMainForm::PWM1UpDownChangingEx(int newValue, bool* allowChange)
{
    *allowChange = newValue >= PwmMin && newValue <= PwmMax;
    if (*allowChange)
        PWM1Edit->setText(PwmText(newValue));
}

void TMainForm::PWM2UpDownChangingEx(int newValue, bool* allowChange)
{
    *allowChange = newValue >= PwmMin && newValue <= PwmMax;
    if (*allowChange)
        PWM2Edit->setText(PwmText(newValue));
}

void TMainForm::PWM1EditExit()
{
    EditExit(PWM1Edit, PWM1UpDown);
}

void TMainForm::PWM2EditExit()
{
    EditExit(PWM2Edit, PWM2UpDown);
}

void TMainForm::PWM1EditKeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        PWM1EditExit();
}

void TMainForm::PWM2EditKeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        PWM2EditExit();
}

void TMainForm::CmdEditKeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        SendBtn->click();
}

// ---------------------------------------------------------------- node operations

uint8_t TMainForm::GetPriority() const
{
    return TNodeOps::GetPriority(PriEdit->currentText());
}

void TMainForm::ShowFailure()
{
    ShowStatus(Ops->LastStatusText());
}

void TMainForm::ShowPosition(const QString& text)
{
    PosLabel->setText(text);
    // Positions within -100.0..100.0 show exactly, so the text gives the tenths back.
    bool ok = false;
    const double percent = QLocale().toDouble(text, &ok);
    if (ok)
        Plot->AddPosition(Clock.elapsed(), static_cast<int>(std::lround(percent * 10.0)));
}

void TMainForm::ClearReadout(int tag)
{
    switch (tag) {
    case ReadBaud: BaudSel->setCurrentIndex(-1); break;
    case ReadNode: NodeEdit->clear(); break;
    case ReadInterv: RptIntervEdit->clear(); break;
    case ReadPos: PosLabel->clear(); break;
    case ReadMeasu:
        CurrentLabel->clear();
        TempLabel->clear();
        break;
    case ReadSVer: SVerLabel->clear(); break;
    case ReadRangeL: RangeLEdit->clear(); break;
    case ReadRangeH: RangeHEdit->clear(); break;
    case ReadZero: ZeroEdit->clear(); break;
    default: break;
    }
}

void TMainForm::ShowReading(const ParamReading& r)
{
    if (!r.Shown)
        return;
    // The up-down writes its edit only when its position changes; the blanked edit needs it
    // either way.
    auto showRange = [](TUpDown* upDown, QLineEdit* edit, int position) {
        upDown->SetPosition(position);
        edit->setText(QString::number(upDown->Position()));
    };
    switch (r.Tag) {
    case ReadBaud: BaudSel->setCurrentIndex(r.Index); break;
    case ReadNode: NodeEdit->setText(r.Text); break;
    case ReadInterv: RptIntervEdit->setText(r.Text); break;
    case ReadPos: ShowPosition(r.Text); break;
    case ReadMeasu:
        CurrentLabel->setText(r.Text);
        TempLabel->setText(r.Text2);
        break;
    case ReadSVer: SVerLabel->setText(r.Text); break;
    case ReadRangeL: showRange(RangeLUpDown, RangeLEdit, r.Position); break;
    case ReadRangeH: showRange(RangeHUpDown, RangeHEdit, r.Position); break;
    case ReadZero: ZeroEdit->setText(r.Text); break;
    default: break;
    }
}

void TMainForm::ReadBtnClick(QObject* sender)
{
    const int tag = TagOf(sender);
    ClearReadout(tag);
    ClearExchangeView();
    const std::optional<ParamReading> reading = Ops->ReadParam(tag, GetPriority());
    if (reading)
        ShowReading(*reading);
    else
        ShowFailure();
}

int32_t TMainForm::WriteValueOf(int tag)
{
    switch (tag) {
    case WriteBaud: return BaudSel->currentIndex();
    case WriteNode: return TNodeOps::NodeValueFromText(NodeEdit->text());
    case WriteInterv: {
        // The node keeps one byte: a larger value would go out cut to its low 8 bits.
        const int32_t value = TNodeOps::IntervalValueFromText(RptIntervEdit->text());
        if (value < 0 || value > MaxReportInterval)
            throw UserError(tr("上报间隔 %1 超出范围 0..%2 ms").arg(value).arg(MaxReportInterval));
        return value;
    }
    case WriteRangeL: return RangeValueOf(RangeLEdit, RangeLUpDown, tr("工作范围低"));
    case WriteRangeH: return RangeValueOf(RangeHEdit, RangeHUpDown, tr("工作范围高"));
    default: return 0;
    }
}

int32_t TMainForm::RangeValueOf(QLineEdit* edit, TUpDown* upDown, const QString& name)
{
    // The text as typed is what goes out; the arrows follow it.
    const int32_t value = StrToInt(edit->text());
    if (value < upDown->Min() || value > upDown->Max())
        throw UserError(tr("%1 %2 超出范围 %3..%4").arg(name).arg(value).arg(upDown->Min()).arg(upDown->Max()));
    upDown->SetPosition(value);
    return value * 10;
}

void TMainForm::WriteBtnClick(QObject* sender)
{
    const int tag = TagOf(sender);
    if (tag == CZero) {
        const std::optional<QString> zero = Ops->CalibrateZero(GetPriority());
        if (zero)
            ZeroEdit->setText(*zero);
        else
            ShowFailure();
        return;
    }
    int32_t value = 0;
    if (!ErrorBox::Run(this, [&] { value = WriteValueOf(tag); }))
        return; // a value that is no number: nothing sent
    if (!Ops->WriteParam(tag, value, GetPriority()))
        ShowFailure();
}

void TMainForm::SaveConfigBtnClick()
{
    ClearExchangeView();
    if (!Ops->SaveConfig(GetPriority()))
        ShowFailure();
}

void TMainForm::SendBtnClick()
{
    ClearExchangeView();
    bool sent = false;
    if (!ErrorBox::Run(this, [&] { sent = Ops->SendManualCommand(CmdEdit->text(), GetPriority()); }))
        return;
    if (!sent || !Ops->ReadManualReply())
        ShowFailure();
}

bool TMainForm::SendPwm(int16_t value)
{
    ClearExchangeView();
    Plot->AddSetpoint(Clock.elapsed(), value);
    const bool ok = Ops->SendPwm(value, GetPriority());
    if (!ok)
        ShowFailure();
    return ok;
}

void TMainForm::ShowCycleCount()
{
    CyclePwm1Next = Cycle.CyclePwm1Next;
    CycleCount = Cycle.CycleCount;
    Label22->setText(Cycle.CountText());
}

void TMainForm::StartTimerBtnClick()
{
    const bool stored = ErrorBox::Run(this, [this] {
        TCycleTest::StoreTimerSettings(
            {PWM1Edit->text(), PWM2Edit->text(), IntervEdit->text(), TimersEdit->text()},
            Settings());
        // The settings as they stand: choices left in a cancelled dialog are not taken.
        CommSetDlg->SaveCurrentSettings();
    });
    if (!stored)
        return;
    const ::CommSettings& s = Settings();
    RptTimer->setInterval(s.Inter);
    StartTimerBtn->setEnabled(false);
    StopTimerBtn->setEnabled(true);
    TimerPanel->setEnabled(false);
    // An interval of 0 runs without ticks (a zero-interval QTimer would fire continuously).
    if (s.Inter > 0)
        RptTimer->start();
    Cycle.Start(s.Timers);
    ShowCycleCount();
}

void TMainForm::StopTimerBtnClick()
{
    RptTimer->stop();
    StopTimerBtn->setEnabled(false);
    StartTimerBtn->setEnabled(true);
    TimerPanel->setEnabled(true);
}

void TMainForm::RptTimerTimer()
{
    const TCycleTest::Tick tick = Cycle.NextTick(Settings());
    QElapsedTimer took;
    took.start();
    const bool acknowledged = SendPwm(tick.Pwm);
    // The timer drops the ticks that fall due while a set-point waits for its answer.
    if (took.elapsed() > RptTimer->interval()) {
        const QString skipped = tr("节点应答慢于循环间隔 %1 ms，节拍被跳过").arg(RptTimer->interval());
        ShowStatus(acknowledged ? skipped : QStringLiteral("%1；%2").arg(Ops->LastStatusText(), skipped));
    }
    if (tick.CountChanged)
        ShowCycleCount();
    CyclePwm1Next = Cycle.CyclePwm1Next;
    if (tick.Stop)
        StopTimerBtn->click();
}

void TMainForm::StartRptBtnClick()
{
    ClearExchangeView();
    // The buttons say "reporting" only once the node was told so.
    if (!Ops->StartReports(GetPriority())) {
        ShowFailure();
        return;
    }
    StartRptBtn->setEnabled(false);
    StopRptBtn->setEnabled(true);
    RecvTimer->start();
}

void TMainForm::StopRptBtnClick()
{
    RecvTimer->stop();
    StopRptBtn->setEnabled(false);
    StartRptBtn->setEnabled(true);
    ClearExchangeView();
    if (!Ops->StopReports(GetPriority()))
        ShowFailure();
}

void TMainForm::StopReportsOnExit()
{
    // The node would go on streaming to nobody. The stop awaits no reply, so leaving takes
    // at most one send.
    if (RecvTimer->isActive())
        StopRptBtnClick();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    StopReportsOnExit();
    QMainWindow::closeEvent(event);
}

void TMainForm::RecvTimerTimer()
{
    if (QApplication::activeModalWidget())
        return;
    for (int i = 0; i < MaxReportsPerTick; ++i) {
        QString position;
        if (!Ops->ProcessReport(&position))
            break;
        if (!position.isEmpty())
            ShowPosition(position);
    }
    if (Ops->UnreadableInputSeen())
        ShowStatus(NodeMessages::UnreadableInput());
}

void TMainForm::PlotBtnClick()
{
    Plot->show();
    Plot->raise();
    Plot->activateWindow();
}
