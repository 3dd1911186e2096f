// How the tool keeps up with a node reporting every millisecond, on RS485 (pseudo-terminal)
// and on CAN (virtualcan): veldrin-node reports with its sending time in place of the
// position, and the tool side runs the core's report poll (a 10 ms timer reading all that
// waits for up to 20 ms, each position into the position field, the record and the open
// plot window). Printed per link: reports sent, shown, logged, plotted, still queued
// when the run ends and dropped; how far the position field trails the node; the longest
// event-loop block; memory growth.
//
// The tool side is the main window (offscreen, settings from a temporary INI, the plot and
// record windows open, the start button clicked), the core's report poll feeding a position
// field and a plot window, or veldrin-cli monitor (--tool cli, not part of "both").
//
// --modal S shows a modal window 5 s into the run for S seconds, as the record window is shown:
// the position field waits meanwhile, the record and the plot go on taking every report.
//
// --export-at S exports the whole record as CSV S seconds into the run, as 导出… does, and
// prints how long that took and how long it held the window's thread; reports keep coming
// meanwhile. --prefill ROWS puts that many rows into the record before the run (a full record
// is 5,000,000), for the export to take.
//
// --rate N has the node send N reports a second (9216 is RS485 at 921600 bit/s; 8000 is about
// CAN at 1 Mbit/s). --minutes M runs longer and prints memory every minute (a soak run);
// --record-limit ROWS keeps the record smaller so its limit is reached early.
//
// --trace opens the live trace window beside the others (window tool): the window's thread's
// share of a core, printed for every run, then shows what the trace costs beside a run without.
//
// --link card runs RS485 through the adapter card (not part of "both").
//
// --cli PATH runs another veldrin-cli for --tool cli, e.g. one built from an earlier version.
//
// --node-model SPEC has the node run its motion model (veldrin-node --model), to show that it
// still keeps up with it.
//
//   report_bench [--seconds S | --minutes M] [--link rs485|can|card|both] [--tool window|core|both|cli]
//                [--modal S] [--export-at S] [--prefill ROWS] [--trace] [--rate N]
//                [--record-limit ROWS] [--cli PATH]
#include "link/ExchangeText.h"
#include "sim/NodeProcess.h"
#include "app/TMainForm.h"
#include "app/TPlotForm.h"
#include "app/TRecForm.h"
#include "app/TRecordModel.h"
#include "link/ExchangeSink.h"
#include "link/NodeFrame.h"
#include "link/RecordFile.h"
#include "link/TCanLink.h"
#include "link/TCanRxThread.h"
#include "link/TLinkOpener.h"
#include "link/TSerialMod.h"
#include "link/Vpcomm.h"
#include "node/TNodeOps.h"
#include "node/TReportPoll.h"
#include "node/TPlotBuffer.h"
#include "settings/CommSettings.h"
#include "sim/SimNode.h"
#include "tests/support/FreeTcpPort.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint8_t Node = 0x01;
constexpr int ReportsPerTickCap = 100;
constexpr int ModalAtMs = 5000;

// CPU time of the calling thread (the window's), in seconds.
double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

