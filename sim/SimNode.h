#pragma once
#include "link/CanDevice.h"
#include "link/NodeFrame.h"
#include "node/ParamDef.h"
#include "sim/SimFaults.h"
#include "sim/SimMotion.h"

#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

// The simulated positioner: configuration, measurements, motion, and its answers in both
// encodings (RS485 node frames and CAN expedited SDO). No I/O and no clock of its own: every
// call takes the time in ms, so runs repeat exactly. Not thread-safe; transports serialise.
//
// Addressing: the node answers only frames carrying its own address (a request to address 0
// is not a broadcast and gets no answer). A new node address is answered from the OLD address,
// then takes effect at once.
class SimNode {
public:
    using Rs485Frame = std::array<uint8_t, NodeFrameSize>;

    // The value bytes a row of the parameter table starts with, little-endian.
    static constexpr uint32_t DefaultOf(int readTag) { return ParamOfReadTag(readTag)->SimDefault; }

    // What "save" stores and the configuration file holds.
    struct Config {
        uint8_t Node = uint8_t(DefaultOf(ReadNode));
        uint8_t BaudCode = uint8_t(DefaultOf(ReadBaud));
        uint16_t IntervalMs = uint16_t(DefaultOf(ReadInterv));
        int16_t RangeLow = int16_t(DefaultOf(ReadRangeL)); // tenths of a percent
        int16_t RangeHigh = int16_t(DefaultOf(ReadRangeH));
        int16_t Zero = int16_t(DefaultOf(ReadZero));
        // The rows without behaviour of their own, by object index: they keep what is written
        // and answer their default until then.
        std::map<uint16_t, uint32_t> Spare;
    };

    // SDO abort codes the node sends.
    static constexpr uint32_t AbortBadCommand = 0x05040001;
    static constexpr uint32_t AbortWriteOnly = 0x06010001;
    static constexpr uint32_t AbortReadOnly = 0x06010002;
    static constexpr uint32_t AbortNoObject = 0x06020000;
    static constexpr uint32_t AbortNoSubIndex = 0x06090011;
    static constexpr uint32_t AbortValueRange = 0x06090030;
    static constexpr uint32_t AbortCannotStore = 0x08000020;

    SimNode() = default;

    // A steady clock in ms for the transports (tests pass their own times instead).
    static int64_t NowMs();
    // Held by every transport around its calls, so links in several threads may share a node.
    std::mutex Lock;

    const Config& Configuration() const { return Cfg; }
    void SetConfiguration(const Config& cfg);
    uint8_t Node() const { return Cfg.Node; }
    void SetNode(uint8_t node) { Cfg.Node = node; }

    // Measurements, as the node reports them (at rest: motion adds to both, see SimMotion).
    std::array<char, 4> Version{char(DefaultOf(ReadSVer)), char(DefaultOf(ReadSVer) >> 8),
                                char(DefaultOf(ReadSVer) >> 16), char(DefaultOf(ReadSVer) >> 24)};
    uint16_t Current = uint16_t(DefaultOf(ReadMeasu));         // hundredths
    int8_t Temperature = int8_t(DefaultOf(ReadMeasu) >> 16);   // degrees

    // Motion: tenths of a percent per ms toward the set-point; 0 moves at once.
    void SetRate(double tenthsPerMs) { Motion.SetRate(tenthsPerMs); }
    // Motion as a second-order system instead (SimMotion::Model::Unit() for a good unit).
    void SetModel(const SimMotion::Model& m) { Motion.SetModel(m); }
    const SimMotion::Model& MotionModel() const { return Motion.ModelInUse(); }
    // Makes this a faulty unit: its model (given, or a good unit's) with the fault, a wrong
    // software version (V2.0) or a working current of 1.85 A at rest.
    void SetUnitFault(SimMotion::Fault fault);
    void SetSetPoint(int16_t value, int64_t nowMs);
    int16_t SetPoint() const { return Target; }
    int16_t Position(int64_t nowMs);
    void SetPosition(int16_t value, int64_t nowMs);

    // Where "save" writes and start-up reads; without a file, save keeps a copy in memory.
    void SetConfigFile(const QString& path) { ConfigFile = path; }
    QString ConfigFileName() const { return ConfigFile; }
    // False (reason in *why) when the file exists but cannot be read; a missing file is fine.
    bool LoadConfig(QString* why = nullptr);
    bool SaveConfig(QString* why = nullptr);
    const Config& SavedConfig() const { return Saved; }

    // One received RS485 frame (10 bytes, checked here); the reply frame, or none.
    std::optional<Rs485Frame> HandleRs485(const uint8_t frame[NodeFrameSize], int64_t nowMs);
    // One received CAN frame; the reply frame, or none.
    std::optional<CanMessage> HandleCan(const CanMessage& frame, int64_t nowMs);

