#pragma once
#include "link/CanDevice.h"
#include "link/RecordClock.h"
#include "node/NodeCatalogue.h"
#include "node/NodeMessages.h"

#include <QLocale>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

struct CommSettings;
class TSerialMod;
class TCanLink;

// A manual command parsed for the active link.
struct ManualCommand {
    enum Form { Rs485, CanNode, CanRaw };
    Form Kind = Rs485;
    QString Text;       // RS485: the ten characters handed to the frame
    uint32_t Id = 0;    // CanRaw: the typed identifier
    uint8_t Data[8] = {};
    int Len = 0;        // bytes converted (RS485: of the five command bytes)
};

// The node operations of the main window over the active link (IsCAN picks the encoding,
// IsCard the transport underneath). Runs on the GUI thread; every call blocks for at most
// one exchange. After each operation LastStatus() tells why it did not complete.
class TNodeOps {
public:
    TNodeOps(const CommSettings& settings, TSerialMod& serial, TCanLink& can,
             const QLocale& locale = QLocale());

    // The CAN priority byte from the priority box: "$" + text read as hex, 0 when invalid,
    // low 8 bits ("1F" -> 0x1F, "123" -> 0x23, "" -> 0).
    static uint8_t GetPriority(const QString& text);

    // Value texts of the write tags, as the controls hold them. Throw ConvertError.
    static int32_t NodeValueFromText(const QString& text) ; // hex, "$" prefixed
    static int32_t IntervalValueFromText(const QString& text); // decimal

    // Reads one parameter; the decoded reply, or nullopt (LastStatus says why).
    std::optional<ParamReading> ReadParam(int tag, uint8_t priority);
    // Writes one parameter; true when the node took it. Tags without a value rule send
    // nothing; WriteBaud with value -1 (no bit rate chosen) sends nothing.
    // value: the BaudSel index, the node address, the interval, or the range end in tenths.
    // On RS485 a reply that repeats the value confirms the write; any other reply is checked
    // by reading the row back: LastStatus WriteRefused when the node holds another value,
    // NotConfirmed when that cannot be told (the bit rate, or no answer to the read).
    bool WriteParam(int tag, int32_t value, uint8_t priority);
    // Zero calibration: the new zero point as shown, or nullopt.
    std::optional<QString> CalibrateZero(uint8_t priority);
    // True when the node acknowledged.
    bool SaveConfig(uint8_t priority);
    // True when the set-point was sent and acknowledged.
    bool SendPwm(int16_t value, uint8_t priority);
    // True when the command was sent; no reply is awaited.
    bool StartReports(uint8_t priority);
    bool StopReports(uint8_t priority);

    // One report poll: when the active link has a pending arrival and no exchange runs,
    // consumes it, reads one report and returns true. *position receives the position
    // text when the report passed its checks, *arrived when it came.
    bool ProcessReport(QString* position = nullptr, ArrivalTime* arrived = nullptr);
    // Reads one report from the active link; the position text when it passed the checks.
    // *arrived (when given) is set when a frame was read: when it came.
    std::optional<QString> PollReport(ArrivalTime* arrived = nullptr);

    // True when unreadable bytes (noise, a wrong bit rate) came on the serial line since the
    // last call.
    bool UnreadableInputSeen();
    // Frames the CAN link lost because its receive buffer was full, since the last call.
    uint64_t TakeLostFrames();

    // Parses a manual command. On CAN a text with a space names an identifier in hex before
    // it; throws ConvertError("'$ID' is not a valid integer value") when that is not hex.
    static ManualCommand ParseManual(const QString& text, bool isCan);
    // Parses and sends on the active link; true when the frame went out. Throws like
    // ParseManual (nothing is sent then).
    bool SendManualCommand(const QString& text, uint8_t priority);
    // Waits for the reply to the last manual command: on RS485 a node frame from NodeAddr;
    // on CAN a frame of any length from 0x580 + NodeAddr (node form), or for the raw form from
    // the node whose request identifier 0x600 + n was typed, else from any node; one that
    // repeats the typed object and sub-index wins over another. False also for a refusal
    // (LastStatus Refused), which ManualReply still holds.
    bool ReadManualReply();
    // The reply ReadManualReply took on CAN.
    const CanMessage& ManualReply() const { return LastManualReply; }