double RssMiB()
{
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A report stamp is the node's send time modulo 2000 ms, less 1000; stamps never go back,
// so each one is placed on the first time at or after the previous one.
int64_t Unwrap(int64_t previous, int stamp)
{
    const int64_t v = stamp + 1000;
    const int64_t delta = ((v - previous % 2000) % 2000 + 2000) % 2000;
    return previous + delta;
}

// The first stamp seen, placed on the last 2 s before now.
int64_t UnwrapNear(int64_t now, int stamp)
{
    const int64_t v = stamp + 1000;
    return now - (((now - v) % 2000) + 2000) % 2000;
}

// Frames go where the main window puts them: the response line and the record.
class BenchSink : public ExchangeSink {
public:
    BenchSink(QLineEdit& rsp, QLineEdit& cmd, TRecForm& rec) : Rsp(rsp), Cmd(cmd), Rec(rec) {}
    void ShowExchange(bool sent, bool hasId, int32_t id, bool extended, int len,
                      const uint8_t* data, ArrivalTime at) override
    {
        (sent ? Cmd : Rsp).setText(ExchangeText::Line(hasId, id, extended, len, data));
        Rec.AddRecord(sent, hasId, id, extended, len, data, at);
        if (!sent)
            ++Received;
    }
    int64_t Received = 0;

private:
    QLineEdit& Rsp;
    QLineEdit& Cmd;
    TRecForm& Rec;
};

// What a run asks of the node and the tool.
struct RunOptions {
    int Seconds = 60;
    int ModalSeconds = 0;
    int ExportAtSeconds = 0;
    int Rate = 1000;       // reports a second from the node
    int64_t RecordLimit = 0; // rows the record keeps; 0: the default
    int64_t Prefill = 0;     // rows in the record before the reports start
    bool Trace = false;      // the live trace window open beside the others (window tool)
    QString Cli;             // the veldrin-cli that --tool cli runs; empty: the one built here
    QString NodeModel;       // veldrin-node --model: the node runs its motion model meanwhile
};

struct Figures {
    QString Link;
    QString Error;
    int64_t Sent = -1;        // by the node, until the stop command reached it
    int64_t Shown = 0;        // positions put into the position field
    int64_t Logged = 0;       // received frames in the record
    int64_t RecordRows = 0;   // rows in the record, both directions
    int64_t Plotted = 0;      // points in the plot's position series
    int64_t Queued = 0;       // still waiting on the link once the poll ended after the stop
    double LagEndMs = 0;
    double LagMaxMs = 0;
    double LagMeanMs = 0;
    double LagAt1sMs = -1;
    double LagAt10sMs = -1;
    double ModalRssKiB = -1;  // growth while a modal window was open
    double ModalLagMs = -1;   // lag when it closed
    double CatchUpMs = -1;    // from its closing until the lag is under 50 ms again
    int64_t Ticks = 0;
    int64_t TicksAtCap = 0;
    int MaxReadsPerTick = 0;
    double MaxTickMs = 0;
    double MaxGapMs = 0;
    int GapsOver50 = 0;
    int MaxRing = 0;
    double RecordKiB = 0;
    double RssBefore = 0;
    double RssAfter = 0;
    double Seconds = 0;
    double ThreadCpuPct = -1; // the window's thread over the run, % of one core
    int64_t RecordKept = 0;    // rows in memory at the end
    int64_t RecordDropped = 0; // rows let go past the limit
    int64_t SaidLost = -1;     // frames the tool itself said it lost (command line)
};

bool WaitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

QString StartNode(QProcess& proc, const QStringList& args)
{
    proc.setProcessChannelMode(QProcess::SeparateChannels);
    return NodeProcess::Start(proc, args);
}

int64_t StopNode(QProcess& proc)
{
    proc.terminate();
    if (!proc.waitForFinished(10000)) {
        proc.kill();
        proc.waitForFinished(5000);
        return -1;
    }
    const QByteArray err = proc.readAllStandardError();
    const QByteArray key = "reports sent: ";
    const qsizetype at = err.lastIndexOf(key);
    if (at < 0)
        return -1;
    return err.mid(at + key.size()).trimmed().split('\n').first().toLongLong();
}

// Reads every report of the node still waiting on the link after the tool stopped the reports
// and its poll ended: none should be, each is one the display never showed.
int64_t Leftover(bool can, TSerialMod& serial, TCanLink& link)
{
    int64_t left = 0;
    if (can) {
        CanMessage msg;
        while (link.ReceiveCanFrame(msg) || (link.CanRxThread() && link.CanRxThread()->WaitForMessage(200)
                                             && link.ReceiveCanFrame(msg)))
            left += msg.Len == 4 && (msg.Id & 0x7F) == Node;
        return left;
    }
    // Through the channel's own report read: a frame it already holds in part, or reports it
    // set aside, count as well.
    serial.TakeNodeFrames(200, 200, [&](uint8_t from, const uint8_t*, ArrivalTime) { left += from == Node; });
    return left;
}

// The tool side: the main window itself, or the same poll on the core with the record and
// the plot window it feeds.
class Tool {
public:
    virtual ~Tool() = default;
    // Empty when the link is open, else why not.
    virtual QString Open() = 0;
    // Sends the start command and runs the poll (again, when repeated).
    virtual void Start() = 0;
    virtual void StopPoll() = 0;
    virtual void StopReports() = 0;
    virtual TSerialMod& Serial() = 0;
    virtual TCanLink& Can() = 0;
    virtual QLineEdit* Pos() = 0;
    virtual TPlotForm* Plot() = 0;
    virtual TRecForm* Rec() = 0;
    virtual QTimer* Poll() = 0;
};

class CoreTool : public Tool {
public:
    CoreTool(const CommSettings& s, int64_t recordLimit)
        : Settings(s), SerialLink(Settings), CanLinkObj(Settings, SerialLink),
          Opener(Settings, SerialLink, CanLinkObj), Ops(Settings, SerialLink, CanLinkObj),
          Sink(RspLabel, CmdLabel, RecForm)
    {
        SerialLink.SetExchangeSink(&Sink);
        CanLinkObj.SetExchangeSink(&Sink);
        RecForm.SetRecordLimit(recordLimit);
        RecvTimer.setInterval(10);
        // The core's report poll, as the main window and the command line run it.
        // Under a modal window the frames go on into the record and the plot; only the
        // position field waits.
        QObject::connect(&RecvTimer, &QTimer::timeout, [this] {
            QString last;
            ReportPoll.Poll([&](const QString& pos, const ArrivalTime&) {
                last = pos;
                PlotWin.AddPosition(Clock.elapsed(), int(std::lround(QLocale().toDouble(pos) * 10)));
            });
            if (!last.isEmpty())
                HeldPosition = last;
            if (!QApplication::activeModalWidget() && !HeldPosition.isEmpty()) {
                PosLabel.setText(HeldPosition);
                HeldPosition.clear();
            }
        });
        Clock.start();
    }
    ~CoreTool() override
    {
        SerialLink.SetExchangeSink(nullptr);
        CanLinkObj.SetExchangeSink(nullptr);
        CanLinkObj.CloseCanDevice();
        SerialLink.ClosePort();
    }
    QString Open() override
    {
        PlotWin.show();
        const TLinkOpener::Result r = Opener.OpenLink(false);
        return r.Ok ? QString() : r.State;
    }
    void Start() override
    {
        Ops.StartReports({Settings.NodeAddr, 0});
        ReportPoll.Restart();
        RecvTimer.start();
    }
    void StopPoll() override { RecvTimer.stop(); }
    void StopReports() override { Ops.StopReports({Settings.NodeAddr, 0}); }
    TSerialMod& Serial() override { return SerialLink; }
    TCanLink& Can() override { return CanLinkObj; }
    QLineEdit* Pos() override { return &PosLabel; }
    TPlotForm* Plot() override { return &PlotWin; }
    TRecForm* Rec() override { return &RecForm; }
    QTimer* Poll() override { return &RecvTimer; }

private:
    CommSettings Settings;
    TSerialMod SerialLink;
    TCanLink CanLinkObj;
    TLinkOpener Opener;
    TNodeOps Ops;
    TReportPoll ReportPoll{Ops};
    QLineEdit PosLabel;
    QString HeldPosition;
    QLineEdit CmdLabel;
    QLineEdit RspLabel;
    TRecForm RecForm;
    TPlotForm PlotWin;
    BenchSink Sink;
    QTimer RecvTimer;
    QElapsedTimer Clock;
};

class WindowTool : public Tool {
public:
    WindowTool(const CommSettings& s, int64_t recordLimit, bool trace)
        : Settings(s), RecordLimit(recordLimit), Trace(trace)
    {
    }
    QString Open() override
    {
        if (!Dir.isValid())
            return QStringLiteral("no temporary folder");
        const QString ini = Dir.filePath(QStringLiteral("VeldrinE.INI"));
        QFile file(ini);
        if (!file.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write ") + ini;
        file.write(QStringLiteral("[Set]\nIsCard=%1\nIsCAN=%2\nSerialBaud=%3\nCANBaud=%4\n"
                                  "NodeAddr=%5\nPortName=%6\nCanPlugin=%7\nCanInterface=%8\n")
                       .arg(Settings.IsCard ? 1 : 0)
                       .arg(Settings.IsCAN ? 1 : 0)
                       .arg(Settings.SerialBaud)
                       .arg(Settings.CANBaud)
                       .arg(Settings.NodeAddr)
                       .arg(Settings.PortName, Settings.CanPlugin, Settings.CanInterface)
                       .toUtf8());
        if (RecordLimit > 0)
            file.write(QByteArray("RecordLimit=") + QByteArray::number(RecordLimit) + "\n");
        file.close();
        Form = std::make_unique<TMainForm>(ini);
        Form->show();
        Form->findChild<QPushButton*>(QStringLiteral("PlotBtn"))->click();
        // The record window open beside the plot, as a user watching the traffic has it.
        Form->GetRecForm()->show();
        if (Trace)
            Form->TraceBtnClick();
        const bool open = Settings.IsCAN ? Form->CanLink().IsDeviceOpen() : Form->SerialMod().IsOpen();
        return open ? QString() : Form->LinkStateLabel->text();
    }
    void Start() override
    {
        if (!Form->findChild<QPushButton*>(QStringLiteral("StartRptBtn"))->isEnabled())
            Form->findChild<QPushButton*>(QStringLiteral("StopRptBtn"))->click();
        Form->findChild<QPushButton*>(QStringLiteral("StartRptBtn"))->click();
    }
    void StopPoll() override { Form->RecvTimer->stop(); }
    void StopReports() override
    {
        Form->findChild<QPushButton*>(QStringLiteral("StopRptBtn"))->click();
    }
    TSerialMod& Serial() override { return Form->SerialMod(); }
    TCanLink& Can() override { return Form->CanLink(); }
    QLineEdit* Pos() override { return Form->findChild<QLineEdit*>(QStringLiteral("PosLabel")); }
    TPlotForm* Plot() override { return Form->PlotForm(); }
    TRecForm* Rec() override { return Form->GetRecForm(); }
    QTimer* Poll() override { return Form->RecvTimer; }
private:
    CommSettings Settings;
    int64_t RecordLimit;
    bool Trace;
    QTemporaryDir Dir;
    std::unique_ptr<TMainForm> Form;
};

// Notes when a poll tick begins; a slot connected after the poll's own notes when it ends.
class TickStart : public QObject {
public:
    QElapsedTimer Clock;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Timer)
            Clock.start();
        return false;
    }
};

