#pragma once
#include <QCoreApplication>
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
    WriteRefused,   // the node answered a write with another value: the write did not take
};

// What a status text says beyond the status itself.
struct StatusDetail {
    int ReplyWaitMs = 200; // NoReply: how long the answer was awaited
    uint16_t Written = 0;  // WriteRefused: the value sent
    uint16_t Held = 0;     // WriteRefused: the value the node answered with, still in force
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
    // The port or device of the link failed; reason: its own words.
    static QString LinkLost(const QString& reason);
};
