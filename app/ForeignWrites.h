#pragma once
#include <QSet>
#include <cstdint>
#include <optional>

// What frames sent by others than the main window's own fields (the parameter table, a test
// plan, a hand-typed command) wrote to the node: those fields no longer show what the node holds.
class ForeignWrites {
public:
    struct Write {
        int WriteTag = -1;     // a row of the write catalogue, or -1
        bool SetPoint = false; // a PWM set-point
    };
    // The write a sent frame carries to node: an RS485 frame by its command code, a CAN request
    // to 0x600 + node by its object and sub-index. nullopt for anything else (reads, reports,
    // another node's frames).
    static std::optional<Write> Of(bool hasId, int32_t id, int len, const uint8_t* data, uint8_t node);

    // From now on the frames sent to node are looked at.
    void Watch(uint8_t node);
    // A frame went out; costs nothing while nobody watches.
    void Sent(bool hasId, int32_t id, int len, const uint8_t* data)
    {
        if (Watching)
            Note(hasId, id, len, data);
    }
    // What was written since Watch, and the watch ends.
    struct Seen {
        QSet<int> WriteTags;
        bool SetPoint = false;
    };
    Seen Stop();
    bool IsWatching() const { return Watching; }

private:
    void Note(bool hasId, int32_t id, int len, const uint8_t* data);
    bool Watching = false;
    uint8_t Node = 0;
    Seen Written;
};
