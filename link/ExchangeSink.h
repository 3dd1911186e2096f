#pragma once
#include <cstdint>

// Where the links report every frame sent or accepted (the exchange view and the record,
// or the CLI's -v output). A link with no sink logs nothing.
class ExchangeSink {
public:
    virtual ~ExchangeSink() = default;
    virtual void ShowExchange(bool sent, bool hasId, int32_t id, bool extended, int len,
                              const uint8_t* data) = 0;

    void LogSent(bool hasId, const uint8_t* data, int len, int32_t id, bool extended)
    {
        ShowExchange(true, hasId, id, extended, len, data);
    }
    void LogReceived(bool hasId, const uint8_t* data, int len, int32_t id, bool extended)
    {
        ShowExchange(false, hasId, id, extended, len, data);
    }
};
