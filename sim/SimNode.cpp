#include "sim/SimNode.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {
int16_t Le16(const uint8_t* p)
{
    return static_cast<int16_t>(p[0] | p[1] << 8);
}
void PutLe16(uint8_t* p, int v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void PutLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
const ParamDef* RowOfObject(uint16_t object)
{
    for (const ParamDef& d : ParamDefs)
        if (d.Object == object)
            return &d;
    return nullptr;
}
// Bit-rate codes the node knows: the serial list has 8 entries, the CAN list 14.
constexpr int SerialBaudCodes = 8;
constexpr int CanBaudCodes = 14;
// The working range's ends, in tenths as the node holds them.
constexpr int16_t RangeMin = int16_t(ParamOfReadTag(ReadRangeL)->Min * ParamOfReadTag(ReadRangeL)->Scale);
constexpr int16_t RangeMax = int16_t(ParamOfReadTag(ReadRangeH)->Max * ParamOfReadTag(ReadRangeH)->Scale);
} // namespace

int64_t SimNode::NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SimNode::SetConfiguration(const Config& cfg)
{
    Cfg = cfg;
    ClampToRange();
}

void SimNode::Advance(int64_t nowMs)
{
    Motion.Advance(nowMs, std::clamp<double>(Target, Cfg.RangeLow, Cfg.RangeHigh));
}

void SimNode::ClampToRange()
{
    const double x = Motion.Position();
    if (x < Cfg.RangeLow || x > Cfg.RangeHigh)
        Motion.Place(std::clamp<double>(x, Cfg.RangeLow, Cfg.RangeHigh));
}

void SimNode::SetSetPoint(int16_t value, int64_t nowMs)
{
    Advance(nowMs);
    Target = value;
    if (Motion.Instant())
        Motion.Place(std::clamp<double>(Target, Cfg.RangeLow, Cfg.RangeHigh));
}

int16_t SimNode::Position(int64_t nowMs)
{
    Advance(nowMs);
    return Motion.Reported(nowMs, Cfg.RangeLow, Cfg.RangeHigh);
}

void SimNode::SetPosition(int16_t value, int64_t nowMs)
{
    Advance(nowMs);
    Motion.Place(value);
    ClampToRange();
}

void SimNode::SetUnitFault(SimMotion::Fault fault)
{
    using Fault = SimMotion::Fault;
    if (fault == Fault::None)
        return;
    Motion.SetModel(SimMotion::ModelWith(fault, Motion.ModelInUse()));
    Motion.SetStuck(fault == Fault::Stuck);
    if (fault == Fault::Version)
        Version = {'V', '2', '.', '0'};
    else if (fault == Fault::Current)
        Current = 185;
}

bool SimNode::LoadConfig(QString* why)
{
    if (ConfigFile.isEmpty() || !QFile::exists(ConfigFile))
        return true;
    QFile f(ConfigFile);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (why)
            *why = f.errorString();
        return false;
    }
    Config c = Cfg;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        bool ok = false;
        if (key.startsWith("Obj")) {
            // Spare rows: "Obj3006=0x12345678".
            const uint object = key.mid(3).toUInt(&ok, 16);
            const uint32_t value = line.mid(eq + 1).trimmed().toUInt(&ok, 0);
            if (ok && ParamForObject(uint16_t(object)) == Param::Spare)
                c.Spare[uint16_t(object)] = value;
            continue;
        }
        const int v = line.mid(eq + 1).trimmed().toInt(&ok, 0);
        if (!ok)
            continue;
        if (key == "Node" && v >= 1 && v <= 255)
            c.Node = static_cast<uint8_t>(v);
        else if (key == "Baud" && v >= 0 && v <= 255)
            c.BaudCode = static_cast<uint8_t>(v);
        else if (key == "Interval" && v >= 0 && v <= 0xFFFF)
            c.IntervalMs = static_cast<uint16_t>(v);
        else if (key == "RangeLow" && v >= RangeMin && v <= RangeMax)
            c.RangeLow = static_cast<int16_t>(v);
        else if (key == "RangeHigh" && v >= RangeMin && v <= RangeMax)
            c.RangeHigh = static_cast<int16_t>(v);
        else if (key == "Zero" && v >= -32768 && v <= 32767)
            c.Zero = static_cast<int16_t>(v);
    }
    if (c.RangeLow > c.RangeHigh)
        std::swap(c.RangeLow, c.RangeHigh);
    SetConfiguration(c);
    Saved = c;
    return true;
}

