#include "app/TMainForm.h"
#include "app/AppFont.h"
#include "app/ErrorBox.h"
#include "app/SetpointGuard.h"
#include "app/StatusLine.h"
#include "app/TParamForm.h"
#include "app/TPlotForm.h"
#include "app/TRecForm.h"
#include "app/TScanDlg.h"
#include "app/TTestForm.h"
#include "app/TUpDown.h"
#include "app/UpperCaseValidator.h"
#include "app/WindowPlacement.h"
#include "link/ExchangeText.h"
#include "link/TCanLink.h"
#include "link/TSerialMod.h"
#include "link/Vpcomm.h"
#include "node/NodeCatalogue.h"
#include "node/TNodeOps.h"
#include "node/TNodeSession.h"
#include "node/TReportWatch.h"
#include "node/TParamTable.h"
#include "node/ValueFormat.h"
#include "plan/TNodeOpsPlanNode.h"
#include "plan/TResultsDb.h"
#include "settings/BaudTables.h"
#include "settings/CommSettings.h"
#include "settings/Convert.h"
#include "settings/TCommSetDlg.h"
#include "sim/SimNode.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <climits>

namespace {
QValidator* DigitsOnly(QObject* parent)
{
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), parent);
}

// The arrows stand as tall as the edit they step, but each stays large enough to hit.
void MatchHeight(TUpDown* upDown, const QLineEdit* edit)
{
    upDown->setFixedHeight(std::max(edit->sizeHint().height(), 2 * TUpDown::MinArrowSize));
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
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFont(AppFont::Font());

    setupUi(this);
    SetUpControls();

    RptTimer = new QTimer(this);
    RptTimer->setObjectName(QStringLiteral("RptTimer"));
    connect(RptTimer, &QTimer::timeout, this, &TMainForm::RptTimerTimer);
    RecvTimer = new QTimer(this);
    RecvTimer->setObjectName(QStringLiteral("RecvTimer"));
    RecvTimer->setInterval(TReportWatch::PollMs);
    connect(RecvTimer, &QTimer::timeout, this, &TMainForm::RecvTimerTimer);

    Status = new StatusLine(this);
    LinkStateLabel = Status->LinkLabel();
    LinkStateLabel->setCursor(Qt::PointingHandCursor);
    Status->SetLinkHint(tr("单击或按 F5 重新打开连接"));
    LinkStateLabel->installEventFilter(this);
    auto* reconnectKey = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(reconnectKey, &QShortcut::activated, this, &TMainForm::ReconnectNow);
    statusBar()->addPermanentWidget(Status, 1);
    ParamBtn = new QPushButton(tr("参数表>"), this);
    ParamBtn->setObjectName(QStringLiteral("ParamBtn"));
    // The status bar squeezes its widgets; the caption keeps its room in either language.
    ParamBtn->setMinimumWidth(ParamBtn->fontMetrics().horizontalAdvance(ParamBtn->text()) + 32);
    statusBar()->addPermanentWidget(ParamBtn);
    TestBtn = new QPushButton(tr("测试>"), this);
    TestBtn->setObjectName(QStringLiteral("TestBtn"));
    TestBtn->setMinimumWidth(TestBtn->fontMetrics().horizontalAdvance(TestBtn->text()) + 32);
    statusBar()->addPermanentWidget(TestBtn);
    connect(TestBtn, &QPushButton::clicked, this, &TMainForm::TestBtnClick);
    statusBar()->setSizeGripEnabled(false);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    layout()->activate();

    Guard = new SetpointGuard(this);
    Guard->Protect(PWMBar);

    PlotBtn->setEnabled(true);
    connect(PlotBtn, &QPushButton::clicked, this, &TMainForm::PlotBtnClick);
    connect(ParamBtn, &QPushButton::clicked, this, &TMainForm::ParamBtnClick);
    CommSetDlg = new TCommSetDlg(iniFileName, this);
    connect(CommSetDlg, &TCommSetDlg::ScanRequested, this, &TMainForm::ScanFromSettings);
    ::CommSettings& settings = CommSetDlg->Settings();
    new WindowPlacement(CommSetDlg, QString(), QString());
    Node = std::make_unique<TNodeSession>(settings);
    Ops = &Node->Ops();
    Node->SetExchangeSink(&LogSink);
    TReportWatch& reports = Node->Reports();
    reports.SetPollTimer(*RecvTimer);
    reports.SetTarget([this] { return Target(); });
    connect(&reports, &TReportWatch::AskFailed, this, [this](const NodeOutcome& asked) {
        Note(asked);
        ShowFailure();
    });
    connect(&reports, &TReportWatch::ResumeFailed, this, [this](const NodeOutcome& asked) {
        Note(asked);
        ShowFailure();
        Node->Reports().Drop();
        StopRptBtn->setEnabled(false);
        StartRptBtn->setEnabled(true);
    });
    connect(Node.get(), &TNodeSession::Lost, this, &TMainForm::LinkDown);
    connect(Node.get(), &TNodeSession::Reconnected, this, &TMainForm::LinkBack);
    // A port or device that fails says why in the status bar; while the link is down the
    // loss stays there and the retries' own failures do not replace it.
    connect(Node.get(), &TNodeSession::LinkError, this, [this](const QString& why) {
        if (!Node->IsDown())
            ShowLinkState(why);
    });
    // A write can fail while a link reports from its own thread: say it from this one.
    LogSink.SetFailureHandler([this](const QString&) {
        // It stays until the next operation ends, as the logging stays off.
        const QString text = tr("记录到文件已停止：%1").arg(LogSink.StopReason());
        QMetaObject::invokeMethod(
            this,
            [this, text] {
                Status->ShowFailure(text);
                if (RecForm)
                    RecForm->ShowLogging(false, {});
            },
            Qt::QueuedConnection);
    });
    if (!settings.LogFile.isEmpty())
        SetLogFile(settings.LogFile);
    if (options.Simulate)
        UseSimulatedNode(options, iniFileName);

    LoadTimerSettings();
    OpenLink(false);
}

