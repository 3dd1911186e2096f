#include "node/TNodeOps.h"

#include "link/NodeFrame.h"
#include "link/TCanLink.h"
#include "link/TCanRxThread.h"
#include "link/TSerialMod.h"
#include "node/TParamTable.h"
#include "node/ValueFormat.h"
#include "settings/CommSettings.h"
#include "settings/Convert.h"

#include <atomic>

namespace {

bool IsBlank(QChar c)
{
    return c.unicode() <= u' ';
}

QString TrimBlanks(const QString& text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    return text.mid(b, e - b);
}

int PairsToBytes(const QString& text, uint8_t* out, int max)
{
    // Characters outside Latin-1 become '?', which ends the conversion like any non-hex.
    const QByteArray latin = text.toLatin1();
    return HexPairsToBytes(latin.constData(), int(latin.size()), out, max);
}

} // namespace

TNodeOps::TNodeOps(const CommSettings& settings, TSerialMod& serial, TCanLink& can,
                   const QLocale& locale)
    : Settings(settings), Serial(serial), Can(can), Locale(locale)
{
}

int TNodeOps::ReplyTimeoutMs() const
{
    return ReplyTimeout > 0 ? ReplyTimeout : Settings.ReplyTimeoutMs();
}

uint8_t TNodeOps::GetPriority(const QString& text)
{
    return uint8_t(ParseInt(QStringLiteral("$") + text).value_or(0));
}

int32_t TNodeOps::NodeValueFromText(const QString& text)
{
    return StrToInt(QStringLiteral("$") + text);
}

int32_t TNodeOps::IntervalValueFromText(const QString& text)
{
    return StrToInt(text);
}

QString TNodeOps::LastStatusText() const
{
    const QString text = NodeMessages::StatusText(Status, Settings.NodeAddr, Detail);
    // Only the CAN operations keep a reason or an abort code; each of them sets both.
    if (!Settings.IsCAN)
        return text;
    if (Status == NodeStatus::Refused && AbortCode)
        return NodeMessages::RefusalText(*AbortCode);
    return NodeMessages::WithReason(text, StatusReason);
}

QString TNodeOps::LinkFailureText() const
{
    // CAN through the card travels on the serial port.
    if (Settings.IsCAN && !Settings.IsCard) {
        if (Can.IsLost())
            return NodeMessages::LinkLost(Can.LostReason());
    } else if (Serial.IsLost()) {
        return NodeMessages::LinkLost(Serial.LostReason());
    }
    // A device that went away may refuse sends before its loss is noticed.
    return Status == NodeStatus::SendFailed ? LastStatusText() : QString();
}

void TNodeOps::SetStatus(NodeStatus status)
{
    Status = status;
    StatusReason.clear();
    AbortCode.reset();
    Detail = {};
}

void TNodeOps::SetNoReply(int waitedMs)
{
    SetStatus(NodeStatus::NoReply);
    Detail.ReplyWaitMs = waitedMs;
}

bool TNodeOps::CanSendFailed()
{
    SetStatus(NodeStatus::SendFailed);
    StatusReason = Can.LastSendError();
    return false;
}

bool TNodeOps::TakeCanReply(const uint8_t reply[8])
{
    if (reply[0] != NodeCatalogue::CanAbort) {
        SetStatus(NodeStatus::Ok);
        return true;
    }
    SetStatus(NodeStatus::Refused);
    AbortCode = uint32_t(reply[4]) | uint32_t(reply[5]) << 8 | uint32_t(reply[6]) << 16
                | uint32_t(reply[7]) << 24;
    return false;
}

bool TNodeOps::Exchange(const SerialCommand& cmd, const CanRequest& req, uint8_t priority,
                        ParamValue* value, const WriteCheck* check)
{
    const uint8_t node = Settings.NodeAddr;
    if (Settings.IsCAN) {
        if (!Can.GuardedSendCanToNode(priority, node, req.data(), int(req.size())))
            return CanSendFailed();
        uint8_t reply[8] = {};
        if (!Can.ReadCanReply(node, req.data(), reply, ReplyTimeoutMs())) {
            SetNoReply(ReplyTimeoutMs());
            return false;
        }
        if (!TakeCanReply(reply))
            return false;
        if (value)
            *value = NodeCatalogue::ValueOfCanReply(reply);
        return true;
    } else {
        // The reply wait runs even when the send failed: a late answer still counts.
        const bool sent = Serial.SendNodeCommand(node, cmd.data());
        uint8_t frame[NodeFrameSize] = {};
        if (!Serial.ReadNodeReply(node, cmd[0], frame, ReplyTimeoutMs())) {
            // A node that takes a new address may answer from there, or not at all.
            if (sent && check && check->Tag == WriteNode && ConfirmWrite(*check, nullptr, priority))
                return true;
            if (sent)
                SetNoReply(ReplyTimeoutMs());
            else
                SetStatus(NodeStatus::SendFailed);
            return false;
        }
        if (value)
            *value = NodeCatalogue::ValueOfFrame(frame);
        if (check)
            return ConfirmWrite(*check, frame, priority);
    }
    SetStatus(NodeStatus::Ok);
    return true;
}

