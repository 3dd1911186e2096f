#include "plan/TNodeOpsPlanNode.h"

#include "node/TNodeOps.h"
#include "node/TParamAccess.h"
#include "node/TParamBackup.h"
#include "node/ValueFormat.h"
#include "settings/CommSettings.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cmath>

namespace {

const ParamRow* RowOf(int readTag, int writeTag)
{
    for (const ParamRow& r : TParamTable::Rows())
        if ((readTag >= 0 && r.ReadTag == readTag) || (writeTag >= 0 && r.WriteTag == writeTag))
            return &r;
    return nullptr;
}

QStringList DifferenceTexts(const std::vector<RowDifference>& diffs)
{
    QStringList out;
    for (const RowDifference& d : diffs)
        out << QStringLiteral("%1: %2").arg(d.Row ? d.Row->NameText() : QString(), d.Why);
    return out;
}

} // namespace

TNodeOpsPlanNode::TNodeOpsPlanNode(TNodeOps& ops, uint8_t priority, QString link,
                                   std::function<bool()> lost, TClock& clock)
    : Settings(ops.LinkSettings()), Time(clock), Priority(priority), Link(std::move(link)),
      LinkLost(std::move(lost)), Ops(&ops),
      // Readings are parsed back into numbers: the C locale's decimal point.
      Access(std::make_unique<TParamAccess>(Settings, ops, QLocale::c())),
      Backup(std::make_unique<TParamBackup>(ops, QLocale::c()))
{
}

TNodeOpsPlanNode::~TNodeOpsPlanNode() = default;

bool TNodeOpsPlanNode::IsCan() const
{
    return Ops->OnCan();
}

QString TNodeOpsPlanNode::Address() const
{
    return QStringLiteral("%1 %2").arg(Link, QString::number(Settings.NodeAddr, 16).toUpper().rightJustified(2, u'0'));
}

bool TNodeOpsPlanNode::Lost() const
{
    return (LinkLost && LinkLost()) || !Failure.isEmpty() || !Ops->LinkLostText().isEmpty();
}

NodeTarget TNodeOpsPlanNode::Target() const
{
    return {Settings.NodeAddr, Priority};
}

PlanNodeReply TNodeOpsPlanNode::Outcome(const NodeOutcome& o)
{
    Failure = Ops->LinkFailure(o);
    PlanNodeReply r;
    if (o.Ok())
        return r;
    if (Lost()) {
        r.Result = PlanNodeReply::Outcome::LinkLost;
        r.Text = Failure.isEmpty() ? o.Text() : Failure;
    } else if (o.Status == NodeStatus::Refused || o.Status == NodeStatus::WriteRefused
               || o.Status == NodeStatus::AddressInUse) {
        r.Result = PlanNodeReply::Outcome::Refused;
        r.Text = o.Text();
    } else {
        r.Result = PlanNodeReply::Outcome::NoReply;
        r.Text = o.Text();
    }
    return r;
}

PlanNodeReply TNodeOpsPlanNode::Read(int readTag)
{
    const ParamRow* row = RowOf(readTag, -1);
    if (!row)
        return {PlanNodeReply::Outcome::Refused, {}, QStringLiteral("tag %1").arg(readTag)};
    return FromRow(Access->ReadRow(*row, Target()));
}

PlanNodeReply TNodeOpsPlanNode::Write(int writeTag, uint16_t value)
{
    const ParamRow* row = RowOf(-1, writeTag);
    if (!row)
        return {PlanNodeReply::Outcome::Refused, {}, QStringLiteral("tag %1").arg(writeTag)};
    return FromRow(Access->WriteRow(*row, value, Target()));
}

PlanNodeReply TNodeOpsPlanNode::FromRow(const RowResult& rr)
{
    if (rr.Refused)
        return {PlanNodeReply::Outcome::Refused, {}, rr.Why};
    Failure = rr.LinkFailure;
    PlanNodeReply r;
    if (rr.Ok) {
        r.Value = rr.Value;
        return r;
    }
    r.Result = Lost() ? PlanNodeReply::Outcome::LinkLost : PlanNodeReply::Outcome::NoReply;
    r.Text = Failure.isEmpty() ? rr.Why : Failure;
    return r;
}

void TNodeOpsPlanNode::SetReplyTimeout(int ms)
{
    Ops->SetReplyTimeout(ms);
}

PlanNodeReply TNodeOpsPlanNode::Zero()
{
    const NodeResult<QString> zero = Ops->CalibrateZero(Target());
    PlanNodeReply r = Outcome(zero);
    // Results read the same in every language: the C locale's decimal point.
    if (zero.Value) {
        bool ok = false;
        const double tenths = Ops->TextLocale().toDouble(*zero.Value, &ok) * 10.0;
        r.Text = ok ? ValueFormat::Tenths7(int32_t(std::lround(tenths)), QLocale::c()) : *zero.Value;
    }
    return r;
}

