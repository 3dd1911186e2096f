#pragma once

// What the node answers to an RS485 parameter write (the protocol does not say): the value
// now in force, zeros, the value held before the write, or nothing (the write still takes).
enum class SimWriteAck { Value, Zeros, Old, None };

// Misbehaviour a test can ask of the simulated node. Everything the node sends (replies and
// reports) is affected, except that the delay applies to replies only.
struct SimFaults {
    bool Silent = false;      // sends nothing at all
    int SplitBytes = 0;       // > 0: byte streams leave in pieces of this many bytes
    int SplitGapMs = 5;       // between two pieces
    bool Noise = false;       // stray bytes in front of every frame on a byte stream
    bool BadChecksum = false; // every frame leaves with a wrong checksum
    int OtherNode = -1;       // >= 0: frames carry this node address instead of the node's
    int DelayMs = 0;          // replies leave this late
    int IntervalMs = 0;       // > 0: reports every this many ms, whatever the configuration
    int ReportRate = 0;       // > 0: this many reports a second, whatever the configuration
    bool FalseStarts = false; // a false frame start (a card header on the card) before every frame
    bool ReportBeforeReply = false; // a position report leaves just before every reply
    bool StaleReply = false;  // a late answer to another request leaves just before every reply
    bool RefuseWrites = false; // parameter writes do not take: the old value stays and is answered
    SimWriteAck WriteAck = SimWriteAck::Value; // RS485 parameter writes are answered so
};
