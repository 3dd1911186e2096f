#include "link/RecordFile.h"

#include "settings/PlainFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>
#include <cctype>

namespace {

const QByteArray Header = QByteArrayLiteral("number,timestamp,direction,id,extended,data");
constexpr const char* Interface = "can0";
constexpr int MaxCanBytes = 8;
constexpr uint32_t MaxStandardId = 0x7FF;
constexpr uint32_t MaxExtendedId = 0x1FFFFFFF;
constexpr int64_t UsPerSecond = 1000000;

} // namespace

QByteArray RecordFile::SecondsText(int64_t us)
{
    // Floor division, so a moment before the epoch still gets a fraction in 0..999999.
    int64_t s = us / UsPerSecond;
    int64_t frac = us % UsPerSecond;
    if (frac < 0) {
        frac += UsPerSecond;
        --s;
    }
    return QByteArray::number(s) + '.' + QByteArray::number(frac).rightJustified(6, '0');
}

namespace {

QByteArray HexId(uint32_t id, int width)
{
    return QByteArray::number(id, 16).toUpper().rightJustified(width, '0');
}

QByteArray HexData(const QByteArray& data)
{
    return data.toHex().toUpper();
}

bool IsDigits(const QByteArray& text)
{
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool IsHex(const QByteArray& text)
{
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// "S.F": seconds with 1 to 9 decimals, into microseconds.
std::optional<int64_t> ParseSeconds(const QByteArray& text)
{
    const qsizetype dot = text.indexOf('.');
    const QByteArray whole = dot < 0 ? text : text.left(dot);
    QByteArray frac = dot < 0 ? QByteArray("0") : text.mid(dot + 1);
    if (!IsDigits(whole) || !IsDigits(frac) || whole.size() > 12 || frac.size() > 9)
        return std::nullopt;
    frac = frac.leftJustified(9, '0');
    const int64_t ns = frac.toLongLong();
    return whole.toLongLong() * UsPerSecond + (ns + 500) / 1000;
}

std::optional<uint32_t> ParseId(const QByteArray& text)
{
    if (text.isEmpty() || text.size() > 8 || !IsHex(text))
        return std::nullopt;
    return static_cast<uint32_t>(text.toULong(nullptr, 16));
}

std::optional<QByteArray> ParseData(const QByteArray& text)
{
    if (text.size() % 2 != 0 || !IsHex(text))
        return std::nullopt;
    return QByteArray::fromHex(text);
}

// A CSV line; the reason in *why when it is not one.
std::optional<RecordFrame> ParseCsv(const QByteArray& line, QString* why)
{
    const QList<QByteArray> f = line.split(',');
    if (f.size() != 6) {
        *why = RecordFile::tr("应有 6 列，实有 %1 列").arg(f.size());
        return std::nullopt;
    }
    RecordFrame frame;
    if (!IsDigits(f[0]) || f[0].size() > 18 || f[0].toLongLong() < 1) {
        *why = RecordFile::tr("编号无效");
        return std::nullopt;
    }
    frame.Number = f[0].toLongLong();
    const auto time = ParseSeconds(f[1]);
    if (!time) {
        *why = RecordFile::tr("时间戳无效");
        return std::nullopt;
    }
    frame.TimeUs = *time;
    if (f[2] != "tx" && f[2] != "rx") {
        *why = RecordFile::tr("方向应为 tx 或 rx");
        return std::nullopt;
    }
    frame.Sent = f[2] == "tx";
    const auto id = ParseId(f[3]);
    if (!id) {
        *why = RecordFile::tr("ID 无效");
        return std::nullopt;
    }
    // Two digits are a node address, as the record shows RS485 frames.
    frame.HasId = f[3].size() != 2;
    frame.Id = static_cast<int32_t>(*id);
    if ((f[4] != "0" && f[4] != "1") || (f[4] == "1" && !frame.HasId)) {
        *why = RecordFile::tr("扩展标志无效");
        return std::nullopt;
    }
    frame.Extended = f[4] == "1";
    const auto data = ParseData(f[5]);
    if (!data) {
        *why = RecordFile::tr("数据无效");
        return std::nullopt;
    }
    frame.Data = *data;
    return frame;
}

// A candump -L line, with or without its direction.
std::optional<RecordFrame> ParseCanLog(const QByteArray& line, QString* why)
{
    const QList<QByteArray> f = line.simplified().split(' ');
    const bool hasDirection = f.size() == 4 && (f[3] == "T" || f[3] == "R");
    if (f.size() != 3 && !hasDirection) {
        *why = RecordFile::tr("不是 candump 记录行");
        return std::nullopt;
    }
    RecordFrame frame;
    const QByteArray& stamp = f[0];
    const auto time = stamp.startsWith('(') && stamp.endsWith(')')
                          ? ParseSeconds(stamp.mid(1, stamp.size() - 2))
                          : std::nullopt;
    if (!time) {
        *why = RecordFile::tr("时间戳无效");
        return std::nullopt;
    }
    frame.TimeUs = *time;
    if (f[1].isEmpty()) {
        *why = RecordFile::tr("缺少接口名");
        return std::nullopt;
    }
    const qsizetype hash = f[2].indexOf('#');
    const QByteArray idText = f[2].left(hash);
    const QByteArray dataText = f[2].mid(hash + 1);
    if (hash < 0 || dataText.startsWith('#') || dataText.startsWith('R')
        || dataText.startsWith('r')) {
        *why = RecordFile::tr("只能读取经典 CAN 数据帧");
        return std::nullopt;
    }
    const auto id = ParseId(idText);
    frame.Extended = idText.size() > 3;
    if (!id || (idText.size() != 3 && idText.size() != 8)
        || *id > (frame.Extended ? MaxExtendedId : MaxStandardId)) {
        *why = RecordFile::tr("ID 无效");
        return std::nullopt;
    }
    frame.HasId = true;
    frame.Id = static_cast<int32_t>(*id);
    const auto data = ParseData(dataText);
    if (!data || data->size() > MaxCanBytes) {
        *why = RecordFile::tr("数据无效");
        return std::nullopt;
    }
    frame.Data = *data;
    frame.Sent = hasDirection && f[3] == "T";
    return frame;
}

bool IsText(const QByteArray& line)
{
    for (char c : line) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t' && c != '\r') || u > 0x7E)
            return false;
    }
    return true;
}

} // namespace

std::optional<RecordFile::Format> RecordFile::FormatOf(const QString& fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QStringLiteral("csv"))
        return Format::Csv;
    if (ext == QStringLiteral("log"))
        return Format::CanLog;
    return std::nullopt;
}

