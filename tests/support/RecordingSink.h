#pragma once
#include "link/ExchangeSink.h"

#include <QByteArray>
#include <vector>

// Keeps every frame a link logs, for assertions.
class RecordingSink : public ExchangeSink {
public:
    struct Entry {
        bool Sent;
        bool HasId;
        int32_t Id;
        bool Extended;
        QByteArray Data;
        ArrivalTime At;
    };
    void ShowExchange(bool sent, bool hasId, int32_t id, bool extended, int len,
                      const uint8_t* data, ArrivalTime at) override;
    std::vector<Entry> Entries;
};
