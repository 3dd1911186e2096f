/*
 * Turns each frame it is handed into the text line kept for its direction, where a newer frame
 * replaces the older one, and, if a row stream was given, into one numbered row on it.
 */
#include "cli/ExchangePrinter.h"

#include "cli/CliLanguage.h"
#include "link/ExchangeText.h"

#include <QDateTime>
#include <QTime>

void ExchangePrinter::ShowExchange(bool sent, bool hasId, int32_t id, bool extended, int len,
                                   const uint8_t* data, ArrivalTime at)
{
    (sent ? Command : Response) = ExchangeText::Line(hasId, id, extended, len, data);
    // Without a row stream the kept line is still up to date.
    if (!Rows)
        return;
    *Rows << ++Number << '\t' << (sent ? CliLanguage::tr("Tx") : CliLanguage::tr("Rx")) << '\t'
          << QDateTime::fromMSecsSinceEpoch(RecordClock().ToEpochUs(at) / 1000)
                 .time()
                 .toString(QStringLiteral("HH:mm:ss.zzz"))
          << '\t'
          << ExchangeText::Id(hasId, id, extended) << '\t' << ExchangeText::Hex(data, len) << '\n';
    Rows->flush(); // rows interleave with the readouts on a terminal
}

void ExchangePrinter::ClearLines()
{
    Command.clear();
    Response.clear();
}