QByteArray RecordFile::CsvHeader()
{
    return Header + '\n';
}

QByteArray RecordFile::CsvLine(const RecordFrame& f)
{
    const auto id = static_cast<uint32_t>(f.Id);
    // The record's own widths, except that a CAN identifier needs no more than 3 digits.
    const QByteArray idText = f.HasId ? HexId(id, f.Extended ? 8 : 3) : HexId(id, 2);
    return QByteArray::number(f.Number) + ',' + SecondsText(f.TimeUs) + ','
           + (f.Sent ? "tx" : "rx") + ',' + idText + ',' + (f.Extended ? '1' : '0') + ','
           + HexData(f.Data) + '\n';
}

QByteArray RecordFile::CanLogLine(const RecordFrame& f)
{
    const auto id = static_cast<uint32_t>(f.Id);
    if (!f.HasId || f.Data.size() > MaxCanBytes || id > (f.Extended ? MaxExtendedId : MaxStandardId))
        return {};
    return '(' + SecondsText(f.TimeUs) + ") " + Interface + ' ' + HexId(id, f.Extended ? 8 : 3) + '#'
           + HexData(f.Data) + (f.Sent ? " T\n" : " R\n");
}

bool RecordFile::Write(QIODevice& out, Format format, const std::vector<RecordFrame>& frames,
                       Counts* counts, QString* error)
{
    Counts c;
    QByteArray chunk;
    if (format == Format::Csv)
        chunk = CsvHeader();
    auto put = [&](bool last) {
        if (chunk.size() < (1 << 16) && !last)
            return true;
        const bool ok = out.write(chunk) == chunk.size();
        chunk.clear();
        return ok;
    };
    for (const RecordFrame& f : frames) {
        const QByteArray line = format == Format::Csv ? CsvLine(f) : CanLogLine(f);
        if (line.isEmpty()) {
            ++c.Skipped;
            continue;
        }
        chunk += line;
        ++c.Written;
        if (!put(false)) {
            if (error)
                *error = out.errorString();
            return false;
        }
    }
    if (!put(true)) {
        if (error)
            *error = out.errorString();
        return false;
    }
    if (counts)
        *counts = c;
    return true;
}

