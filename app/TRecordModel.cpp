#include "app/TRecordModel.h"
#include "link/ExchangeText.h"

#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <algorithm>
#include <cstring>

static_assert(sizeof(TRecordModel::Row) <= 64, "a record row must stay compact");

TRecordModel::TRecordModel(QObject* parent)
    : QAbstractTableModel(parent), TimeFmt(TimeFormat()), SentText(tr("发送")),
      ReceivedText(tr("接收"))
{
    FlushTimer.setSingleShot(true);
    FlushTimer.setInterval(FlushDelayMs);
    connect(&FlushTimer, &QTimer::timeout, this, &TRecordModel::Flush);
}

QString TRecordModel::TimeFormat()
{
    const QString fmt = QLocale::system().timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (QChar c : fmt) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    out.remove(QStringLiteral("()"));
    out.remove(QStringLiteral("[]"));
    out = out.simplified();
    return out.isEmpty() ? QStringLiteral("HH:mm:ss") : out;
}

void TRecordModel::AddRecord(bool sent, bool hasId, int32_t id, bool extended, int len,
                             const uint8_t* data)
{
    Row row{};
    row.TimeUs = Clock.NowUs();
    row.TimeMs = TimeOfDayMs(row.TimeUs / 1000);
    row.Id = id;
    if (len < 0 || !data)
        len = 0;
    row.Flags = (sent ? SentFlag : 0) | (hasId ? HasIdFlag : 0) | (extended ? ExtendedFlag : 0);
    if (len <= InlineBytes) {
        row.Len = static_cast<uint16_t>(len);
        if (len)
            std::memcpy(row.Data, data, static_cast<size_t>(len));
    } else {
        // Never cut a frame: keep the whole of it aside.
        row.Flags |= OverflowFlag;
        row.Len = 0;
        const auto index = static_cast<uint32_t>(Overflow.size());
        Overflow.emplace_back(reinterpret_cast<const char*>(data), len);
        std::memcpy(row.Data, &index, sizeof index);
    }
    Pending.push_back(row);
    if (!FlushTimer.isActive())
        FlushTimer.start();
}

uint32_t TRecordModel::TimeOfDayMs(int64_t now)
{
    if (now >= NextOffsetCheck || now < NextOffsetCheck - 2000) {
        OffsetMs = int64_t(QDateTime::currentDateTime().offsetFromUtc()) * 1000;
        NextOffsetCheck = now + 1000;
    }
    constexpr int64_t Day = 86400000;
    return static_cast<uint32_t>((((now + OffsetMs) % Day) + Day) % Day);
}

void TRecordModel::Flush()
{
    FlushTimer.stop();
    if (Pending.empty())
        return;
    const int first = static_cast<int>(Rows.size());
    beginInsertRows({}, first, first + static_cast<int>(Pending.size()) - 1);
    Rows.insert(Rows.end(), Pending.begin(), Pending.end());
    Pending.clear();
    endInsertRows();
}

void TRecordModel::Clear()
{
    Flush();
    beginResetModel();
    Cleared += Rows.size();
    Rows.clear();
    Overflow.clear();
    FileNumbers.clear();
    endResetModel();
}

void TRecordModel::SetFrames(const std::vector<RecordFrame>& frames)
{
    FlushTimer.stop();
    beginResetModel();
    Rows.clear();
    Pending.clear();
    Overflow.clear();
    FileNumbers.clear();
    Cleared = 0;
    Rows.reserve(frames.size());
    FileNumbers.reserve(frames.size());
    for (const RecordFrame& f : frames) {
        AddRecord(f.Sent, f.HasId, f.Id, f.Extended, static_cast<int>(f.Data.size()),
                  reinterpret_cast<const uint8_t*>(f.Data.constData()));
        Pending.back().TimeUs = f.TimeUs;
        // A file's moments may lie in another season: the zone offset of each moment.
        Pending.back().TimeMs = static_cast<uint32_t>(
            QDateTime::fromMSecsSinceEpoch(f.TimeUs / 1000).time().msecsSinceStartOfDay());
        FileNumbers.push_back(f.Number);
    }
    FlushTimer.stop();
    Rows.swap(Pending);
    Pending.clear();
    endResetModel();
}

int64_t TRecordModel::Number(int row) const
{
    if (!FileNumbers.empty())
        return FileNumbers[static_cast<size_t>(row)];
    return static_cast<int64_t>(Cleared) + row + 1;
}

RecordFrame TRecordModel::Frame(int row) const
{
    RecordFrame f;
    if (row < 0 || row >= static_cast<int>(Rows.size()))
        return f;
    const Row& r = Rows[static_cast<size_t>(row)];
    f.Number = Number(row);
    f.TimeUs = r.TimeUs;
    f.Sent = r.Flags & SentFlag;
    f.HasId = r.Flags & HasIdFlag;
    f.Extended = r.Flags & ExtendedFlag;
    f.Id = r.Id;
    f.Data = RowData(row);
    return f;
}

int TRecordModel::Find(const QString& text, int from, bool forward) const
{
    const int count = static_cast<int>(Rows.size());
    // The data column is hex without separators; spaces in the search text are only for reading.
    QString wanted = text;
    wanted.remove(QLatin1Char(' '));
    if (count == 0 || wanted.isEmpty())
        return -1;
    from = std::clamp(from, 0, count - 1);
    for (int i = 0; i < count; ++i) {
        const int row = forward ? (from + i) % count : (from - i + count) % count;
        if (data(index(row, DataCol)).toString().contains(wanted, Qt::CaseInsensitive))
            return row;
    }
    return -1;
}

QByteArray TRecordModel::RowData(int row) const
{
    if (row < 0 || row >= static_cast<int>(Rows.size()))
        return {};
    const Row& r = Rows[static_cast<size_t>(row)];
    if (r.Flags & OverflowFlag) {
        uint32_t index;
        std::memcpy(&index, r.Data, sizeof index);
        return Overflow[index];
    }
    return QByteArray(reinterpret_cast<const char*>(r.Data), r.Len);
}

int TRecordModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(Rows.size());
}

int TRecordModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TRecordModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= static_cast<int>(Rows.size()))
        return {};
    const Row& r = Rows[static_cast<size_t>(index.row())];
    switch (index.column()) {
    case NumberCol:
        return QString::number(Number(index.row()));
    case DirectionCol:
        return (r.Flags & SentFlag) ? SentText : ReceivedText;
    case TimeCol:
        return QLocale::system().toString(QTime::fromMSecsSinceStartOfDay(static_cast<int>(r.TimeMs)),
                                          TimeFmt);
    case IdCol:
        return ExchangeText::Id(r.Flags & HasIdFlag, r.Id, r.Flags & ExtendedFlag);
    case DataCol: {
        if (r.Flags & OverflowFlag) {
            const QByteArray bytes = RowData(index.row());
            return ExchangeText::Hex(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                     static_cast<int>(bytes.size()));
        }
        return ExchangeText::Hex(r.Data, r.Len);
    }
    default:
        return {};
    }
}

QVariant TRecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case NumberCol: return tr("编号");
    case DirectionCol: return tr("方向");
    case TimeCol: return tr("时间");
    case IdCol: return QStringLiteral("ID");
    case DataCol: return tr("数据");
    default: return {};
    }
}