QString LinkName(bool can, bool card)
{
    return QString(can ? "CAN (virtualcan)" : card ? "RS485, card (pty)" : "RS485 (pty)");
}

QStringList NodeArgs(const RunOptions& o)
{
    QStringList args{"--report-stamps", "--count-reports"};
    if (!o.NodeModel.isEmpty())
        args << "--model" << o.NodeModel;
    if (o.Rate == 1000)
        args << "--report-every" << "1";
    else
        args << "--report-rate" << QString::number(o.Rate);
    return args;
}

// A port reckoned from the process id could meet another bench's or test's bus.
QString NextCanInterface()
{
    return VirtualCanInterface();
}

// veldrin-cli monitor for the run's length: each line on its standard output is one position
// shown; what it says on stderr about lost frames is kept.
Figures RunCli(bool can, const RunOptions& o, bool card = false)
{
    Figures f;
    f.Link = LinkName(can, card) + ", cli";
    QProcess nodeProc;
    QStringList args = NodeArgs(o);
    const QString canInterface = NextCanInterface();
    args << (can ? QStringList{"--can", QStringLiteral("virtualcan:") + canInterface} : QStringList{"--pty"});
    if (card)
        args << "--card";
    const QString where = StartNode(nodeProc, args);
    if (where.isEmpty()) {
        f.Error = QStringLiteral("veldrin-node did not start");
        StopNode(nodeProc);
        return f;
    }
    QTemporaryDir dir;
    QStringList cli{"--ini", dir.filePath("absent.INI"), "--node", "01"};
    if (can && !card)
        cli << "--can" << "--can-device" << QStringLiteral("virtualcan:") + canInterface << "--can-baud" << "500k";
    else
        cli << "--rs485" << "--port" << where << "--baud" << "115200";
    if (card)
        cli << "--card";
    cli << "monitor" << "--seconds" << QString::number(o.Seconds);
    QProcess proc;
    proc.setProcessChannelMode(QProcess::SeparateChannels);
    int64_t lines = 0;
    QObject::connect(&proc, &QProcess::readyReadStandardOutput, [&] {
        const QByteArray got = proc.readAllStandardOutput();
        lines += got.count('\n');
    });
    QElapsedTimer run;
    run.start();
    proc.start(o.Cli.isEmpty() ? QCoreApplication::applicationDirPath() + "/veldrin-cli" : o.Cli, cli);
    if (!proc.waitForStarted(10000)) {
        f.Error = QStringLiteral("veldrin-cli did not start");
        StopNode(nodeProc);
        return f;
    }
    WaitFor([&] { return proc.state() == QProcess::NotRunning; }, (o.Seconds + 60) * 1000);
    lines += proc.readAllStandardOutput().count('\n');
    f.Seconds = run.elapsed() / 1000.0;
    const QByteArray err = proc.readAllStandardError();
    const QByteArray key = " in all)";
    f.SaidLost = 0;
    for (const QByteArray& line : err.split('\n')) {
        if (!line.endsWith(key))
            continue;
        const qsizetype open = line.lastIndexOf('(');
        f.SaidLost = line.mid(open + 1).split(' ').first().toLongLong();
    }
    if (proc.exitCode() != 0)
        f.Error = QStringLiteral("veldrin-cli: ") + QString::fromLocal8Bit(err).trimmed();
    f.Shown = lines;
    f.Plotted = lines;
    f.Sent = StopNode(nodeProc);
    return f;
}

