#include "tests/support/FrameBytes.h"

#include "link/NodeFrame.h"
#include "link/Vpcomm.h"

QByteArray Bytes(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

const uint8_t* U8(const QByteArray& b)
{
    return reinterpret_cast<const uint8_t*>(b.constData());
}

QByteArray Frame(uint8_t node, const char* cmdHex)
{
    uint8_t out[NodeFrameSize];
    BuildNodeFrame(node, U8(Bytes(cmdHex)), out);
    return QByteArray(reinterpret_cast<const char*>(out), NodeFrameSize);
}

QByteArray Wrap(uint8_t channel, const QByteArray& payload)
{
    uint8_t out[64];
    const int n = WrapCardFrame(channel, U8(payload), static_cast<int>(payload.size()), out);
    return QByteArray(reinterpret_cast<const char*>(out), n);
}