bool SimNode::SaveConfig(QString* why)
{
    if (!ConfigFile.isEmpty()) {
        // Written beside and renamed over, so a failed save leaves the old file whole.
        QSaveFile f(ConfigFile);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) {
            if (why)
                *why = f.errorString();
            return false;
        }
        QTextStream out(&f);
        out << "[Node]\n"
            << "Node=0x" << QString::number(Cfg.Node, 16).toUpper() << "\n"
            << "Baud=" << Cfg.BaudCode << "\n"
            << "Interval=" << Cfg.IntervalMs << "\n"
            << "RangeLow=" << Cfg.RangeLow << "\n"
            << "RangeHigh=" << Cfg.RangeHigh << "\n"
            << "Zero=" << Cfg.Zero << "\n";
        for (const auto& [object, value] : Cfg.Spare)
            out << "Obj" << QString::number(object, 16).toUpper() << "=0x"
                << QString::number(value, 16).toUpper() << "\n";
        out.flush();
        if (!f.commit()) {
            if (why)
                *why = f.errorString();
            return false;
        }
    }
    Saved = Cfg;
    return true;
}

SimNode::Param SimNode::ParamOf(const ParamDef& d)
{
    switch (d.ReadTag) {
    case ReadBaud: return Param::Baud;
    case ReadNode: return Param::Node;
    case ReadInterv: return Param::Interval;
    case ReadPos: return Param::Position;
    case ReadMeasu: return Param::Measure;
    case ReadSVer: return Param::Version;
    case ReadRangeL: return Param::RangeLow;
    case ReadRangeH: return Param::RangeHigh;
    case ReadZero: return Param::Zero;
    default: return Param::Spare;
    }
}

SimNode::Param SimNode::ReadParamForCode(uint8_t code)
{
    for (const ParamDef& d : ParamDefs)
        if (d.ReadTag >= 0 && d.ReadCode == code)
            return ParamOf(d);
    return Param::None;
}

SimNode::Param SimNode::WriteParamForCode(uint8_t code)
{
    if (code == NodeCommandCodes::Save)
        return Param::Save;
    if (code == NodeCommandCodes::SetPwm)
        return Param::SetPoint;
    for (const ParamDef& d : ParamDefs)
        if (d.WriteTag >= 0 && d.WriteCode == code)
            return ParamOf(d);
    return Param::None;
}

SimNode::Param SimNode::ParamForObject(uint16_t index)
{
    if (index == NodeCommandCodes::SetPwmObject)
        return Param::SetPoint;
    if (index == NodeCommandCodes::SaveObject)
        return Param::Save;
    const ParamDef* d = RowOfObject(index);
    return d ? ParamOf(*d) : Param::None;
}

uint16_t SimNode::SpareObjectForCode(uint8_t code, bool write)
{
    for (const ParamDef& d : ParamDefs)
        if (ParamOf(d) == Param::Spare
            && (write ? d.WriteTag >= 0 && d.WriteCode == code : d.ReadTag >= 0 && d.ReadCode == code))
            return d.Object;
    return 0;
}

bool SimNode::SpareReadable(uint16_t object)
{
    const ParamDef* d = RowOfObject(object);
    return d && d->ReadTag >= 0;
}

bool SimNode::SpareWritable(uint16_t object)
{
    const ParamDef* d = RowOfObject(object);
    return d && d->WriteTag >= 0;
}

const ParamDef* SimNode::RowOf(Param p, uint16_t object)
{
    if (p == Param::Spare)
        return RowOfObject(object);
    for (const ParamDef& d : ParamDefs)
        if (ParamOf(d) == p)
            return &d;
    return nullptr;
}

SimNode::Value SimNode::ValueOfRow(const ParamDef* d, uint32_t le, bool can)
{
    Value v;
    // The set-point is no row of the table: two bytes, as the reports carry it.
    v.Size = d ? (can ? d->CanBytes : d->SerialBytes) : 2;
    for (int i = 0; i < v.Size; ++i)
        v.Bytes[i] = static_cast<uint8_t>(le >> (8 * i));
    return v;
}