Figures RunLink(bool can, bool window, const RunOptions& o, bool card = false)
{
    const int seconds = o.Seconds;
    const int modalSeconds = o.ModalSeconds;
    Figures f;
    f.Link = LinkName(can, card) + (window ? ", window" : ", core");

    QProcess nodeProc;
    QStringList args = NodeArgs(o);
    const QString canInterface = NextCanInterface();
    if (can)
        args << "--can" << QStringLiteral("virtualcan:") + canInterface;
    else
        args << "--pty";
    if (card)
        args << "--card";
    const QString where = StartNode(nodeProc, args);
    if (where.isEmpty()) {
        f.Error = QStringLiteral("veldrin-node did not start: ")
                  + QString::fromLocal8Bit(nodeProc.readAllStandardError());
        StopNode(nodeProc);
        return f;
    }

    CommSettings settings;
    settings.IsCAN = can;
    settings.IsCard = card;
    settings.NodeAddr = Node;
    settings.SerialBaud = 115200;
    settings.CANBaud = 500000;
    settings.PortName = can ? QString() : where;
    settings.CanPlugin = QStringLiteral("virtualcan");
    settings.CanInterface = canInterface;

    {
        std::unique_ptr<Tool> tool;
        if (window)
            tool = std::make_unique<WindowTool>(settings, o.RecordLimit, o.Trace);
        else
            tool = std::make_unique<CoreTool>(settings, o.RecordLimit);
        if (const QString why = tool->Open(); !why.isEmpty()) {
            f.Error = why;
            tool.reset();
            StopNode(nodeProc);
            return f;
        }
        TSerialMod& serial = tool->Serial();
        TCanLink& link = tool->Can();
        TPlotForm& plot = *tool->Plot();
        TRecForm& recForm = *tool->Rec();
        QLineEdit& posLabel = *tool->Pos();
        const auto plotted = [&] { return int64_t(plot.Buffer().Count(TPlotBuffer::Series::Position)); };

        // Let the plot and the record allocate what they keep anyway before memory is measured.
        for (int i = 0; i < 200; ++i) {
            plot.AddPosition(i, i);
            const uint8_t bytes[4] = {};
            recForm.AddRecord(false, true, 0x181, false, 4, bytes);
        }
        plot.Redraw();
        WaitFor([] { return false; }, 300);
        plot.Clear();
        // A full record, as after a long session, for the export to take.
        for (int64_t i = 0; i < o.Prefill; ++i) {
            const uint8_t bytes[4] = {uint8_t(i), uint8_t(i >> 8), 0, 0};
            recForm.AddRecord(false, true, 0x181, false, 4, bytes);
        }
        recForm.Model()->Flush();

        // The bus may take a moment to route both ways: repeat the start until reports show.
        int starts = 0;
        const int64_t rowsBefore = recForm.RunningNumber();
        bool flowing = false;
        for (; starts < 20 && !flowing; ++starts) {
            tool->Start();
            flowing = WaitFor([&] { return plotted() > 0; }, 1000);
        }
        if (!flowing) {
            f.Error = QStringLiteral("no reports came");
            tool.reset();
            StopNode(nodeProc);
            return f;
        }
        f.RssBefore = RssMiB();

        // Length of each poll tick and the positions it showed.
        TickStart tickStart;
        tool->Poll()->installEventFilter(&tickStart);
        int64_t plottedBefore = plotted();
        QObject::connect(tool->Poll(), &QTimer::timeout, [&] {
            const int64_t now = plotted();
            const int reads = int(now - plottedBefore);
            plottedBefore = now;
            ++f.Ticks;
            f.TicksAtCap += reads >= ReportsPerTickCap;
            f.MaxReadsPerTick = std::max(f.MaxReadsPerTick, reads);
            if (tickStart.Clock.isValid())
                f.MaxTickMs = std::max(f.MaxTickMs, tickStart.Clock.nsecsElapsed() / 1e6);
        });

        // How far the position field trails the node, sampled like a user's eye would.
        int64_t shownStamp = -1;
        bool reanchor = false;
        int ringPeak = 0;
        QString lastText;
        double lagSum = 0;
        int64_t lagCount = 0;
        QElapsedTimer run;
        QElapsedTimer modalClosed;
        QTimer sampler;
        sampler.setTimerType(Qt::PreciseTimer);
        sampler.setInterval(10);
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            const int64_t now = SimNode::NowMs();
            const QString text = posLabel.text();
            const int ring = can && link.CanRxThread() ? link.CanRxThread()->Count() : 0;
            ringPeak = std::max(ringPeak, ring);
            f.MaxRing = std::max(f.MaxRing, ring);
            if (!text.isEmpty() && text != lastText) {
                const int stamp = int(std::lround(QLocale().toDouble(text) * 10));
                if (shownStamp < 0 || reanchor)
                    // The first report, or the first after a modal window held the field for
                    // longer than a stamp's 2 s span: the newest report, from the last 2 s.
                    shownStamp = UnwrapNear(now, stamp);
                else if (ringPeak >= TCanRxThread::RingCapacity - 50)
                    // Frames came from a ring that overran: the one shown is about as old as
                    // the ring is long (2 s), whatever was dropped before it.
                    shownStamp = UnwrapNear(now - 1000, stamp);
                else
                    shownStamp = Unwrap(shownStamp, stamp);
                lastText = text;
                ringPeak = ring;
                reanchor = false;
            }
            if (shownStamp < 0)
                return;
            const double lag = double(now - shownStamp);
            f.LagMaxMs = std::max(f.LagMaxMs, lag);
            lagSum += lag;
            ++lagCount;
            if (f.LagAt1sMs < 0 && run.elapsed() >= 1000)
                f.LagAt1sMs = lag;
            if (f.LagAt10sMs < 0 && run.elapsed() >= 10000)
                f.LagAt10sMs = lag;
            if (modalClosed.isValid() && f.CatchUpMs < 0 && lag < 50)
                f.CatchUpMs = double(modalClosed.elapsed());
        });

        // The longest time the event loop could not run a 1 ms timer.
        QElapsedTimer gapClock;
        QTimer gapTimer;
        gapTimer.setTimerType(Qt::PreciseTimer);
        gapTimer.setInterval(1);
        QObject::connect(&gapTimer, &QTimer::timeout, [&] {
            const double gap = gapClock.nsecsElapsed() / 1e6;
            gapClock.restart();
            f.MaxGapMs = std::max(f.MaxGapMs, gap);
            f.GapsOver50 += gap > 50;
        });

        // A modal window (as the record window is shown): only the position field waits.
        QDialog modal;
        modal.setWindowModality(Qt::ApplicationModal);
        double rssAtModal = 0;
        if (modalSeconds > 0) {
            QTimer::singleShot(ModalAtMs, Qt::PreciseTimer, &modal, [&] {
                rssAtModal = RssMiB();
                modal.show();
            });
            QTimer::singleShot(ModalAtMs + modalSeconds * 1000, Qt::PreciseTimer, &modal, [&] {
                modal.hide();
                reanchor = true;
                f.ModalRssKiB = (RssMiB() - rssAtModal) * 1024.0;
                f.ModalLagMs = shownStamp < 0 ? -1 : double(SimNode::NowMs() - shownStamp);
                modalClosed.start();
            });
        }
        if (window && o.ExportAtSeconds > 0) {
            QTimer::singleShot(o.ExportAtSeconds * 1000, &recForm, [&] {
                const QString file = QDir::temp().filePath(QStringLiteral("report_bench_export.csv"));
                QElapsedTimer took;
                took.start();
                const qlonglong rows = recForm.Model()->rowCount();
                // Written on another thread; the reports go on meanwhile.
                recForm.ExportTo(file, RecordFile::Format::Csv, false,
                                 [took, rows, file](bool ok, const QString& error) {
                                     std::printf("  export   %lld rows in %.0f ms%s\n", rows,
                                                 took.nsecsElapsed() / 1e6,
                                                 ok ? "" : qPrintable(" failed: " + error));
                                     QFile::remove(file);
                                 });
                std::printf("  export   held the window's thread %.1f ms\n", took.nsecsElapsed() / 1e6);
            });
        }
        // Memory over a long run: at the start, every minute, and at the end.
        TRecordModel& records = *recForm.Model();
        const auto memoryLine = [&](const char* when) {
            std::printf("  %-8s %6.1f min  RSS %7.1f MiB  record rows kept %9lld, let go %10lld, "
                        "plot points %7lld\n",
                        when, run.isValid() ? run.elapsed() / 60000.0 : 0.0, RssMiB(),
                        qlonglong(records.rowCount()), qlonglong(records.Dropped()),
                        qlonglong(plotted()));
            std::fflush(stdout);
        };
        std::printf("%s, %d reports/s, record limit %lld rows\n", qPrintable(f.Link), o.Rate,
                    qlonglong(records.Limit()));
        memoryLine("start");
        QTimer minutes;
        minutes.setInterval(60000);
        QObject::connect(&minutes, &QTimer::timeout, [&] { memoryLine("minute"); });
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        minutes.start();
        const double cpuAtStart = ThreadCpuSeconds();
        run.start();
        gapClock.start();
        sampler.start();
        gapTimer.start();
        loop.exec();
        f.ThreadCpuPct = (ThreadCpuSeconds() - cpuAtStart) * 100.0 / (run.nsecsElapsed() / 1e9);
        minutes.stop();
        memoryLine("end");
        sampler.stop();
        gapTimer.stop();
        f.Seconds = run.elapsed() / 1000.0;

        const int64_t endStamp = SimNode::NowMs();
        f.RssAfter = RssMiB();
        f.LagEndMs = shownStamp < 0 ? -1 : double(endStamp - shownStamp);
        f.LagMeanMs = lagCount ? lagSum / double(lagCount) : -1;

        // Stopped as a user stops it: the node sends until the stop command reaches it, and
        // the poll goes on until what was already on its way is shown.
        tool->StopReports();
        QElapsedTimer stopping;
        stopping.start();
        for (int64_t before = -1;
             (before != plotted() || (window && tool->Poll()->isActive())) && stopping.elapsed() < 30000;) {
            before = plotted();
            WaitFor([] { return false; }, 300);
        }
        tool->StopPoll();
        f.Shown = plotted();
        f.Plotted = f.Shown;
        f.RecordRows = recForm.RunningNumber() - rowsBefore;
        f.Logged = f.RecordRows - starts - 1; // each start command and the stop are one row
        // Past its ten minutes the plot lets the oldest points go; every shown position is
        // also a received row in the record, which counts on.
        if (f.Shown >= TPlotBuffer::DefaultCapacity)
            f.Shown = f.Logged;
        f.RecordKiB = double(records.StoredBytes()) / 1024.0;
        f.RecordKept = records.rowCount();
        f.RecordDropped = records.Dropped();
        f.Queued = Leftover(can, serial, link);
    }
    f.Sent = StopNode(nodeProc);
    return f;
}

