#include "link/ForeignCapture.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <cmath>

namespace {
constexpr uint32_t MaxStandardId = 0x7FF;
constexpr uint32_t MaxExtendedId = 0x1FFFFFFF;
constexpr int MaxCanBytes = 8;

QList<QByteArray> Words(QByteArrayView line)
{
    return line.toByteArray().simplified().split(' ');
}

std::optional<int64_t> SecondsToUs(const QByteArray& text)
{
    bool ok = false;
    const double s = text.toDouble(&ok);
    if (!ok || !std::isfinite(s) || s < 0 || s > 1e12)
        return std::nullopt;
    return int64_t(std::llround(s * 1e6));
}

// "Thu Jan 01 12:00:00.000 AM 2026" as python-can and CANalyzer write it, or its 24-hour form.
std::optional<int64_t> AscDate(const QByteArray& text)
{
    const QLocale c = QLocale::c();
    const QString t = QString::fromLatin1(text).simplified();
    for (const char* form : {"ddd MMM dd hh:mm:ss.zzz AP yyyy", "ddd MMM dd HH:mm:ss.zzz yyyy",
                             "ddd MMM d hh:mm:ss.zzz AP yyyy", "ddd MMM d HH:mm:ss.zzz yyyy",
                             "ddd MMM dd hh:mm:ss AP yyyy", "ddd MMM dd HH:mm:ss yyyy"}) {
        const QDateTime d = c.toDateTime(t, QLatin1String(form));
        if (d.isValid())
            return d.toMSecsSinceEpoch() * 1000;
    }
    return std::nullopt;
}

bool TakeId(QByteArray word, bool decimal, RecordFrame* frame)
{
    frame->Extended = word.endsWith('x') || word.endsWith('X');
    if (frame->Extended)
        word.chop(1);
    bool ok = false;
    const uint32_t id = word.toUInt(&ok, decimal ? 10 : 16);
    if (!ok || id > (frame->Extended ? MaxExtendedId : MaxStandardId))
        return false;
    frame->HasId = true;
    frame->Id = int32_t(id);
    return true;
}
} // namespace

bool ForeignCapture::FromFirstLine(QByteArrayView line, Kind* kind)
{
    const QByteArray first = line.toByteArray().trimmed();
    if (first.startsWith("date ") || first.startsWith("base ") || first.startsWith("//")) {
        *kind = Kind::Asc;
        return true;
    }
    if (first.startsWith("timestamp,arbitration_id") || first.startsWith("timestamp, arbitration id")) {
        *kind = Kind::PythonCsv;
        return true;
    }
    return false;
}

ForeignCapture::Line ForeignCapture::Parse(QByteArrayView line, RecordFrame* frame, QString* why)
{
    return Of == Kind::Asc ? ParseAsc(line, frame, why) : ParsePythonCsv(line, frame, why);
}

