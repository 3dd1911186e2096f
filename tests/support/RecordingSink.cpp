#include "tests/support/RecordingSink.h"

void RecordingSink::ShowExchange(bool sent, bool hasId, int32_t id, bool extended, int len,
                                 const uint8_t* data, ArrivalTime at)
{
    Entries.push_back({sent, hasId, id, extended,
                       QByteArray(reinterpret_cast<const char*>(data), len), at});
}