PlanNodeReply TNodeOpsPlanNode::Save()
{
    return Outcome(Ops->SaveConfig(Target()));
}

PlanNodeReply TNodeOpsPlanNode::SetPoint(int16_t tenths)
{
    DrainReports(); // reports before the set-point keep their own arrival times
    const int64_t at = NowUs();
    PlanNodeReply r = Outcome(Ops->SendPwm(tenths, Target()));
    r.AtUs = at;
    return r;
}

PlanNodeReply TNodeOpsPlanNode::StartReports()
{
    const int64_t at = NowUs();
    PlanNodeReply r = Outcome(Ops->StartReports(Target()));
    r.AtUs = at;
    return r;
}

PlanNodeReply TNodeOpsPlanNode::StopReports()
{
    return Outcome(Ops->StopReports(Target()));
}

void TNodeOpsPlanNode::DrainReports()
{
    for (int i = 0; i < 1000; ++i) {
        QString text;
        ArrivalTime arrived{};
        if (!Ops->ProcessReport(&text, &arrived))
            break;
        if (text.isEmpty())
            continue;
        bool ok = false;
        const double pct = Ops->TextLocale().toDouble(text, &ok);
        // When the frame arrived, not when it was taken: a busy window takes it later.
        const int64_t at = arrived == ArrivalTime{}
                               ? NowUs()
                               : std::chrono::duration_cast<std::chrono::microseconds>(arrived.time_since_epoch()).count();
        if (ok)
            Pending.push_back({at, pct});
    }
}

std::vector<PositionReport> TNodeOpsPlanNode::TakeReports(int waitMs)
{
    DrainReports();
    if (Time.Driven()) {
        // The clock moves a millisecond at a time, and the node sends what falls due on the way.
        const int64_t until = Time.NowUs() + int64_t(std::max(0, waitMs)) * 1000;
        while (!Lost() && Time.NowUs() < until) {
            Time.SleepUntilUs(std::min(until, Time.NowUs() + 1000));
            DrainReports();
        }
        return std::exchange(Pending, {});
    }
    // Reports are taken every millisecond, so an arrival time is off by about that at most.
    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        DrainReports();
        if (elapsed.elapsed() >= waitMs || Lost())
            loop.quit();
    });
    if (waitMs > 0 && !Lost()) {
        tick.start();
        loop.exec();
    } else {
        QCoreApplication::processEvents();
        DrainReports();
    }
    return std::exchange(Pending, {});
}

std::vector<PositionReport> TNodeOpsPlanNode::TakeArrived()
{
    DrainReports();
    return std::exchange(Pending, {});
}

PlanNodeReply TNodeOpsPlanNode::Restore(const ParamSnapshot& file, bool save, QStringList* differences)
{
    TParamBackup::RestoreOptions options;
    options.Save = save;
    const TParamBackup::RestoreResult rr = Backup->Restore(file, options, Priority);
    if (differences) {
        *differences = DifferenceTexts(rr.Differences);
        for (const RowResult& refused : rr.Refused)
            *differences << QStringLiteral("%1: %2").arg(refused.Row ? refused.Row->NameText() : QString(), refused.Why);
    }
    PlanNodeReply r;
    if (rr.Ok)
        return r;
    r.Text = rr.Why;
    if (!rr.LinkFailure.isEmpty() || Lost())
        r.Result = PlanNodeReply::Outcome::LinkLost;
    else if (rr.Written == 0 && rr.Refused.empty() && rr.Differences.empty())
        // Nothing written: the file does not suit the node (a fail), or the node did not
        // answer its version (an error); one read tells which.
        r.Result = Read(ReadSVer).Ok() ? PlanNodeReply::Outcome::Refused : PlanNodeReply::Outcome::NoReply;
    else
        r.Result = PlanNodeReply::Outcome::Refused;
    return r;
}

PlanNodeReply TNodeOpsPlanNode::Compare(const ParamSnapshot& file, QStringList* differences)
{
    QString lost;
    const std::vector<RowDifference> diffs = Backup->Compare(file, false, Priority, {}, &lost);
    if (differences)
        *differences = DifferenceTexts(diffs);
    PlanNodeReply r;
    if (!lost.isEmpty() || Lost())
        return {PlanNodeReply::Outcome::LinkLost, {}, lost};
    bool unanswered = false;
    for (const RowDifference& d : diffs)
        unanswered = unanswered || !d.Found;
    if (unanswered)
        r.Result = PlanNodeReply::Outcome::NoReply;
    else if (!diffs.empty())
        r.Result = PlanNodeReply::Outcome::Refused;
    return r;
}