    // Reports: on between start and stop, one every interval ms (an interval of 0 sends none).
    bool Reporting() const { return ReportsOn; }
    void StartReports(int64_t nowMs);
    void StopReports() { ReportsOn = false; }
    // A fault option: report every ms instead of the configured interval (0: configured).
    void SetIntervalOverride(int ms) { IntervalOverrideNs = ms < 0 ? 0 : int64_t(ms) * 1000000; }
    // A fault option: this many reports a second, faster than one a ms if need be (0: as set).
    void SetReportRate(int perSecond) { IntervalOverrideNs = perSecond > 0 ? 1000000000 / perSecond : 0; }
    int ReportIntervalMs() const;
    // Faults of a unit's report clock: off by a factor, reports left out, sent late, or none
    // after a while. The reports that are sent keep their places on the clock.
    struct ReportFaults {
        double ClockFactor = 1; // the period is the interval times this
        int DropEvery = 0;      // > 0: every this-many-th report (from the first) is not sent
        int JitterMs = 0;       // each report leaves up to this late (less than the interval)
        int SilentAfterMs = 0;  // > 0: none from this long after reports were switched on

        // "clock=1.01,drop=7,jitter=4,silent-after=800" (any keys, in any order); false with
        // the reason in *why.
        static bool Parse(const QString& text, ReportFaults* out, QString* why);
    };
    void SetReportFaults(const ReportFaults& f) { RFaults = f; }
    // A fault option: writes of the bit rate, address, interval and range ends are refused.
    void SetRefuseWrites(bool on) { RefuseWrites = on; }
    // A fault option: what an RS485 write of a parameter is answered with (the zero
    // calibration still answers the new zero point).
    void SetWriteAck(SimWriteAck ack) { WriteAck = ack; }
    // Positions of the reports due up to nowMs, oldest first. A long gap yields at most
    // MaxCatchUp reports (or 100 ms of them when faster): the node does not queue reports
    // while nobody asks for the time.
    std::vector<int16_t> Tick(int64_t nowMs);
    static constexpr int MaxCatchUp = 100;
    // When the next report is due, or -1 when none is.
    int64_t NextReportMs() const;
    // Reports handed out by Tick since the node was made.
    uint64_t ReportsSent() const { return ReportCount; }
    // For latency measurements: each report carries the time it leaves (NowMs() modulo 2000,
    // less 1000) in place of the position, so a reader can tell how late it shows it.
    void SetReportStamps(bool on) { ReportStamps = on; }
    static int16_t StampOf(int64_t nowMs) { return static_cast<int16_t>(nowMs % 2000 - 1000); }

    Rs485Frame Rs485Report(int16_t position) const;
    CanMessage CanReport(int16_t position) const;

private:
    enum class Param { Baud, Node, Interval, Position, Measure, Version, RangeLow, RangeHigh,
                       Zero, SetPoint, Save, Spare, None };
    enum class WriteResult { Ok, Refused, ReadOnly, WriteOnly, CannotStore };
    struct Value {
        uint8_t Bytes[4] = {};
        int Size = 4;
    };

    // The behaviour a row of the parameter table has here; Spare for the rows without one.
    static Param ParamOf(const ParamDef& d);
    static Param ReadParamForCode(uint8_t code);
    static Param WriteParamForCode(uint8_t code);
    static Param ParamForObject(uint16_t index);
    // The object of a spare row for a serial code, 0 for none.
    static uint16_t SpareObjectForCode(uint8_t code, bool write);
    static bool SpareReadable(uint16_t object);
    static bool SpareWritable(uint16_t object);
    // The value bytes a read of the row answers on the link, as many as the table says.
    // d: nullptr for the set-point, which is no row of the table.
    static Value ValueOfRow(const ParamDef* d, uint32_t le, bool can);
    // The row a behaviour answers for; object: the row's object, needed only for spare rows.
    static const ParamDef* RowOf(Param p, uint16_t object);
    // object: the row's object index, needed only for the spare rows.
    Value ReadValue(Param p, bool can, int64_t nowMs, uint16_t object = 0);
    WriteResult WriteValue(Param p, const uint8_t v[4], int64_t nowMs, bool can,
                           uint16_t object = 0);
    void Advance(int64_t nowMs);
    void ClampToRange();

    Config Cfg;
    Config Saved;
    QString ConfigFile;
    SimMotion Motion;
    int16_t Target = 0;
    bool ReportsOn = false;
    int64_t ReportIntervalNs() const;
    int64_t NextReportNs = 0;  // on the report clock, before any lateness
    int64_t ReportsFromNs = 0; // when reports were switched on
    uint64_t ReportIndex = 0;  // of the next report since then, from 1
    ReportFaults RFaults;
    int64_t LatenessNs(uint64_t index) const;
    int64_t IntervalOverrideNs = 0;
    bool RefuseWrites = false;
    SimWriteAck WriteAck = SimWriteAck::Value;
    uint64_t ReportCount = 0;
    bool ReportStamps = false;
    // Identifier format of the last CAN request, so replies and reports use the same.
    bool CanExtended = false;
    uint32_t CanPriorityBits = 0;
};
