#pragma once
#include <QByteArray>
#include <cstdint>

// Byte helpers for the framing tests: frames written as spaced hex text.
QByteArray Bytes(const char* hex);
const uint8_t* U8(const QByteArray& b);
// The node frame for a node and five command bytes given as hex.
QByteArray Frame(uint8_t node, const char* cmdHex);
// The adapter-card frame around a payload (empty when the length cannot be wrapped).
QByteArray Wrap(uint8_t channel, const QByteArray& payload);
