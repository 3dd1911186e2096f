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

// Every text the node operations hand to the windows, in one place; Chinese unless a
// translation is loaded.
class NodeMessages {
    Q_DECLARE_TR_FUNCTIONS(NodeMessages)
public:
    // replyWaitMs: how long a NoReply waited for the answer.
    static QString StatusText(NodeStatus status, uint8_t node, int replyWaitMs = 200);
    // A status text with the reason the link gave, e.g. a device's own words.
    static QString WithReason(const QString& text, const QString& reason);
    // The node's refusal with its abort code and what the code means.
    static QString RefusalText(uint32_t abortCode);
    static QString CycleValueOutOfRange(const QString& field);
    static QString CycleIntervalOutOfRange();
    static QString UnreadableInput();
};