TMainForm::~TMainForm()
{
    delete TestForm; // a run there uses the links, which go below
    StopReportsOnExit();
    // The links log into this window; they go first, while it is still whole.
    Ops = nullptr;
    Node.reset();
    LogSink.Close();
}

void TMainForm::UseSimulatedNode(const MainFormOptions& options, const QString& /*iniFileName*/)
{
    auto sim = std::make_shared<SimNode>();
    sim->SetRate(options.SimRate);
    if (options.SimModel)
        sim->SetModel(*options.SimModel);
    sim->SetUnitFault(options.SimFault);
    // Key by key, whether or not there is a file: what it leaves unset gets a link that
    // works at once, kept in memory only.
    Settings().FillForSimulation(sim->Node());
    Node->UseSimulatedNode(std::move(sim));
    CommSetDlg->ShowSettings();
}

::CommSettings& TMainForm::Settings()
{
    return CommSetDlg->Settings();
}

TSerialMod& TMainForm::SerialMod() const
{
    return Node->Serial();
}

TCanLink& TMainForm::CanLink() const
{
    return Node->Can();
}

TNodeOps& TMainForm::NodeOps() const
{
    return *Ops;
}

SimNode* TMainForm::Simulated() const
{
    return Node->Simulated();
}

void TMainForm::WireTagButtons(std::initializer_list<QPushButton*> buttons, bool read)
{
    for (QPushButton* button : buttons) {
        if (read)
            connect(button, &QPushButton::clicked, this, [this, button] { ReadBtnClick(button); });
        else
            connect(button, &QPushButton::clicked, this, [this, button] { WriteBtnClick(button); });
    }
}

int TMainForm::TagOf(const QObject* button)
{
    if (!button)
        return -1;
    const QVariant tag = button->property("Tag");
    return tag.isValid() ? tag.toInt() : -1;
}

