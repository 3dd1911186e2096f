#pragma once
#include "link/ExchangeSink.h"

#include <QString>
#include <QTextStream>
#include <cstdint>

// The CLI's view of the exchanges: keeps the command and response lines as the main window
// shows them and, with -v, prints every frame as a row of the record: running number,
// direction, time of day (HH:mm:ss.zzz), identifier, data, separated by tabs.
class ExchangePrinter : public ExchangeSink {
public:
    // rows: where -v rows go, or null for none.
    explicit ExchangePrinter(QTextStream* rows = nullptr) : Rows(rows) {}

    void ShowExchange(bool sent, bool hasId, int32_t id, bool extended, int len,
                      const uint8_t* data, ArrivalTime at) override;

    // The command and response lines; ClearLines empties both, like ClearExchangeView.
    const QString& CommandLine() const { return Command; }
    const QString& ResponseLine() const { return Response; }
    void ClearLines();

private:
    QTextStream* Rows;
    int Number = 0;
    QString Command;
    QString Response;
};
