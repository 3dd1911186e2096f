// The "monitor" command: switches the node's position reports on, prints each position as
// the main window shows it, and always switches them off again before leaving, whether the
// time ran out or SIGINT/SIGTERM came.
#include "cli/CliCommand.h"
#include "cli/CliLanguage.h"
#include "cli/CliContext.h"
#include "cli/CliOutput.h"
#include "cli/CliSession.h"
#include "cli/CommandOptions.h"
#include "cli/SignalPipe.h"
#include "link/TLinkReconnector.h"
#include "link/TSerialMod.h"
#include "node/TNodeOps.h"
#include "node/TReportPoll.h"
#include "node/ValueFormat.h"
#include "settings/Convert.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocale>
#include <QThread>
#include <QTimer>

namespace {

int RunMonitor(CliContext& c);
const CliCommand monitorCommand(QStringLiteral("monitor"), QStringLiteral("monitor [--seconds S] [--reconnect]"),
                                QT_TRANSLATE_NOOP("CliLanguage", "print reported positions until the time is up or Ctrl-C"),
                                RunMonitor);

constexpr int PollMs = 10; // the report timer of the main window
// The poll after the stop ends at the latest after this long.
constexpr qint64 MaxStopTailMs = 2000;

int RunMonitor(CliContext& c)
{
    CommandOptions opts;
    QString error;
    if (!opts.Parse(c.Args(), {QStringLiteral("seconds")}, &error, {QStringLiteral("reconnect")}))
        return monitorCommand.UsageError(c, error);
    double seconds = 0; // 0: until a signal
    if (const auto s = opts.Value(QStringLiteral("seconds"))) {
        const std::optional<double> v = ParseFloat(*s, QLocale::c());
        if (!v || !(*v > 0) || *v > 1e6)
            return monitorCommand.UsageError(c, CliLanguage::tr("bad number of seconds '%1'").arg(*s));
        seconds = *v;
    }

    CliSession session(c, monitorCommand);
    if (!session.Open())
        return CliContext::Failed;
    TNodeOps& ops = session.Ops();

    QEventLoop loop;
    // Installed before the start command goes out, so a signal from then on still stops it.
    SignalPipe stopSignals([&](int) { loop.quit(); });
    const NodeOutcome start = ops.StartReports(session.Target());
    const bool started = start.Ok();
    int status = CliContext::Done;
    const bool reconnect = opts.Has(QStringLiteral("reconnect"));
    // The node may have been restarted too, and a bus may come back before the node on it
    // does: it is asked again to report once a second until a report comes.
    QTimer resume;
    resume.setInterval(TLinkReconnector::RetryMs);
    auto askForReports = [&] {
        if (session.LinkLost())
            return;
        const NodeOutcome again = ops.StartReports(session.Target());
        if (!again.Ok())
            session.Fail(again);
    };
    QObject::connect(&resume, &QTimer::timeout, askForReports);
    if (reconnect) {
        session.KeepReconnecting([&] {
            askForReports();
            resume.start();
        });
    } else {
        // A port or device that fails ends the watch: nothing more can come.
        session.WhenLost([&] { loop.quit(); });
    }
    CliOutput output(c.Options.Format, c.Out);
    bool reported = false;
    TReportPoll reports(ops);
    reports.Restart();
    // Reads what waits, within the poll's time budget; the number of reports read.
    const auto pollOnce = [&] {
        const TReportPoll::Tick tick = reports.Poll([&](const QString& pos, const ArrivalTime&) {
            output.Report(pos);
            resume.stop();
            reported = true;
        });
        if (tick.NewlyLost > 0) {
            c.Err << "veldrin-cli: " << monitorCommand.Name() << ": "
                  << CliLanguage::tr("receive buffer overflowed: %1 frames lost (%2 in all)")
                         .arg(tick.NewlyLost)
                         .arg(reports.Lost())
                  << "\n";
            c.Err.flush();
        }
        return tick.Read;
    };
    if (!started) {
        status = session.Fail(start);
    } else {
        output.Begin(CliOutput::Kind::Report);
        QTimer poll;
        poll.setInterval(PollMs);
        bool noiseSaid = false;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (session.LinkLost()) {
                if (!reconnect)
                    loop.quit();
                return;
            }
            pollOnce();
            if (ops.UnreadableInputSeen() && !noiseSaid) {
                noiseSaid = true;
                c.Err << CliLanguage::tr("unreadable bytes on the line (noise or wrong bit rate?)")
                      << "\n";
                c.Err.flush();
            }
        });
        poll.start();
        QTimer end;
        end.setSingleShot(true);
        QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
        if (seconds > 0)
            end.start(int(seconds * 1000));
        if (!stopSignals.Caught() && (reconnect || !session.LinkLost()))
            loop.exec();
        // An empty output alone does not tell a quiet node from a dead line.
        if (!reported && !session.LinkLost()) {
            c.Err << "veldrin-cli: " << monitorCommand.Name() << ": "
                  << CliLanguage::tr("no position report came from node %1 (is its report "
                                     "interval 0, or the node address or bit rate wrong?)")
                         .arg(ValueFormat::Hex2(c.Settings.NodeAddr))
                  << "\n";
            c.Err.flush();
        }
    }
    session.WhenLost({});
    if (session.LinkLost())
        return status == CliContext::Done ? session.Fail() : status;
    // The node keeps reporting until told otherwise, so the stop goes out on every way out.
    const NodeOutcome stop = ops.StopReports(session.Target());
    const bool stopped = stop.Ok();
    if (!stopped && status == CliContext::Done)
        status = session.Fail(stop);
    // The node sent reports until the stop reached it: those already on their way are shown
    // too, until the link is quiet for a reply's wait.
    if (stopped && started) {
        QElapsedTimer tail;
        QElapsedTimer quiet;
        tail.start();
        quiet.start();
        while (quiet.elapsed() < TSerialMod::ReplyTimeoutMs && tail.elapsed() < MaxStopTailMs
               && !session.LinkLost()) {
            QThread::msleep(PollMs);
            QCoreApplication::processEvents();
            if (pollOnce() > 0)
                quiet.restart();
        }
    }
    return status;
}

} // namespace
