#pragma once
#include <QStringList>
#include <cstdint>

// The serial list (8 rates) and the CAN list (14 rates); a position doubles as the index of
// the CAN timing table.
inline constexpr int SerialBaudCount = 8;
inline constexpr int CanBaudCount = 14;
extern const int32_t SerialBauds[SerialBaudCount];
extern const int32_t CanBauds[CanBaudCount];
QStringList SerialBaudItems(); // "9600" .. "921.6k"
QStringList CanBaudItems();    // "20k" .. "666k"

// Position of the rate in whichever list holds it, or -1.
int BaudToIndex(int32_t baud);
// Positions outside the list (-1 included) give 250000 / 115200.
int32_t CanIndexToBaud(int index);
int32_t SerialIndexToBaud(int index);