    // One catalogue row by tag, undecoded: the reply's value bytes, or nullopt (LastStatus
    // says why). A CAN abort reply is an answer here; LastReplyRefused() tells it apart.
    std::optional<ParamValue> ReadRow(int tag, uint8_t priority);
    // A write, checked as WriteParam checks it; the reply's value bytes when the node took it.
    std::optional<ParamValue> WriteRow(int tag, uint16_t value, uint8_t priority);
    // The last CAN reply was an abort (byte 0 = 0x80); its code is in the value bytes.
    bool LastReplyRefused() const;
    // The abort code of the last CAN refusal.
    std::optional<uint32_t> LastAbortCode() const { return AbortCode; }

    // The reply wait of every later exchange; a scan asks for less than the settings' wait.
    // 0: the settings' ReplyTimeoutMs(), read at each exchange.
    void SetReplyTimeout(int ms) { ReplyTimeout = ms; }
    int ReplyTimeoutMs() const;

    // Empty while requests go out; once the active link's port or device failed, or the last
    // request could not be sent, why. Work over many rows stops there.
    QString LinkFailureText() const;

    NodeStatus LastStatus() const { return Status; }
    QString LastStatusText() const;

private:
    // A parameter write whose outcome an RS485 reply does not tell by itself.
    struct WriteCheck {
        int Tag = -1;
        uint16_t Value = 0;
    };
    // check: the request writes that value, which the node must then hold.
    bool Exchange(const SerialCommand& cmd, const CanRequest& req, uint8_t priority,
                  ParamValue* value, const WriteCheck* check = nullptr);
    // RS485: decides a write from its reply (nullptr: none came) and, where needed, a read of
    // the row; sets the status, true when the node holds the value.
    bool ConfirmWrite(const WriteCheck& check, const uint8_t* frame, uint8_t priority);
    // The row's value read after a write, where a read can tell: nullopt for the bit rate,
    // a row without a read, or no answer. The node address is asked at the new address first.
    std::optional<uint16_t> ReadBack(const WriteCheck& check, uint8_t priority);
    // A read of one row from another node address, with this object's reply wait.
    std::optional<ParamValue> ReadAt(uint8_t node, int readTag, uint8_t priority);
    // A new status without a reason or an abort code.
    void SetStatus(NodeStatus status);
    // NoReply after a wait of waitedMs.
    void SetNoReply(int waitedMs);
    // SendFailed with the CAN link's reason; false.
    bool CanSendFailed();
    // Ok for a CAN reply, Refused with its abort code for a refusal; true when Ok.
    bool TakeCanReply(const uint8_t reply[8]);
    bool SendCanReportSwitch(const std::array<uint8_t, 2>& data, uint8_t priority);
    std::optional<ParamValue> RowExchange(const std::optional<SerialCommand>& cmd,
                                          const std::optional<CanRequest>& req, uint8_t priority,
                                          const WriteCheck* check = nullptr);
    bool ReportPending() const;
    // Bytes or frames are waiting on the active link's input.
    bool ReportQueued() const;
    bool CardCan() const;

    const CommSettings& Settings;
    TSerialMod& Serial;
    TCanLink& Can;
    QLocale Locale;
    NodeStatus Status = NodeStatus::Ok;
    QString StatusReason;            // the link's words for a CAN send that failed
    std::optional<uint32_t> AbortCode; // with Refused on CAN
    int ReplyTimeout = 0;
    StatusDetail Detail;
    ManualCommand LastManual;
    CanMessage LastManualReply;
    uint64_t SeenUnreadable = 0;
};
