#pragma once
#include <QString>
#include <cstdint>

// The hex texts of the exchange view and the record: two upper-case digits per byte, no
// separators; identifiers padded to a minimum width but never cut.
class ExchangeText {
public:
    static QString Hex(const uint8_t* data, int len);
    // 8 digits when extended, 4 when not; a frame without an identifier carries the node
    // address, shown with 2 digits.
    static QString Id(bool hasId, int32_t id, bool extended);
    // The command/response line: "ID-DATA" for frames with an identifier, bare data otherwise.
    static QString Line(bool hasId, int32_t id, bool extended, int len, const uint8_t* data);

    // The same digits written into room the caller has made, for files written line by line:
    // at most max(8, width) for an identifier, 2 * len for data. Each returns the end.
    static char* PutId(char* out, uint32_t id, int width);
    static char* PutHex(char* out, const uint8_t* data, qsizetype len);
};
