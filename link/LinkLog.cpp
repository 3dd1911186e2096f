#include "link/LinkLog.h"

// Info as the lowest level on by default: debug stays off until a rule turns it on.
Q_LOGGING_CATEGORY(LinkSerial, "veldrin.link.serial", QtInfoMsg)
Q_LOGGING_CATEGORY(LinkCan, "veldrin.link.can", QtInfoMsg)
Q_LOGGING_CATEGORY(LinkCard, "veldrin.link.card", QtInfoMsg)
Q_LOGGING_CATEGORY(LinkTcp, "veldrin.link.tcp", QtInfoMsg)
Q_LOGGING_CATEGORY(NodeLog, "veldrin.node", QtInfoMsg)
