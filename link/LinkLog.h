#pragma once
#include <QLoggingCategory>

// What the links and the node operations decide without a word: a stale reply dropped, a
// report set aside, a false card header skipped, unreadable bytes skipped, a reconnect attempt,
// a CAN frame lost. Debug messages, off unless switched on, e.g.
// QT_LOGGING_RULES="veldrin.*.debug=true" (veldrin-cli -v -v does so).
Q_DECLARE_LOGGING_CATEGORY(LinkSerial) // veldrin.link.serial
Q_DECLARE_LOGGING_CATEGORY(LinkCan)    // veldrin.link.can
Q_DECLARE_LOGGING_CATEGORY(LinkCard)   // veldrin.link.card
Q_DECLARE_LOGGING_CATEGORY(LinkTcp)    // veldrin.link.tcp
Q_DECLARE_LOGGING_CATEGORY(NodeLog)    // veldrin.node