void TMainForm::SetUpControls()
{
    CmdEdit->setValidator(new UpperCaseValidator(CmdEdit));
    NodeEdit->setValidator(new UpperCaseValidator(NodeEdit));
    for (QLineEdit* edit : {IntervEdit, TimersEdit, RangeHEdit, RptIntervEdit, ZeroEdit})
        edit->setValidator(DigitsOnly(edit));
    for (QLineEdit* edit : {CmdEdit, PWMEdit, PWM1Edit, PWM2Edit})
        edit->installEventFilter(this);
    PriEdit->lineEdit()->setMaxLength(4);
    PriEdit->setEditText(QStringLiteral("00"));

    // The PWM arrows keep their integer in a hidden edit; the visible edit shows the percentage.
    PWMUpDown->SetRange(PwmMin, PwmMax, 5, 0);
    PWMUpDown->SetBuddy(PWMEditEx);
    PWM1UpDown->SetRange(PwmMin, PwmMax, 5, 0);
    PWM1UpDown->SetBuddy(PWM1EditEx);
    PWM2UpDown->SetRange(PwmMin, PwmMax, 5, 0);
    PWM2UpDown->SetBuddy(PWM2EditEx);
    RangeLUpDown->SetRange(-100, 0, 1, -100);
    RangeLUpDown->SetBuddy(RangeLEdit);
    RangeHUpDown->SetRange(0, 100, 1, 100);
    RangeHUpDown->SetBuddy(RangeHEdit);
    MatchHeight(PWMUpDown, PWMEdit);
    MatchHeight(PWM1UpDown, PWM1Edit);
    MatchHeight(PWM2UpDown, PWM2Edit);
    MatchHeight(RangeLUpDown, RangeLEdit);
    MatchHeight(RangeHUpDown, RangeHEdit);

    connect(SendBtn, &QPushButton::clicked, this, &TMainForm::SendBtnClick);
    connect(CommSetBtn, &QPushButton::clicked, this, &TMainForm::CommSetBtnClick);
    connect(CommRecBtn, &QPushButton::clicked, this, &TMainForm::CommRecBtnClick);
    connect(PWMUpDown, &TUpDown::ChangingEx, this, &TMainForm::PWMUpDownChangingEx);
    connect(PWMBar, &QSlider::valueChanged, this, &TMainForm::PWMBarChange);
    connect(StartRptBtn, &QPushButton::clicked, this, &TMainForm::StartRptBtnClick);
    connect(StopRptBtn, &QPushButton::clicked, this, &TMainForm::StopRptBtnClick);
    connect(PWM1UpDown, &TUpDown::ChangingEx, this, &TMainForm::PWM1UpDownChangingEx);
    connect(PWM2UpDown, &TUpDown::ChangingEx, this, &TMainForm::PWM2UpDownChangingEx);
    connect(StartTimerBtn, &QPushButton::clicked, this, &TMainForm::StartTimerBtnClick);
    connect(StopTimerBtn, &QPushButton::clicked, this, &TMainForm::StopTimerBtnClick);
    connect(SaveConfigBtn, &QPushButton::clicked, this, &TMainForm::SaveConfigBtnClick);
    WireTagButtons({ReadPosBtn, ReadRangeLBtn, ReadRangeHBtn, ReadBaudBtn, ReadNodeBtn,
                    ReadIntervBtn, ReadMeasuBtn, ReadSVerBtn, ReadZeroBtn},
                   true);
    WireTagButtons({WriteRangeLBtn, WriteRangeHBtn, WriteBaudBtn, WriteNodeBtn, WriteIntervBtn,
                    CZeroBtn},
                   false);
    // Esc is the quick way out of motion the user started: the cycle stops and reports end.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &TMainForm::EscapePressed);
    SetUpToolTips();
}

