#include "settings/CommSettings.h"

#include "settings/BaudTables.h"

void CommSettings::FillForSimulation(uint8_t simulatedNode)
{
    if (BaudToIndex(SerialBaud) < 0)
        SerialBaud = SerialIndexToBaud(-1);
    if (BaudToIndex(CANBaud) < 0)
        CANBaud = CanIndexToBaud(-1);
    if (NodeAddr == 0)
        NodeAddr = simulatedNode;
}