bool RecordFile::Save(const QString& fileName, Format format,
                      const std::vector<RecordFrame>& frames, Counts* counts, QString* error)
{
    QString why;
    const QString target = PlainFile::SaveTarget(fileName, &why);
    if (!target.isEmpty()) {
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly))
            why = file.errorString();
        else if (!Write(file, format, frames, counts, &why))
            file.cancelWriting();
        else if (!file.commit())
            why = file.errorString();
    }
    if (why.isEmpty())
        return true;
    if (error)
        *error = tr("%1 未能写入：%2").arg(fileName, why);
    return false;
}

bool RecordFile::Read(const QByteArray& text, Format format, std::vector<RecordFrame>* frames,
                      QString* error)
{
    std::vector<RecordFrame> read;
    auto fail = [&](qsizetype lineNo, const QString& why) {
        if (error)
            *error = tr("第 %1 行：%2").arg(lineNo).arg(why);
        return false;
    };
    qsizetype at = 0;
    qsizetype lineNo = 0;
    while (at < text.size()) {
        ++lineNo;
        const qsizetype end = text.indexOf('\n', at);
        // Every line ends with its end of line: a last line without one was cut off.
        if (end < 0)
            return fail(lineNo, tr("行不完整（文件被截断）"));
        QByteArray line = text.mid(at, end - at);
        at = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (!IsText(line))
            return fail(lineNo, tr("不是文本"));
        if (format == Format::Csv && lineNo == 1) {
            if (!IsCsvHeader(line))
                return fail(lineNo, tr("表头应为 %1").arg(QString::fromLatin1(Header)));
            continue;
        }
        if (line.trimmed().isEmpty())
            continue;
        QString why;
        std::optional<RecordFrame> frame = format == Format::Csv ? ParseCsv(line, &why)
                                                                 : ParseCanLog(line, &why);
        if (!frame)
            return fail(lineNo, why);
        if (format == Format::CanLog)
            frame->Number = static_cast<int64_t>(read.size()) + 1;
        read.push_back(std::move(*frame));
    }
    if (format == Format::Csv && lineNo == 0)
        return fail(1, tr("文件为空"));
    if (frames)
        *frames = std::move(read);
    return true;
}

bool RecordFile::Load(const QString& fileName, std::vector<RecordFrame>* frames, QString* error)
{
    // A record may be large (millions of rows), but it is a file: a device would never end.
    QString unreadable;
    const std::optional<QByteArray> read = PlainFile::ReadAll(fileName, PlainFile::NoLimit, &unreadable);
    if (!read) {
        if (error)
            *error = tr("%1 未能打开：%2").arg(fileName, unreadable);
        return false;
    }
    const QByteArray& text = *read;
    std::optional<Format> format = FormatOf(fileName);
    if (!format)
        format = text.startsWith('(') ? Format::CanLog : Format::Csv;
    QString why;
    if (Read(text, *format, frames, &why))
        return true;
    if (error)
        *error = tr("%1：%2").arg(fileName, why);
    return false;
}

bool RecordFile::IsCsvHeader(const QByteArray& line)
{
    return line.trimmed() == Header;
}

std::optional<int64_t> RecordFile::CsvNumber(const QByteArray& line)
{
    QString why;
    const auto frame = ParseCsv(line.trimmed(), &why);
    return frame ? std::optional<int64_t>(frame->Number) : std::nullopt;
}