void TMainForm::SetUpToolTips()
{
    for (QLineEdit* edit : {PWMEdit, PWM1Edit, PWM2Edit})
        edit->setToolTip(tr("PWM 占空比，-100.0..100.0 %"));
    IntervEdit->setToolTip(tr("循环间隔，单位 ms"));
    TimersEdit->setToolTip(tr("循环次数，0 及以下为不停循环"));
    RptIntervEdit->setToolTip(tr("上报间隔，单位 ms，0..255"));
    RangeLEdit->setToolTip(tr("工作范围低，-100..0 %"));
    RangeHEdit->setToolTip(tr("工作范围高，0..100 %"));
    NodeEdit->setToolTip(tr("节点号，十六进制 01..7F"));
}

void TMainForm::EscapePressed()
{
    if (StopTimerBtn->isEnabled())
        StopTimerBtnClick();
    if (StopRptBtn->isEnabled())
        StopRptBtnClick();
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
        WindowPlacement::FitOnScreen(this);
    }
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == LinkStateLabel && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        ReconnectNow();
        return true;
    }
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
    KeepHeld(WriteNode); // the node the settings talk to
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
    // The simulated node answers where the settings look for it, at the rate the link runs.
    Node->PlaceSimulatedNode();
    const bool wasDown = Node->IsDown();
    const TLinkOpener::Result result = Node->Open(afterDialog);
    PriLabel->setVisible(s.IsCAN);
    PriEdit->setVisible(s.IsCAN);
    PriEdit->setEnabled(s.IsCAN && s.IsExt.load());
    if (Simulated() && result.Ok)
        Status->SetLinkText(SimulatedLinkText());
    else if (!(wasDown && result.Ok)) // else LinkBack said so already
        ShowLinkState(result.State);
}

void TMainForm::ReconnectNow()
{
    ErrorBox::Run(this, [this] {
        OpenLink(true);
        CommSetDlg->FillBaudList(BaudSel);
    });
}

void TMainForm::LinkDown(const QString& link, const QString& reason)
{
    // The buttons stay at "reporting", so the reports resume with the link (the session
    // pauses them until then).
    const QString text = tr("连接断开：%1：%2").arg(link, reason);
    ShowLinkState(text);
    if (RecForm)
        RecForm->AddMarker(text);
}

void TMainForm::LinkBack(const QString& link)
{
    const QString text = tr("已重新连接：%1").arg(link);
    ShowLinkState(text);
    if (RecForm)
        RecForm->AddMarker(text);
    // The session asks for the reports again after this, and says when that fails.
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
    Status->SetLinkText(Simulated() ? tr("模拟节点 | %1").arg(text) : text);
}

void TMainForm::SetRecForm(TRecForm* recForm)
{
    RecForm = recForm;
    if (!RecForm)
        return;
    RecForm->SetRecordLimit(Settings().RecordLimit);
    RecForm->ShowLogging(LogSink.IsLogging(), LogSink.FileName());
    connect(RecForm, &TRecForm::LoggingRequested, this, &TMainForm::SetLogFile);
}

bool TMainForm::SetLogFile(const QString& fileName)
{
    LogSink.Close();
    bool ok = true;
    if (!fileName.isEmpty()) {
        QString error;
        ok = LogSink.Open(fileName, &error);
        if (ok)
            ShowStatus(tr("记录到文件 %1").arg(fileName));
        else
            Status->ShowFailure(tr("不能记录到文件：%1").arg(error));
    }
    if (RecForm)
        RecForm->ShowLogging(LogSink.IsLogging(), LogSink.FileName());
    ::CommSettings& s = Settings();
    const QString kept = ok ? fileName : s.LogFile;
    if (kept != s.LogFile) {
        s.LogFile = kept;
        ErrorBox::Run(this, [this] { CommSetDlg->SaveCurrentSettings(); });
    }
    return ok;
}

void TMainForm::ShowStatus(const QString& text)
{
    Status->ShowNote(text);
}

QString TMainForm::StatusText() const
{
    return Status->MessageText();
}

QString TMainForm::LinkStateText() const
{
    return Status->LinkText();
}