SimNode::Value SimNode::ReadValue(Param p, bool can, int64_t nowMs, uint16_t object)
{
    uint32_t le = 0;
    switch (p) {
    case Param::Baud: le = Cfg.BaudCode; break;
    case Param::Node: le = Cfg.Node; break;
    case Param::Interval: le = Cfg.IntervalMs; break;
    case Param::Position: le = uint16_t(Position(nowMs)); break;
    case Param::Measure:
        Advance(nowMs);
        le = uint16_t(Motion.CurrentOf(Current)) | uint32_t(uint8_t(Motion.TemperatureOf(Temperature))) << 16;
        break;
    case Param::Version: le = Le32(reinterpret_cast<const uint8_t*>(Version.data())); break;
    case Param::RangeLow: le = uint16_t(Cfg.RangeLow); break;
    case Param::RangeHigh: le = uint16_t(Cfg.RangeHigh); break;
    case Param::Zero: le = uint16_t(Cfg.Zero); break;
    case Param::SetPoint: le = uint16_t(Target); break;
    case Param::Spare: {
        const auto it = Cfg.Spare.find(object);
        const ParamDef* d = RowOf(p, object);
        le = it != Cfg.Spare.end() ? it->second : d ? d->SimDefault : 0;
        break;
    }
    default: return {};
    }
    return ValueOfRow(RowOf(p, object), le, can);
}

SimNode::WriteResult SimNode::WriteValue(Param p, const uint8_t v[4], int64_t nowMs, bool can,
                                         uint16_t object)
{
    const int16_t s16 = Le16(v);
    if (RefuseWrites
        && (p == Param::Baud || p == Param::Node || p == Param::Interval
            || p == Param::RangeLow || p == Param::RangeHigh))
        return WriteResult::Refused;
    switch (p) {
    case Param::Baud:
        if (v[0] >= (can ? CanBaudCodes : SerialBaudCodes))
            return WriteResult::Refused;
        Cfg.BaudCode = v[0];
        return WriteResult::Ok;
    case Param::Node:
        // 0 is no address of its own, and above 0x7F the CAN identifiers of two nodes collide.
        if (v[0] == 0 || v[0] > 0x7F)
            return WriteResult::Refused;
        Cfg.Node = v[0];
        return WriteResult::Ok;
    case Param::Interval:
        Cfg.IntervalMs = static_cast<uint16_t>(Le16(v));
        if (ReportsOn)
            NextReportNs = nowMs * 1000000 + ReportIntervalNs();
        return WriteResult::Ok;
    case Param::RangeLow:
    case Param::RangeHigh: {
        const bool low = p == Param::RangeLow;
        const int16_t other = low ? Cfg.RangeHigh : Cfg.RangeLow;
        if (s16 < RangeMin || s16 > RangeMax || (low ? s16 > other : s16 < other))
            return WriteResult::Refused;
        Advance(nowMs);
        (low ? Cfg.RangeLow : Cfg.RangeHigh) = s16;
        ClampToRange();
        return WriteResult::Ok;
    }
    case Param::Zero:
        Cfg.Zero = Position(nowMs);
        return WriteResult::Ok;
    case Param::SetPoint:
        SetSetPoint(s16, nowMs);
        return WriteResult::Ok;
    case Param::Save:
        if (std::memcmp(v, "save", 4) != 0)
            return WriteResult::Refused;
        return SaveConfig() ? WriteResult::Ok : WriteResult::CannotStore;
    case Param::Spare:
        if (!SpareWritable(object))
            return WriteResult::ReadOnly;
        Cfg.Spare[object] = Le32(v);
        return WriteResult::Ok;
    case Param::Position:
    case Param::Measure:
    case Param::Version:
        return WriteResult::ReadOnly;
    case Param::None:
        break;
    }
    return WriteResult::Refused;
}

std::optional<SimNode::Rs485Frame> SimNode::HandleRs485(const uint8_t frame[NodeFrameSize],
                                                         int64_t nowMs)
{
    if (frame[0] != 0xFE || frame[1] != 0xCA || frame[9] != 0x0A
        || static_cast<uint8_t>(FrameChecksum(frame + 1, 7)) != frame[8]
        || frame[2] != Cfg.Node)
        return std::nullopt;
    const uint8_t code = frame[3];
    const uint8_t* value = frame + 4;
    const uint8_t from = Cfg.Node;
    uint8_t reply[5] = {static_cast<uint8_t>(code | 0x40), 0, 0, 0, 0};

    if (code == 0x01) {
        StartReports(nowMs);
        return std::nullopt;
    }
    if (code == 0x02) {
        StopReports();
        return std::nullopt;
    }
    if (Param p = ReadParamForCode(code); p != Param::None) {
        const Value v = ReadValue(p, false, nowMs, SpareObjectForCode(code, false));
        std::memcpy(reply + 1, v.Bytes, 4);
    } else if (Param w = WriteParamForCode(code); w != Param::None) {
        const uint16_t spare = SpareObjectForCode(code, true);
        // The row's value as a write answers it (the interval with its high byte in d2).
        const auto held = [&] {
            Value v = ReadValue(w, false, nowMs, w == Param::Spare ? spare : 0);
            if (w == Param::Interval)
                v.Bytes[1] = static_cast<uint8_t>(Cfg.IntervalMs >> 8);
            return v;
        };
        const bool parameter = w != Param::Save && w != Param::SetPoint && w != Param::Zero;
        const Value before = parameter ? held() : Value{};
        const WriteResult r = WriteValue(w, value, nowMs, false, spare);
        if (w == Param::Save) {
            if (r == WriteResult::Ok)
                std::memcpy(reply + 1, "save", 4);
        } else if (w == Param::SetPoint) {
            PutLe16(reply + 1, Target);
        } else if (parameter && WriteAck == SimWriteAck::None) {
            return std::nullopt;
        } else if (parameter && WriteAck == SimWriteAck::Zeros) {
            // d1..d4 stay zero.
        } else if (parameter && WriteAck == SimWriteAck::Old) {
            std::memcpy(reply + 1, before.Bytes, 4);
        } else {
            // The value now in force: the new one, or the old one when refused.
            std::memcpy(reply + 1, held().Bytes, 4);
        }
    } else {
        return std::nullopt; // unknown codes go unanswered
    }
    Rs485Frame out{};
    BuildNodeFrame(from, reply, out.data());
    return out;
}

