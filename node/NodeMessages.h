#pragma once
#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <cstdint>

// Why a node operation did not complete, for the status bar.
enum class NodeStatus {
    Ok,
    SendFailed,     // the request could not be sent
    NoReply,        // nothing valid came from the node before the time-out
    NoBaudSelected, // WriteBaud without a bit rate chosen: nothing sent
    NoValueRule,    // a write tag without a value: nothing sent
    BadTag,         // a tag outside the catalogue: nothing sent
    Refused,        // the node answered with a refusal (CAN: an abort code)
    WriteRefused,   // the node holds another value than the one written: the write did not take
    NotConfirmed,   // a write went out, but whether the node took it cannot be told
    AddressInUse,   // WriteNode to an address another node answers at: nothing sent
};

// What a status text says beyond the status itself.
struct StatusDetail {
    int ReplyWaitMs = 200; // NoReply: how long the answer was awaited
    // NoReply: unreadable bytes came meanwhile, so a wrong bit rate or noise rather than
    // silence (the front ends say it their own way).
    bool Unreadable = false;
    QString Written = {};  // WriteRefused, NotConfirmed: the value sent, in the row's units
    QString Held = {};     // WriteRefused: the value the node holds, in the row's units
};

// Every text the node operations hand to the windows, in one place; Chinese unless a
// translation is loaded.
class NodeMessages {
    Q_DECLARE_TR_FUNCTIONS(NodeMessages)
public:
    static QString StatusText(NodeStatus status, uint8_t node, const StatusDetail& detail = {});
    // A status text with the reason the link gave, e.g. a device's own words.
    static QString WithReason(const QString& text, const QString& reason);
    // The node's refusal with its abort code and what the code means.
    static QString RefusalText(uint32_t abortCode);
    static QString CycleValueOutOfRange(const QString& field);
    static QString CycleIntervalOutOfRange();
    static QString UnreadableInput();
    // The CAN receive buffer overflowed: count frames were lost since reports were started.
    static QString FramesLost(uint64_t count);
    // A write tag's value as the row shows it: the bit-rate list entry, the node address in
    // hex, the interval in ms, a range end in percent; hex for rows without a known meaning.
    static QString WrittenValue(int writeTag, uint16_t value, bool isCan,
                                const QLocale& locale = QLocale());
    // The port or device of the link failed; reason: its own words.
    static QString LinkLost(const QString& reason);
};
