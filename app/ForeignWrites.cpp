#include "app/ForeignWrites.h"

#include "node/NodeCatalogue.h"
#include "node/ParamDef.h"

#include <utility>

namespace {
constexpr int SerialFrameLen = 10;
constexpr int SerialAddrByte = 2;
constexpr int SerialCodeByte = 3;
constexpr int CanLen = 8;
constexpr int32_t CanRequestBase = 0x600;
constexpr int32_t CanIdMask = 0x7FF; // the priority of an extended request sits above
// Command specifier of an SDO download (a write), whatever size bits it carries.
constexpr uint8_t CanDownloadMask = 0xE0;
constexpr uint8_t CanDownload = 0x20;
}

std::optional<ForeignWrites::Write> ForeignWrites::Of(bool hasId, int32_t id, int len, const uint8_t* data,
                                                      uint8_t node)
{
    if (!data)
        return std::nullopt;
    if (!hasId) {
        if (len != SerialFrameLen || data[0] != 0xFE || data[1] != 0xCA || data[SerialAddrByte] != node)
            return std::nullopt;
        const uint8_t code = data[SerialCodeByte];
        if (code == NodeCatalogue::SetPwmCommand(0)[0])
            return Write{.SetPoint = true};
        for (const ParamDef& d : ParamDefs)
            if (d.WriteTag >= 0 && d.WriteCode == code)
                return Write{.WriteTag = d.WriteTag};
        return std::nullopt;
    }
    if (len != CanLen || (id & CanIdMask) != CanRequestBase + node || (data[0] & CanDownloadMask) != CanDownload)
        return std::nullopt;
    const uint16_t object = uint16_t(data[1] | data[2] << 8);
    const uint8_t sub = data[3];
    const CanRequest pwm = NodeCatalogue::SetPwmRequest(0);
    if (object == uint16_t(pwm[1] | pwm[2] << 8) && sub == pwm[3])
        return Write{.SetPoint = true};
    for (const ParamDef& d : ParamDefs)
        if (d.WriteTag >= 0 && d.Object == object && d.SubIndex == sub)
            return Write{.WriteTag = d.WriteTag};
    return std::nullopt;
}

void ForeignWrites::Watch(uint8_t node)
{
    Watching = true;
    Node = node;
}

ForeignWrites::Seen ForeignWrites::Stop()
{
    Watching = false;
    return std::exchange(Written, {});
}

void ForeignWrites::Note(bool hasId, int32_t id, int len, const uint8_t* data)
{
    const std::optional<Write> w = Of(hasId, id, len, data, Node);
    if (!w)
        return;
    if (w->SetPoint)
        Written.SetPoint = true;
    else
        Written.WriteTags.insert(w->WriteTag);
}