ForeignCapture::Line ForeignCapture::ParseAsc(QByteArrayView line, RecordFrame* frame, QString* why)
{
    const QList<QByteArray> w = Words(line);
    if (w.isEmpty() || w[0].isEmpty() || w[0].startsWith("//"))
        return Line::Other;
    const QByteArray& first = w[0];
    if (first == "date") {
        const QByteArray text = line.toByteArray();
        if (const auto d = AscDate(text.mid(text.indexOf("date") + 4)))
            StartUs = LastUs = *d;
        return Line::Other;
    }
    if (first == "base") {
        Decimal = w.size() > 1 && w[1] == "dec";
        Relative = w.contains("relative");
        return Line::Other;
    }
    if (first == "Begin") {
        // The trigger block's own start, when it gives one, is where its times count from.
        const QByteArray text = line.toByteArray();
        const qsizetype at = text.indexOf("Triggerblock");
        if (at >= 0)
            if (const auto d = AscDate(text.mid(at + 12)))
                StartUs = LastUs = *d;
        return Line::Other;
    }
    if (first == "End" || first == "internal" || first == "no")
        return Line::Other;
    const auto offset = SecondsToUs(first);
    if (!offset) {
        *why = tr("不是 ASC 记录行");
        return Line::Bad;
    }
    const int64_t time = (Relative ? LastUs : StartUs) + *offset;
    LastUs = time;
    if (w.size() < 2)
        return Line::Other;
    if (w[1] == "CANFD")
        return Line::Fd;
    if (w.size() >= 3 && w[2] == "ErrorFrame")
        return Line::Error;
    // "TIME CHANNEL ID DIR d|r DLC BYTES..."; anything else (statistics, events) holds no frame.
    bool numbered = false;
    w[1].toInt(&numbered);
    if (!numbered || w.size() < 5)
        return Line::Other;
    if (w[4] == "r" || w[4] == "R")
        return Line::Remote;
    if (w[4] != "d" && w[4] != "D")
        return Line::Other;
    RecordFrame f;
    f.TimeUs = time;
    if (!TakeId(w[2], Decimal, &f)) {
        *why = tr("ID 无效");
        return Line::Bad;
    }
    if (w[3] != "Rx" && w[3] != "Tx") {
        *why = tr("方向应为 Rx 或 Tx");
        return Line::Bad;
    }
    f.Sent = w[3] == "Tx";
    bool ok = false;
    const int dlc = w.size() > 5 ? w[5].toInt(&ok) : -1;
    if (!ok || dlc < 0 || dlc > MaxCanBytes || w.size() < 6 + dlc) {
        *why = tr("数据无效");
        return Line::Bad;
    }
    for (int i = 0; i < dlc; ++i) {
        const uint v = w[6 + i].toUInt(&ok, Decimal ? 10 : 16);
        if (!ok || v > 0xFF) {
            *why = tr("数据无效");
            return Line::Bad;
        }
        f.Data.append(char(v));
    }
    *frame = std::move(f);
    return Line::Frame;
}

ForeignCapture::Line ForeignCapture::ParsePythonCsv(QByteArrayView line, RecordFrame* frame,
                                                    QString* why)
{
    if (!HeaderSeen) {
        HeaderSeen = true;
        Kind kind;
        if (!FromFirstLine(line, &kind) || kind != Kind::PythonCsv) {
            *why = tr("表头应为 timestamp,arbitration_id,extended,remote,error,dlc,data");
            return Line::Bad;
        }
        return Line::Other;
    }
    const QList<QByteArray> f = line.toByteArray().split(',');
    if (f.size() != 7) {
        *why = tr("应有 7 列，实有 %1 列").arg(f.size());
        return Line::Bad;
    }
    RecordFrame out;
    const auto time = SecondsToUs(f[0].trimmed());
    if (!time) {
        *why = tr("时间戳无效");
        return Line::Bad;
    }
    out.TimeUs = *time;
    const QByteArray remote = f[3].trimmed();
    const QByteArray error = f[4].trimmed();
    if (error == "1")
        return Line::Error;
    if (remote == "1")
        return Line::Remote;
    QByteArray id = f[1].trimmed();
    if (id.startsWith("0x") || id.startsWith("0X"))
        id = id.mid(2);
    bool ok = false;
    const uint32_t value = id.toUInt(&ok, 16);
    out.Extended = f[2].trimmed() == "1";
    if (!ok || value > (out.Extended ? MaxExtendedId : MaxStandardId)) {
        *why = tr("ID 无效");
        return Line::Bad;
    }
    out.HasId = true;
    out.Id = int32_t(value);
    const auto decoded = QByteArray::fromBase64Encoding(f[6].trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        *why = tr("数据无效");
        return Line::Bad;
    }
    // python-can's CSV has no flag for CAN FD: more than 8 bytes can only be such a frame.
    if (decoded.decoded.size() > MaxCanBytes)
        return Line::Fd;
    out.Data = decoded.decoded;
    *frame = std::move(out);
    return Line::Frame;
}
