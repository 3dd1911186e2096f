#pragma once
#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <vector>

// What a frame of the record means, for the live trace: its kind (request, reply, report) and,
// for a reply, the request it answers, matched as the links match them (RS485: d0 = code |
// 0x40 from the addressed node; CAN: from 0x580 + node with the request's object and
// sub-index, or an abort); then the text, in the loaded language, from the node's catalogue:
// the command and its value with its unit, the position of a report, the refusal with the
// abort code's meaning.
//
// Take is cheap (no text) and is fed every frame in record order; Text is made only for the
// rows on the screen. Not thread-safe: one thread.
class FrameDecoder {
    Q_DECLARE_TR_FUNCTIONS(FrameDecoder)
public:
    enum class Kind : uint8_t { Request, Reply, Report, Note };
    struct Meaning {
        Kind Of = Kind::Reply;
        // Reply: the running number of the request it answers; 0 when none is known.
        int64_t Request = 0;
    };
    // Frames one link makes: a CAN frame has an identifier, an RS485 frame carries the node
    // address in id.
    struct Frame {
        bool Sent = false;
        bool HasId = false;
        int32_t Id = 0;
        bool Extended = false;
        const uint8_t* Data = nullptr;
        int Len = 0;
    };

    // The frame's kind; a reply is matched to an open request, which it closes.
    Meaning Take(int64_t number, const Frame& frame);
    // Forgets the open requests (the record was cleared).
    void Reset() { Open.clear(); }

    static QString Text(const Frame& frame, const Meaning& meaning, const QLocale& locale = QLocale());

    // Requests kept open for a reply at most: a busy scan has one for every node.
    static constexpr size_t MaxOpen = 256;

private:
    struct Pending {
        int64_t Number;
        bool Can;
        uint8_t Node;
        uint8_t Bytes[8];
    };
    std::vector<Pending> Open; // oldest first
};