std::optional<CanMessage> SimNode::HandleCan(const CanMessage& frame, int64_t nowMs)
{
    const uint32_t low = frame.Extended ? (frame.Id & 0x00FFFFFF) : (frame.Id & 0x7FF);
    const uint8_t from = Cfg.Node;
    if (low == Cfg.Node && frame.Len == 2 && frame.Data[1] == 0
        && (frame.Data[0] == 0x01 || frame.Data[0] == 0x02)) {
        CanExtended = frame.Extended != 0;
        CanPriorityBits = CanExtended ? (frame.Id & 0x1F000000) : 0;
        if (frame.Data[0] == 0x01)
            StartReports(nowMs);
        else
            StopReports();
        return std::nullopt;
    }
    if (low != 0x600u + Cfg.Node || frame.Len != 8)
        return std::nullopt;
    CanExtended = frame.Extended != 0;
    CanPriorityBits = CanExtended ? (frame.Id & 0x1F000000) : 0;

    CanMessage out;
    out.Extended = frame.Extended ? 1 : 0;
    out.Id = CanPriorityBits | (0x580u + from);
    out.Len = 8;
    std::memcpy(out.Data + 1, frame.Data + 1, 3);
    auto abort = [&](uint32_t code) {
        out.Data[0] = 0x80;
        std::memset(out.Data + 4, 0, 4);
        PutLe32(out.Data + 4, code);
        return out;
    };

    const uint8_t cs = frame.Data[0];
    const uint16_t index = static_cast<uint16_t>(frame.Data[1] | frame.Data[2] << 8);
    const uint8_t sub = frame.Data[3];
    const Param p = ParamForObject(index);
    if (p == Param::None)
        return abort(AbortNoObject);
    if ((p == Param::Save) != (sub == 1))
        return abort(AbortNoSubIndex);

    if (cs == 0x40) {
        if (p == Param::Save)
            return abort(AbortNoObject);
        if (p == Param::Spare && !SpareReadable(index))
            return abort(AbortWriteOnly);
        const Value v = ReadValue(p, true, nowMs, index);
        out.Data[0] = v.Size == 1 ? 0x4F : v.Size == 2 ? 0x4B : 0x43;
        std::memcpy(out.Data + 4, v.Bytes, 4);
        return out;
    }
    // Expedited downloads, with or without a size indication.
    if ((cs & 0xE0) == 0x20 && (cs & 0x02) != 0) {
        switch (WriteValue(p, frame.Data + 4, nowMs, true, index)) {
        case WriteResult::Ok: break;
        case WriteResult::Refused:
            return abort(p == Param::Save ? AbortCannotStore : AbortValueRange);
        case WriteResult::ReadOnly: return abort(AbortReadOnly);
        case WriteResult::WriteOnly: return abort(AbortWriteOnly);
        case WriteResult::CannotStore: return abort(AbortCannotStore);
        }
        out.Data[0] = 0x60;
        if (p == Param::Zero)
            PutLe16(out.Data + 4, Cfg.Zero); // the tool shows bytes 4-5 as the new zero
        return out;
    }
    return abort(AbortBadCommand);
}

void SimNode::StartReports(int64_t nowMs)
{
    ReportsOn = true;
    ReportsFromNs = nowMs * 1000000;
    ReportIndex = 1;
    NextReportNs = nowMs * 1000000 + ReportIntervalNs();
}

