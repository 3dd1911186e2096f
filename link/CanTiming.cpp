#include "link/CanDevice.h"

// SJA1000 bus-timing bytes at 16 MHz, in the order of the settings' CAN bit-rate list.
const CanTiming CanTimingTable[CanTimingCount] = {
    {0x18, 0x1C}, {0x09, 0x1C}, {0x04, 0x1C}, {0x03, 0x1C}, {0x01, 0x1C},
    {0x00, 0x1C}, {0x00, 0x16}, {0x00, 0x14}, {0x9F, 0xFF}, {0x87, 0xFF},
    {0x83, 0xFF}, {0x81, 0xFA}, {0x80, 0xFA}, {0x80, 0xB6},
};

namespace {
// The bit rate each timing pair gives; kept here so the device layer needs no settings table.
constexpr int32_t TimingBauds[CanTimingCount] = {
    20000, 50000, 100000, 125000, 250000, 500000, 800000,
    1000000, 10000, 40000, 80000, 200000, 400000, 666000,
};
}

int32_t CanTimingToBaud(uint8_t btr0, uint8_t btr1)
{
    for (int i = 0; i < CanTimingCount; ++i)
        if (CanTimingTable[i].Btr0 == btr0 && CanTimingTable[i].Btr1 == btr1)
            return TimingBauds[i];
    return -1;
}