bool TNodeOps::ConfirmWrite(const WriteCheck& check, const uint8_t* frame, uint8_t priority)
{
    // The protocol does not say what a write's reply carries: one that repeats the value
    // confirms it, anything else (zeros, the old value) is settled by what the node holds.
    const uint16_t mask = NodeCatalogue::ValueMask(check.Tag, false);
    const auto same = [&](uint16_t held) { return ((held ^ check.Value) & mask) == 0; };
    if (frame && same(uint16_t(frame[4] | frame[5] << 8))) {
        SetStatus(NodeStatus::Ok);
        return true;
    }
    const std::optional<uint16_t> held = ReadBack(check, priority);
    if (held && same(*held)) {
        SetStatus(NodeStatus::Ok);
        return true;
    }
    const QString written = NodeMessages::WrittenValue(check.Tag, check.Value & mask, false, Locale);
    if (!frame && !held)
        return false; // no answer to the write itself: the caller says so
    SetStatus(held ? NodeStatus::WriteRefused : NodeStatus::NotConfirmed);
    Detail.Written = written;
    if (held)
        Detail.Held = NodeMessages::WrittenValue(check.Tag, *held & mask, false, Locale);
    return false;
}

std::optional<uint16_t> TNodeOps::ReadBack(const WriteCheck& check, uint8_t priority)
{
    const ParamRow* row = TParamTable::FindObject(NodeCatalogue::WriteObjects[check.Tag]);
    // A new bit rate changes the line itself: nothing read at the old rate tells.
    if (check.Tag == WriteBaud || !row || !row->Readable())
        return std::nullopt;
    std::optional<ParamValue> v;
    if (check.Tag == WriteNode && uint8_t(check.Value) != Settings.NodeAddr) {
        // Taken, the node answers at its new address; refused, at the old one.
        v = ReadAt(uint8_t(check.Value), row->ReadTag, priority);
        if (v && (*v)[0] == uint8_t(check.Value))
            return (*v)[0];
    }
    v = ReadAt(Settings.NodeAddr, row->ReadTag, priority);
    if (!v)
        return std::nullopt;
    return uint16_t((*v)[0] | (*v)[1] << 8);
}

std::optional<ParamValue> TNodeOps::ReadAt(uint8_t node, int readTag, uint8_t priority)
{
    if (node == Settings.NodeAddr)
        return ReadRow(readTag, priority);
    CommSettings at(Settings);
    at.NodeAddr = node;
    TNodeOps ops(at, Serial, Can, Locale);
    ops.SetReplyTimeout(ReplyTimeout);
    return ops.ReadRow(readTag, priority);
}

std::optional<ParamReading> TNodeOps::ReadParam(int tag, uint8_t priority)
{
    const std::optional<ParamValue> value = ReadRow(tag, priority);
    if (!value)
        return std::nullopt;
    return NodeCatalogue::DecodeRead(tag, *value, Settings.IsCAN, Locale);
}

bool TNodeOps::LastReplyRefused() const
{
    return Settings.IsCAN && Status == NodeStatus::Refused && AbortCode.has_value();
}

std::optional<ParamValue> TNodeOps::ReadRow(int tag, uint8_t priority)
{
    return RowExchange(NodeCatalogue::ReadCommand(tag), NodeCatalogue::ReadRequest(tag), priority);
}

std::optional<ParamValue> TNodeOps::WriteRow(int tag, uint16_t v, uint8_t priority)
{
    // The zero calibration answers with the new zero point, not the value sent.
    const WriteCheck check{tag, v};
    return RowExchange(NodeCatalogue::WriteCommand(tag, v), NodeCatalogue::WriteRequest(tag, v),
                       priority, tag != CZero ? &check : nullptr);
}

std::optional<ParamValue> TNodeOps::RowExchange(const std::optional<SerialCommand>& cmd,
                                                const std::optional<CanRequest>& req,
                                                uint8_t priority, const WriteCheck* check)
{
    if (!cmd || !req) {
        Status = NodeStatus::BadTag;
        return std::nullopt;
    }
    ParamValue value{};
    if (!Exchange(*cmd, *req, priority, &value, check))
        return std::nullopt;
    return value;
}