// ---------------------------------------------------------------- exchange view

void TMainForm::ShowExchange(bool sent, bool hasId, int32_t id, bool extended, int len,
                             const uint8_t* data, ArrivalTime at)
{
    const QString line = ExchangeText::Line(hasId, id, extended, len, data);
    (sent ? CmdLabel : RspLabel)->setText(line);
    if (RecForm)
        RecForm->AddRecord(sent, hasId, id, extended, len, data, at);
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
    Status->ShowFailure(tr("PWM 值“%1”无效：应为 -100.0 到 100.0 之间的数，未发送").arg(text));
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

QString TMainForm::FailureText() const
{
    if (Node->IsDown())
        return tr("%1（连接断开：%2）").arg(LastOutcome.Text(), Node->DownReason());
    return LastOutcome.Text();
}

NodeTarget TMainForm::Target()
{
    return {Settings().NodeAddr, GetPriority()};
}

bool TMainForm::Note(const NodeOutcome& outcome)
{
    LastOutcome = outcome;
    return outcome.Ok();
}

void TMainForm::ShowFailure()
{
    Status->ShowFailure(FailureText());
}

void TMainForm::EndOperation(bool ok, const QString& failure)
{
    if (ok)
        Status->ClearFailure();
    else
        Status->ShowFailure(failure.isEmpty() ? FailureText() : failure);
}

qint64 TMainForm::PlotMs(ArrivalTime at) const
{
    // How long ago it was, so nothing rests on two clocks agreeing.
    using namespace std::chrono;
    return Clock.elapsed() - duration_cast<milliseconds>(steady_clock::now() - at).count();
}

void TMainForm::ShowPosition(const QString& text, ArrivalTime at)
{
    PosLabel->setText(text);
    // Positions within -100.0..100.0 show exactly, so the text gives the tenths back.
    bool ok = false;
    const double percent = QLocale().toDouble(text, &ok);
    if (ok)
        Plotted(TPlotBuffer::Series::Position, PlotMs(at), static_cast<int>(std::lround(percent * 10.0)));
}

TMainForm::Readout TMainForm::ReadoutOf(int readTag) const
{
    switch (readTag) {
    case ReadBaud: return {.List = BaudSel};
    case ReadNode: return {.Edit = NodeEdit};
    case ReadInterv: return {.Edit = RptIntervEdit};
    case ReadPos: return {.Edit = PosLabel, .Plotted = true};
    case ReadMeasu: return {.Edit = CurrentLabel, .Edit2 = TempLabel};
    case ReadSVer: return {.Edit = SVerLabel};
    case ReadRangeL: return {.Edit = RangeLEdit, .UpDown = RangeLUpDown};
    case ReadRangeH: return {.Edit = RangeHEdit, .UpDown = RangeHUpDown};
    case ReadZero: return {.Edit = ZeroEdit};
    default: return {};
    }
}

void TMainForm::ClearReadout(int tag)
{
    const Readout out = ReadoutOf(tag);
    if (out.List)
        out.List->setCurrentIndex(-1);
    for (QLineEdit* edit : {out.Edit, out.Edit2})
        if (edit)
            edit->clear();
}

void TMainForm::ShowReading(const ParamReading& r)
{
    if (!r.Shown)
        return;
    const Readout out = ReadoutOf(r.Tag);
    if (out.List)
        out.List->setCurrentIndex(r.Index);
    if (out.UpDown) {
        // The up-down writes its edit only when its position changes; the blanked edit needs
        // it either way.
        out.UpDown->SetPosition(r.Position);
        out.Edit->setText(QString::number(out.UpDown->Position()));
    } else if (out.Plotted) {
        ShowPosition(r.Text);
    } else if (out.Edit) {
        out.Edit->setText(r.Text);
    }
    if (out.Edit2)
        out.Edit2->setText(r.Text2);
    if (const ParamDef* def = NodeCatalogue::ByReadTag(r.Tag); def && def->WriteTag >= 0)
        KeepHeld(def->WriteTag);
}

void TMainForm::ReadBtnClick(QObject* sender)
{
    const int tag = TagOf(sender);
    ClearReadout(tag);
    ClearExchangeView();
    const NodeResult<ParamReading> reading = Ops->ReadParam(tag, Target());
    if (reading.Value)
        ShowReading(*reading.Value);
    EndOperation(Note(reading));
}

std::optional<int32_t> TMainForm::WriteValueOf(int tag)
{
    int32_t shown = 0;
    int32_t widest = INT32_MAX;
    switch (tag) {
    case WriteBaud: return BaudSel->currentIndex();
    case WriteNode: shown = TNodeOps::NodeValueFromText(NodeEdit->text()); break;
    case WriteInterv:
        shown = TNodeOps::IntervalValueFromText(RptIntervEdit->text());
        widest = MaxReportInterval; // this field's write carries one byte
        break;
    // The text as typed is what goes out; the arrows follow it.
    case WriteRangeL: shown = StrToInt(RangeLEdit->text()); break;
    case WriteRangeH: shown = StrToInt(RangeHEdit->text()); break;
    default: return 0;
    }
    const ParamRow* row = TParamTable::FindWrite(tag);
    const WriteCheck check = TParamTable::CheckWrite(*row, shown, Settings().IsCAN, widest);
    if (check.Result == WriteCheck::Refused)
        throw UserError(check.Text);
    if (check.Result == WriteCheck::Ask && !ErrorBox::Ask(this, check.Text))
        return std::nullopt;
    if (tag == WriteRangeL)
        RangeLUpDown->SetPosition(shown);
    else if (tag == WriteRangeH)
        RangeHUpDown->SetPosition(shown);
    // Range ends go out in tenths, signed.
    return tag == WriteNode || tag == WriteInterv ? int32_t(check.Value)
                                                  : int32_t(int16_t(check.Value));
}

QLineEdit* TMainForm::FieldOf(int writeTag) const
{
    // A write that carries a value sends it from the edit its read fills.
    const ParamDef* def = NodeCatalogue::ByWriteTag(writeTag);
    return def && def->WriteBits > 0 ? ReadoutOf(def->ReadTag).Edit : nullptr;
}

void TMainForm::KeepHeld(int writeTag)
{
    if (QLineEdit* field = FieldOf(writeTag))
        Held[writeTag] = field->text();
}

void TMainForm::ShowHeld(int writeTag, bool askNode)
{
    QLineEdit* field = FieldOf(writeTag);
    const ParamRow* row = TParamTable::FindWrite(writeTag);
    if (!field || !row)
        return;
    // The field shows what the node holds, not the value that did not go in: asked again
    // after the node refused, else as last seen (blank when never seen).
    if (askNode) {
        ClearReadout(row->ReadTag);
        const NodeResult<ParamReading> reading = Ops->ReadParam(row->ReadTag, Target());
        if (Note(reading))
            ShowReading(*reading.Value);
        return;
    }
    const QString held = Held.value(writeTag);
    if (TUpDown* upDown = ReadoutOf(row->ReadTag).UpDown) {
        if (const std::optional<int32_t> v = ParseInt(held))
            upDown->SetPosition(*v);
    }
    field->setText(held);
}

void TMainForm::WriteBtnClick(QObject* sender)
{
    const int tag = TagOf(sender);
    if (tag == CZero) {
        const NodeResult<QString> zero = Ops->CalibrateZero(Target());
        if (zero.Value)
            ZeroEdit->setText(*zero.Value);
        EndOperation(Note(zero));
        return;
    }
    std::optional<int32_t> value;
    if (!ErrorBox::Run(this, [&] { value = WriteValueOf(tag); }) || !value) {
        ShowHeld(tag, false); // nothing sent
        return;
    }
    const bool ok = Note(Ops->WriteParam(tag, *value, Target()));
    const NodeStatus status = LastOutcome.Status;
    const QString failure = ok ? QString() : FailureText();
    if (ok)
        KeepHeld(tag);
    // A value the node did not take leaves its field; without an answer nothing is known.
    else if (status == NodeStatus::Refused || status == NodeStatus::WriteRefused)
        ShowHeld(tag, true);
    EndOperation(ok, failure);
}

void TMainForm::SaveConfigBtnClick()
{
    ClearExchangeView();
    EndOperation(Note(Ops->SaveConfig(Target())));
}

void TMainForm::SendBtnClick()
{
    ClearExchangeView();
    NodeOutcome sent;
    if (!ErrorBox::Run(this, [&] { sent = Ops->SendManualCommand(CmdEdit->text(), Target()); }))
        return;
    EndOperation(Note(sent) && Note(Ops->ReadManualReply(Target())));
}

bool TMainForm::SendPwm(int16_t value)
{
    ClearExchangeView();
    Plotted(TPlotBuffer::Series::Setpoint, Clock.elapsed(), value);
    const bool ok = Note(Ops->SendPwm(value, Target()));
    EndOperation(ok);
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
    CyclePaused = false;
    ShowCycleCount();
}

void TMainForm::StopTimerBtnClick()
{
    RptTimer->stop();
    CyclePaused = false;
    StopTimerBtn->setEnabled(false);
    StartTimerBtn->setEnabled(true);
    TimerPanel->setEnabled(true);
}

void TMainForm::RptTimerTimer()
{
    // Nothing reaches the node while its link is known to be down: the cycle waits where it
    // is and goes on once the link is back.
    if (Node->IsDown()) {
        if (!CyclePaused) {
            CyclePaused = true;
            Status->ShowFailure(
                tr("循环测试已暂停（连接断开：%1），连接恢复后继续").arg(Node->DownReason()));
        }
        return;
    }
    if (CyclePaused) {
        CyclePaused = false;
        ShowStatus(tr("连接已恢复，循环测试继续"));
    }
    QElapsedTimer took;
    took.start();
    const bool acknowledged = SendPwm(Cycle.NextPwm(Settings()));
    // A set-point that went out counts even unanswered; one that could not be sent does not.
    const TCycleTest::Tick tick =
        Cycle.Sent(Settings(), acknowledged || LastOutcome.Status != NodeStatus::SendFailed);
    // The timer drops the ticks that fall due while a set-point waits for its answer.
    if (took.elapsed() > RptTimer->interval()) {
        const QString skipped = tr("节点应答慢于循环间隔 %1 ms，节拍被跳过").arg(RptTimer->interval());
        if (acknowledged)
            ShowStatus(skipped);
        else
            Status->ShowFailure(tr("%1；%2").arg(FailureText(), skipped));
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
    const bool started = Note(Node->Reports().Start());
    EndOperation(started);
    if (!started)
        return;
    StartRptBtn->setEnabled(false);
    StopRptBtn->setEnabled(true);
}

void TMainForm::StopRptBtnClick()
{
    StopRptBtn->setEnabled(false);
    StartRptBtn->setEnabled(true);
    ClearExchangeView();
    // The poll goes on until the reports already on their way are shown: the position field
    // ends on the node's last one, not on whichever the poll had reached.
    EndOperation(Note(Node->Reports().Stop()));
}

void TMainForm::StopReportsOnExit()
{
    // The node would go on streaming to nobody. The stop awaits no reply, so leaving takes
    // at most one send.
    if (StopRptBtn->isEnabled() && RecvTimer->isActive())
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
    TReportWatch& reports = Node->Reports();
    const TReportPoll::Tick tick = reports.Poll([this](const QString& position, const ArrivalTime& arrived) {
        ShowPosition(position, arrived);
    });
    if (tick.NewlyLost > 0)
        Status->ShowFailure(NodeMessages::FramesLost(reports.Lost()));
    if (Ops->UnreadableInputSeen())
        ShowStatus(NodeMessages::UnreadableInput());
}

void TMainForm::Plotted(TPlotBuffer::Series series, qint64 ms, int tenths)
{
    if (Plot && series == TPlotBuffer::Series::Position)
        Plot->AddPosition(ms, tenths);
    else if (Plot)
        Plot->AddSetpoint(ms, tenths);
    else
        PlotBacklog.Append(series, ms, tenths);
}

TPlotForm* TMainForm::PlotForm()
{
    if (Plot)
        return Plot;
    Plot = new TPlotForm(this);
    Plot->setWindowFlag(Qt::Window);
    new WindowPlacement(Plot, Settings().IniFileName, QStringLiteral("PlotForm"));
    // The backlog keeps what the plot keeps, so every sample it holds is one to show.
    for (const auto series : {TPlotBuffer::Series::Setpoint, TPlotBuffer::Series::Position}) {
        if (PlotBacklog.Count(series) == 0)
            continue;
        const QList<QPointF> samples = PlotBacklog.View(series, PlotBacklog.FirstMs(), PlotBacklog.LastMs(),
                                                        int(PlotBacklog.Count(series)));
        for (const QPointF& p : samples)
            Plotted(series, std::llround(p.x() * 1000.0), int(std::lround(p.y() * 10.0)));
    }
    PlotBacklog = TPlotBuffer();
    return Plot;
}

void TMainForm::PlotBtnClick()
{
    TPlotForm* plot = PlotForm();
    plot->show();
    plot->raise();
    plot->activateWindow();
}

void TMainForm::ParamBtnClick()
{
    TParamForm form(Settings(), SerialMod(), CanLink(), this);
    form.SetPriority(GetPriority());
    form.SetLinkText(Status->LinkText());
    form.exec();
}

void TMainForm::TestBtnClick()
{
    if (!TestForm) {
        TestFormLink link;
        link.MakeNode = [this] {
            // Results name the link the same in every language, as the command line does.
            const ::CommSettings& s = Settings();
            const QString name = !Simulated() ? LinkStateText()
                                              : QStringLiteral("%1 simulated %2")
                                                    .arg(s.IsCAN ? QStringLiteral("CAN") : QStringLiteral("RS485"))
                                                    .arg(s.IsCAN ? s.CANBaud : s.SerialBaud);
            return std::make_unique<TNodeOpsPlanNode>(s, Node->Serial(), Node->Can(), GetPriority(), name);
        };
        link.Record = &LogSink;
        link.Route = [this](ExchangeSink* sink) { Node->SetExchangeSink(sink); };
        link.ResultsTarget = TResultsDb::ChosenTarget({}, Settings().IniFileName);
        TestForm = new TTestForm(std::move(link), this);
        // While a plan runs only the plan drives the node: no cycle, no report poll taking its
        // reports, no field to click. The plan leaves reports off.
        connect(TestForm, &TTestForm::Running, this, [this](bool on) {
            if (on && RptTimer->isActive())
                StopTimerBtnClick();
            if (on) {
                Node->Reports().Drop();
                RecvTimer->stop();
                StopRptBtn->setEnabled(false);
                StartRptBtn->setEnabled(true);
            }
            centralWidget()->setEnabled(!on);
            ParamBtn->setEnabled(!on);
        });
    }
    TestForm->show();
    TestForm->raise();
    TestForm->activateWindow();
}

void TMainForm::ScanFromSettings()
{
    ::CommSettings& live = Settings();
    const ::CommSettings kept = live;
    try {
        CommSetDlg->TakeSettings();
    } catch (const ConvertError&) {
        // The node number field does not matter to a scan.
    }
    Node->PlaceSimulatedNode();
    TScanDlg scan(live, SerialMod(), CanLink(), GetPriority(), CommSetDlg);
    const bool picked = scan.exec() == QDialog::Accepted && scan.Picked();
    live = kept;
    OpenLink(true);
    if (picked)
        CommSetDlg->ShowScanHit(scan.Picked()->Node, scan.Picked()->Baud, scan.Swept());
}
