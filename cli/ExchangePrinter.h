#pragma once
#include "link/ExchangeSink.h"

#include <QString>
#include <QTextStream>
#include <cstdint>

// The CLI's view of the exchanges: keeps the command and response lines as the main window
// shows them and, with -v, prints every frame as a row of the record: running number,
// direction, time of day (HH:mm:ss.zzz), identifier, data, separated by tabs.
// The hex forms repeat app/ExchangeText, which lives in the GUI library the CLI does not link.
class ExchangePrinter : public ExchangeSink {
public:
    // rows: where -v rows go, or null for none.
    explicit ExchangePrinter(QTextStream* rows = nullptr) : Rows(rows) {}

    void ShowExchange(bool sent, bool hasId, int32_t id, bool extended, int len,
                      const uint8_t* data) override;

    // The command and response lines; ClearLines empties both, like ClearExchangeView.
    const QString& CommandLine() const { return Command; }
    const QString& ResponseLine() const { return Response; }
    void ClearLines();

    // Two upper-case digits per byte, no separators.
    static QString Hex(const uint8_t* data, int len);
    // 8 digits when extended, 4 when not; 2 for the node address of a frame without one.
    static QString Id(bool hasId, int32_t id, bool extended);
    // "ID-DATA" for frames with an identifier, bare data otherwise.
    static QString Line(bool hasId, int32_t id, bool extended, int len, const uint8_t* data);

private:
    QTextStream* Rows;
    int Number = 0;
    QString Command;
    QString Response;
};