bool TNodeOps::WriteParam(int tag, int32_t value, uint8_t priority)
{
    const std::optional<uint16_t> v = NodeCatalogue::WriteValue(tag, value);
    if (!v) {
        Status = tag == WriteBaud ? NodeStatus::NoBaudSelected : NodeStatus::NoValueRule;
        return false;
    }
    const WriteCheck check{tag, *v};
    return Exchange(*NodeCatalogue::WriteCommand(tag, *v), *NodeCatalogue::WriteRequest(tag, *v),
                    priority, nullptr, &check);
}

std::optional<QString> TNodeOps::CalibrateZero(uint8_t priority)
{
    ParamValue value{};
    if (!Exchange(*NodeCatalogue::WriteCommand(CZero, 0), *NodeCatalogue::WriteRequest(CZero, 0),
                  priority, &value))
        return std::nullopt;
    return NodeCatalogue::DecodeZero(value, Locale);
}

bool TNodeOps::SaveConfig(uint8_t priority)
{
    return Exchange(NodeCatalogue::SaveConfigCommand(), NodeCatalogue::SaveConfigRequest(),
                    priority, nullptr);
}

bool TNodeOps::SendPwm(int16_t value, uint8_t priority)
{
    if (!Settings.IsCAN) {
        // Unlike the parameter exchanges, a set-point that was not sent awaits nothing.
        const SerialCommand cmd = NodeCatalogue::SetPwmCommand(value);
        if (!Serial.SendNodeCommand(Settings.NodeAddr, cmd.data())) {
            Status = NodeStatus::SendFailed;
            return false;
        }
        uint8_t frame[NodeFrameSize] = {};
        if (!Serial.ReadNodeReply(Settings.NodeAddr, cmd[0], frame, ReplyTimeoutMs())) {
            SetNoReply(ReplyTimeoutMs());
            return false;
        }
        SetStatus(NodeStatus::Ok);
        return true;
    }
    return Exchange({}, NodeCatalogue::SetPwmRequest(value), priority, nullptr);
}

bool TNodeOps::StartReports(uint8_t priority)
{
    if (Settings.IsCAN)
        return SendCanReportSwitch(NodeCatalogue::StartRptCanData(), priority);
    const bool sent =
        Serial.SendNodeCommand(Settings.NodeAddr, NodeCatalogue::StartRptCommand().data());
    Status = sent ? NodeStatus::Ok : NodeStatus::SendFailed;
    return sent;
}

bool TNodeOps::StopReports(uint8_t priority)
{
    if (Settings.IsCAN)
        return SendCanReportSwitch(NodeCatalogue::StopRptCanData(), priority);
    const bool sent =
        Serial.SendNodeCommand(Settings.NodeAddr, NodeCatalogue::StopRptCommand().data());
    Status = sent ? NodeStatus::Ok : NodeStatus::SendFailed;
    return sent;
}

bool TNodeOps::SendCanReportSwitch(const std::array<uint8_t, 2>& data, uint8_t priority)
{
    if (!Can.GuardedSendCanToNodeId(priority, Settings.NodeAddr, data.data(), int(data.size())))
        return CanSendFailed();
    SetStatus(NodeStatus::Ok);
    return true;
}

bool TNodeOps::CardCan() const
{
    return Settings.IsCAN && Settings.IsCard;
}

bool TNodeOps::ReportPending() const
{
    // CAN through the card has no receive thread: its arrivals raise the serial flag.
    if (Settings.IsCAN && !Settings.IsCard)
        return Can.CanRxPending.load() && !Can.CanBusy.load();
    return Serial.RxPending.load() && !Serial.Busy.load() && !Can.CanBusy.load();
}

bool TNodeOps::ReportQueued() const
{
    // Reports an exchange set aside wait in the CAN link itself.
    if (Settings.IsCAN && Can.HeldReports() > 0)
        return true;
    if (Settings.IsCAN && !Settings.IsCard) {
        const TCanRxThread* rx = Can.CanRxThread();
        return rx && rx->Count() > 0;
    }
    return Serial.InputQueued(Settings.IsCAN ? CardChannelCan : CardChannelRs485);
}

bool TNodeOps::ProcessReport(QString* position, ArrivalTime* arrived)
{
    if (!ReportPending())
        return false;
    std::atomic<bool>& pending = (Settings.IsCAN && !Settings.IsCard) ? Can.CanRxPending
                                                                       : Serial.RxPending;
    pending.store(false);
    // An arrival whose frame an exchange already took would make the read wait out its
    // time-out: read only what is really there.
    if (!ReportQueued())
        return true;
    ArrivalTime came{};
    const std::optional<QString> shown = PollReport(&came);
    if (shown && position)
        *position = *shown;
    if (shown && arrived)
        *arrived = came;
    // One arrival flag may stand for several frames; keep the flag up while any are queued so
    // the display keeps up with a fast node instead of trailing it by one report per arrival.
    // A read that found no frame leaves it to the next arrival: bytes that never form a
    // frame must not keep one poll reading.
    if (came != ArrivalTime{} && ReportQueued())
        pending.store(true);
    return true;
}