bool SimNode::ReportFaults::Parse(const QString& text, ReportFaults* out, QString* why)
{
    ReportFaults f;
    for (const QString& item : text.split(u',', Qt::SkipEmptyParts)) {
        const QString key = item.section(u'=', 0, 0).trimmed();
        const QString value = item.section(u'=', 1).trimmed();
        bool ok = false;
        if (key == QLatin1String("clock")) {
            f.ClockFactor = value.toDouble(&ok);
            ok = ok && f.ClockFactor >= 0.5 && f.ClockFactor <= 2;
        } else {
            const int n = value.toInt(&ok);
            ok = ok && n >= 0;
            if (key == QLatin1String("drop"))
                f.DropEvery = n;
            else if (key == QLatin1String("jitter"))
                f.JitterMs = n;
            else if (key == QLatin1String("silent-after"))
                f.SilentAfterMs = n;
            else {
                *why = QStringLiteral("unknown key '%1' (clock, drop, jitter, silent-after)").arg(key);
                return false;
            }
        }
        if (!ok) {
            *why = QStringLiteral("bad value in '%1' (clock: 0.5 to 2; the others: whole numbers, 0 or more)").arg(item);
            return false;
        }
    }
    *out = f;
    return true;
}

int64_t SimNode::LatenessNs(uint64_t index) const
{
    if (RFaults.JitterMs <= 0)
        return 0;
    // Spread over 0..JitterMs by a fixed hash of the index, so runs repeat exactly.
    const uint64_t h = (index * 0x9E3779B97F4A7C15ull) >> 33;
    return int64_t(h % uint64_t(RFaults.JitterMs + 1)) * 1000000;
}

int SimNode::ReportIntervalMs() const
{
    return IntervalOverrideNs > 0 ? int(std::max<int64_t>(1, IntervalOverrideNs / 1000000))
                                  : Cfg.IntervalMs;
}

int64_t SimNode::ReportIntervalNs() const
{
    const int64_t set = IntervalOverrideNs > 0 ? IntervalOverrideNs : int64_t(Cfg.IntervalMs) * 1000000;
    return RFaults.ClockFactor == 1 ? set : std::llround(double(set) * RFaults.ClockFactor);
}

int64_t SimNode::NextReportMs() const
{
    // Rounded up: the reports of a millisecond leave together when it has passed.
    return ReportsOn && ReportIntervalNs() > 0
               ? (NextReportNs + LatenessNs(ReportIndex) + 999999) / 1000000
               : -1;
}

std::vector<int16_t> SimNode::Tick(int64_t nowMs)
{
    std::vector<int16_t> due;
    const int64_t interval = ReportIntervalNs();
    if (!ReportsOn || interval <= 0) {
        Advance(nowMs);
        return due;
    }
    const int64_t nowNs = nowMs * 1000000;
    if (NextReportNs <= nowNs) {
        const int64_t behind = (nowNs - NextReportNs) / interval + 1;
        const int64_t catchUp = std::max<int64_t>(MaxCatchUp, 100000000 / interval);
        if (behind > catchUp) {
            NextReportNs += (behind - catchUp) * interval;
            ReportIndex += uint64_t(behind - catchUp);
        }
    }
    while (NextReportNs + LatenessNs(ReportIndex) <= nowNs) {
        const int64_t at = NextReportNs + LatenessNs(ReportIndex);
        const bool dropped = RFaults.DropEvery > 0 && ReportIndex % uint64_t(RFaults.DropEvery) == 0;
        const bool silent = RFaults.SilentAfterMs > 0 && at - ReportsFromNs >= int64_t(RFaults.SilentAfterMs) * 1000000;
        if (!dropped && !silent)
            due.push_back(ReportStamps ? StampOf(nowMs) : Position(at / 1000000));
        NextReportNs += interval;
        ++ReportIndex;
    }
    ReportCount += due.size();
    Advance(nowMs);
    return due;
}

SimNode::Rs485Frame SimNode::Rs485Report(int16_t position) const
{
    uint8_t cmd[5] = {0x40, 0, 0, 0, 0};
    PutLe16(cmd + 1, position);
    Rs485Frame out{};
    BuildNodeFrame(Cfg.Node, cmd, out.data());
    return out;
}

CanMessage SimNode::CanReport(int16_t position) const
{
    CanMessage m;
    m.Extended = CanExtended ? 1 : 0;
    m.Id = CanPriorityBits | (0x180u + Cfg.Node);
    m.Len = 4;
    PutLe16(m.Data, position);
    return m;
}
