#pragma once
#include "node/NodeMessages.h"

#include <QString>
#include <cstdint>
#include <optional>

// Whom an exchange addresses: the node, and the CAN priority byte (unused on RS485).
struct NodeTarget {
    uint8_t Node = 0;
    uint8_t Priority = 0;
};

// What one exchange came to; returned by every node operation.
struct NodeOutcome {
    NodeStatus Status = NodeStatus::Ok;
    StatusDetail Detail;
    std::optional<uint32_t> AbortCode; // a CAN refusal's code
    QString Reason;  // the link's own words for a CAN send that failed
    uint8_t Node = 0; // the node asked
    bool OnCan = false;

    bool Ok() const { return Status == NodeStatus::Ok; }
    // The node answered with a CAN abort.
    bool Aborted() const { return OnCan && Status == NodeStatus::Refused && AbortCode.has_value(); }
    // For the status bar: the refusal with its code on CAN, else the status with the reason.
    QString Text() const;
};

// An outcome with the value it brought (set only when the exchange completed).
template <class T>
struct NodeResult : NodeOutcome {
    std::optional<T> Value;
};
