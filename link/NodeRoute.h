#pragma once
#include "link/CanDevice.h"
#include "link/LinkResult.h"
#include "link/RecordClock.h"

#include <QString>
#include <cstdint>
#include <optional>

// The way to the node below the node operations: one of the links (RS485 on a byte port, CAN
// on a CAN device, either through the adapter card). The node operations pick the request
// encoding by Kind() and ask the route everything else. GUI thread only, like the links.
class NodeRoute {
public:
    // How requests and replies are encoded on this route.
    enum class Encoding {
        NodeFrame, // the 10-byte RS485 frame; a request is its five command bytes
        CanSdo,    // SDO-style CAN frames to 0x600 + node; a request is up to 8 data bytes
    };

    virtual ~NodeRoute() = default;

    virtual Encoding Kind() const = 0;
    bool IsCan() const { return Kind() == Encoding::CanSdo; }

    // Every exchange returns what it came to (LinkResult): done, timed out, not sent or the
    // link lost, with the port's or device's words.

    // Sends a request to node: NodeFrame the five command bytes (len 5), CanSdo the data to
    // 0x600 + node at priority.
    virtual LinkResult SendRequest(uint8_t node, uint8_t priority, const uint8_t* data, int len) = 0;
    // A frame that needs no reply: NodeFrame as SendRequest, CanSdo to the node's own
    // identifier (the report switch).
    virtual LinkResult SendToNodeId(uint8_t node, uint8_t priority, const uint8_t* data, int len) = 0;
    // Waits for the reply to request (NodeFrame: matched by its code in request[0]).
    // reply: NodeFrameSize bytes for NodeFrame, 8 for CanSdo.
    virtual LinkResult WaitReply(uint8_t node, const uint8_t* request, uint8_t* reply,
                                 int timeoutMs) = 0;

    // Hand-typed commands. NodeFrame: the ten hex characters as the frame's command.
    virtual LinkResult SendHexCommand(uint8_t node, const QString& text) = 0;
    // CanSdo: a raw frame with the typed identifier.
    virtual LinkResult SendRawFrame(uint32_t id, const uint8_t* data, int len) = 0;
    // CanSdo: the reply to a hand-typed frame (node 0: from any node).
    virtual LinkResult WaitManualReply(uint8_t node, const uint8_t* request, int len,
                                       CanMessage& msg) = 0;

    // Reads one report: the node it came from and its bytes (NodeFrame: the whole frame,
    // NodeFrameSize bytes; CanSdo: 4 value bytes). *at (when given): when it came.
    virtual LinkResult ReadReport(uint8_t* node, uint8_t* out, ArrivalTime* at) = 0;
    // Something arrived while no exchange ran.
    virtual bool ReportPending() const = 0;
    virtual void SetReportPending(bool pending) = 0;
    // Bytes or frames wait on the input (or reports an exchange set aside).
    virtual bool ReportQueued() = 0;

    // Why the port or device failed, in its own words, once it has; nullopt while it works.
    virtual std::optional<QString> Loss() const = 0;
    bool IsLost() const { return Loss().has_value(); }
    // Unreadable bytes seen on a byte stream so far; nullopt for a route without one.
    virtual std::optional<uint64_t> UnreadableBytes() const = 0;
    // Frames lost because a receive buffer was full, since the last call.
    virtual uint64_t TakeLostFrames() = 0;
};
