#include "settings/BaudTables.h"

const int32_t SerialBauds[SerialBaudCount] = {9600, 19200, 38400, 57600, 115200, 256000, 512000, 921600};
// Not ascending: the positions are the CAN timing table's indexes.
const int32_t CanBauds[CanBaudCount] = {20000,  50000,  100000, 125000, 250000, 500000, 800000,
                                        1000000, 10000, 40000,  80000,  200000, 400000, 666000};

QStringList SerialBaudItems()
{
    return {"9600", "19.2k", "38.4k", "57.6k", "115.2k", "256k", "512k", "921.6k"};
}

QStringList CanBaudItems()
{
    return {"20k", "50k", "100k", "125k", "250k", "500k", "800k",
            "1M",  "10k", "40k",  "80k",  "200k", "400k", "666k"};
}

int BaudToIndex(int32_t baud)
{
    for (int i = 0; i < SerialBaudCount; ++i)
        if (SerialBauds[i] == baud)
            return i;
    for (int i = 0; i < CanBaudCount; ++i)
        if (CanBauds[i] == baud)
            return i;
    return -1;
}

int32_t CanIndexToBaud(int index)
{
    return index >= 0 && index < CanBaudCount ? CanBauds[index] : 250000;
}

int32_t SerialIndexToBaud(int index)
{
    return index >= 0 && index < SerialBaudCount ? SerialBauds[index] : 115200;
}