void Print(const std::vector<Figures>& all, int rate)
{
    std::printf("\nNode sending %d reports a second; tool polling every 10 ms, each tick reading all "
                "that waits for up to 20 ms\n\n",
                rate);
    const auto row = [&](const char* name, const std::function<QString(const Figures&)>& cell) {
        std::printf("  %-40s", name);
        for (const Figures& f : all)
            std::printf(" %22s", qPrintable(cell(f)));
        std::printf("\n");
    };
    const auto num = [](double v, int prec = 0) { return QString::number(v, 'f', prec); };
    row("link", [](const Figures& f) { return f.Link; });
    for (const Figures& f : all) {
        if (!f.Error.isEmpty())
            std::printf("  %s: %s\n", qPrintable(f.Link), qPrintable(f.Error));
    }
    row("run (s)", [&](const Figures& f) { return num(f.Seconds, 1); });
    row("reports sent by the node", [&](const Figures& f) {
        return f.Sent < 0 ? QStringLiteral("?") : num(double(f.Sent));
    });
    row("received rows in the record (all rows)", [&](const Figures& f) {
        return num(double(f.Logged)) + " (" + num(double(f.RecordRows)) + ")";
    });
    row("positions shown (= points in the plot)", [&](const Figures& f) { return num(double(f.Plotted)); });
    row("lost (sent - shown)", [&](const Figures& f) {
        return f.Sent < 0 ? QStringLiteral("?") : num(double(f.Sent - f.Shown));
    });
    row("frames the tool said it lost", [&](const Figures& f) {
        return f.SaidLost < 0 ? QStringLiteral("-") : num(double(f.SaidLost));
    });
    row("  of which still waiting after the stop", [&](const Figures& f) { return num(double(f.Queued)); });
    row("  of which dropped", [&](const Figures& f) {
        return f.Sent < 0 ? QStringLiteral("?")
                          : num(double(f.Sent - f.Shown - f.Queued));
    });
    row("shown per second", [&](const Figures& f) { return num(f.Shown / std::max(f.Seconds, 1e-3)); });
    row("display lag after 1 s (ms)", [&](const Figures& f) { return num(f.LagAt1sMs); });
    row("display lag after 10 s (ms)", [&](const Figures& f) { return num(f.LagAt10sMs); });
    row("display lag at the end (ms)", [&](const Figures& f) { return num(f.LagEndMs); });
    row("display lag max / mean (ms)", [&](const Figures& f) {
        return num(f.LagMaxMs) + " / " + num(f.LagMeanMs);
    });
    if (std::any_of(all.begin(), all.end(), [](const Figures& f) { return f.ModalLagMs >= 0; })) {
        row("modal window: RSS growth while open (KiB)", [&](const Figures& f) { return num(f.ModalRssKiB); });
        row("modal window: lag when it closed (ms)", [&](const Figures& f) { return num(f.ModalLagMs); });
        row("modal window: catch-up after it (ms)", [&](const Figures& f) { return num(f.CatchUpMs); });
    }
    row("poll ticks (with 100 reads or more)", [&](const Figures& f) {
        return num(double(f.Ticks)) + " (" + num(double(f.TicksAtCap)) + ")";
    });
    row("reads per tick: mean / max", [&](const Figures& f) {
        return num(f.Ticks ? double(f.Shown) / double(f.Ticks) : 0, 2) + " / "
               + num(f.MaxReadsPerTick);
    });
    row("longest poll tick (ms)", [&](const Figures& f) { return num(f.MaxTickMs, 1); });
    row("longest event-loop block (ms)", [&](const Figures& f) { return num(f.MaxGapMs, 1); });
    row("the window's thread (% of a core)", [&](const Figures& f) {
        return f.ThreadCpuPct < 0 ? QStringLiteral("-") : num(f.ThreadCpuPct, 1);
    });
    row("event-loop blocks over 50 ms", [&](const Figures& f) { return num(f.GapsOver50); });
    row("CAN receive ring, most frames held", [&](const Figures& f) {
        return f.Link.startsWith("CAN") ? num(f.MaxRing) : QStringLiteral("-");
    });
    row("record storage (KiB)", [&](const Figures& f) { return num(f.RecordKiB); });
    row("record rows kept / let go", [&](const Figures& f) {
        return num(double(f.RecordKept)) + " / " + num(double(f.RecordDropped));
    });
    row("RSS before / after (MiB)", [&](const Figures& f) {
        return num(f.RssBefore, 1) + " / " + num(f.RssAfter, 1);
    });
    row("RSS growth (KiB; per minute)", [&](const Figures& f) {
        const double kib = (f.RssAfter - f.RssBefore) * 1024.0;
        return num(kib) + "; " + num(kib * 60.0 / std::max(f.Seconds, 1e-3));
    });
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());

    RunOptions o;
    QString which = QStringLiteral("both");
    QString tool = QStringLiteral("both");
    const QStringList a = app.arguments();
    for (int i = 1; i < a.size(); ++i) {
        if (a[i] == "--seconds" && i + 1 < a.size()) {
            o.Seconds = std::max(1, a[++i].toInt());
        } else if (a[i] == "--minutes" && i + 1 < a.size()) {
            o.Seconds = 60 * std::max(1, a[++i].toInt());
        } else if (a[i] == "--rate" && i + 1 < a.size()) {
            o.Rate = std::clamp(a[++i].toInt(), 1, 100000);
        } else if (a[i] == "--record-limit" && i + 1 < a.size()) {
            o.RecordLimit = std::max<qlonglong>(0, a[++i].toLongLong());
        } else if (a[i] == "--link" && i + 1 < a.size()) {
            which = a[++i];
        } else if (a[i] == "--trace") {
            o.Trace = true;
        } else if (a[i] == "--prefill" && i + 1 < a.size()) {
            o.Prefill = std::max<qlonglong>(0, a[++i].toLongLong());
        } else if (a[i] == "--export-at" && i + 1 < a.size()) {
            o.ExportAtSeconds = std::max(0, a[++i].toInt());
        } else if (a[i] == "--modal" && i + 1 < a.size()) {
            o.ModalSeconds = std::max(0, a[++i].toInt());
        } else if (a[i] == "--node-model" && i + 1 < a.size()) {
            o.NodeModel = a[++i];
        } else if (a[i] == "--cli" && i + 1 < a.size()) {
            o.Cli = a[++i];
        } else if (a[i] == "--tool" && i + 1 < a.size()) {
            tool = a[++i];
        } else {
            std::fprintf(stderr, "usage: report_bench [--seconds S | --minutes M] [--link rs485|can|card|both]\n"
                                 "                    [--tool window|core|both|cli] [--modal S] [--export-at S]\n"
                                 "                    [--rate N] [--record-limit ROWS] [--prefill ROWS] [--trace] [--cli PATH]\n"
                                 "                    [--node-model SPEC]\n");
            return 2;
        }
    }

    std::vector<Figures> all;
    if (tool == "cli") {
        if (which == "rs485" || which == "both")
            all.push_back(RunCli(false, o));
        if (which == "can" || which == "both")
            all.push_back(RunCli(true, o));
        if (which == "card")
            all.push_back(RunCli(false, o, true));
    }
    for (const bool window : {true, false}) {
        if (tool == "cli" || (tool != "both" && (tool == "window") != window))
            continue;
        if (which == "rs485" || which == "both")
            all.push_back(RunLink(false, window, o));
        if (which == "can" || which == "both")
            all.push_back(RunLink(true, window, o));
        if (which == "card")
            all.push_back(RunLink(false, window, o, true));
    }
    Print(all, o.Rate);
    for (const Figures& f : all)
        if (!f.Error.isEmpty())
            return 1;
    return 0;
}