uint64_t TNodeOps::TakeLostFrames()
{
    return Can.TakeLostFrames();
}

std::optional<QString> TNodeOps::PollReport(ArrivalTime* arrived)
{
    const uint8_t want = Settings.NodeAddr;
    if (Settings.IsCAN) {
        uint8_t node = 0;
        uint8_t data[NodeCatalogue::CanReportLen] = {};
        if (!Can.ReadCanReport(&node, data, arrived))
            return std::nullopt;
        if (want != 0 && want != node)
            return std::nullopt;
        return ValueFormat::Tenths3(NodeCatalogue::Int16At(data), Locale);
    }
    uint8_t node = 0;
    uint8_t frame[NodeFrameSize] = {};
    if (!Serial.ReadNodeReport(&node, frame, arrived))
        return std::nullopt;
    if (want != 0 && want != node)
        return std::nullopt;
    if (frame[3] != NodeCatalogue::ReportCode)
        return std::nullopt;
    return ValueFormat::Tenths3(NodeCatalogue::Int16At(frame + 4), Locale);
}

bool TNodeOps::UnreadableInputSeen()
{
    if (Settings.IsCAN && !Settings.IsCard)
        return false;
    const uint64_t now = Serial.UnreadableBytes();
    const bool seen = now != SeenUnreadable;
    SeenUnreadable = now;
    return seen;
}

ManualCommand TNodeOps::ParseManual(const QString& text, bool isCan)
{
    ManualCommand m;
    const QString t = TrimBlanks(text);
    if (!isCan) {
        m.Kind = ManualCommand::Rs485;
        m.Text = t.left(10).leftJustified(10, u'0');
        m.Len = PairsToBytes(m.Text, m.Data, 5);
        return m;
    }
    // The space is looked for in the text as typed, and its position then applied to the
    // trimmed text, so leading blanks shift the data.
    const qsizetype space = text.indexOf(u' ');
    if (space < 0) {
        m.Kind = ManualCommand::CanNode;
        m.Len = PairsToBytes(t, m.Data, 8);
        return m;
    }
    m.Kind = ManualCommand::CanRaw;
    m.Id = uint32_t(StrToInt(QStringLiteral("$") + text.left(space)));
    m.Len = PairsToBytes(t.mid(space + 1), m.Data, 8);
    return m;
}

bool TNodeOps::SendManualCommand(const QString& text, uint8_t priority)
{
    const ManualCommand m = ParseManual(text, Settings.IsCAN);
    bool sent = false;
    switch (m.Kind) {
    case ManualCommand::Rs485:
        sent = Serial.SendNodeHexCommand(Settings.NodeAddr, m.Text);
        break;
    case ManualCommand::CanNode:
        sent = Can.GuardedSendCanToNode(priority, Settings.NodeAddr, m.Data, m.Len);
        break;
    case ManualCommand::CanRaw:
        sent = Can.GuardedSendCanFrame(m.Id, m.Data, m.Len);
        break;
    }
    LastManual = m;
    if (Settings.IsCAN && !sent)
        return CanSendFailed();
    SetStatus(sent ? NodeStatus::Ok : NodeStatus::SendFailed);
    return sent;
}

bool TNodeOps::ReadManualReply()
{
    if (!Settings.IsCAN) {
        // Matched like any request, by the code of the typed d0.
        uint8_t frame[NodeFrameSize] = {};
        if (!Serial.ReadNodeReply(Settings.NodeAddr, LastManual.Data[0], frame, ReplyTimeoutMs())) {
            SetNoReply(ReplyTimeoutMs());
            return false;
        }
        SetStatus(NodeStatus::Ok);
        return true;
    }
    // A raw frame to a node's request identifier awaits that node; any other identifier
    // names no node, so a reply from any node answers it.
    uint8_t node = Settings.NodeAddr;
    if (LastManual.Kind == ManualCommand::CanRaw) {
        const uint32_t base = Settings.IsExt.load() ? (LastManual.Id & 0x00FFFFFFu) : LastManual.Id;
        node = (base & ~0x7Fu) == 0x600 ? uint8_t(base & 0x7F) : 0;
    }
    LastManualReply = CanMessage{};
    if (Can.ReadCanManualReply(node, LastManual.Data, LastManual.Len, LastManualReply) < 0) {
        SetNoReply(Settings.ReplyTimeoutMs());
        return false;
    }
    // A refusal is still shown as the response; the status names its abort code.
    if (LastManualReply.Len == 8)
        return TakeCanReply(LastManualReply.Data);
    SetStatus(NodeStatus::Ok);
    return true;
}
