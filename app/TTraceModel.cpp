#include "app/TTraceModel.h"

#include "app/TRecordModel.h"
#include "link/ExchangeText.h"

#include <QElapsedTimer>
#include <QFont>
#include <algorithm>

// Bright enough on the dark style, apart at a glance.
const QColor TTraceModel::SentColour(0xFF, 0x8A, 0x80);
const QColor TTraceModel::ReceivedColour(0x7C, 0xD9, 0x92);

namespace {
constexpr int64_t UsPerSecond = 1000000;

QString SpacedHex(const uint8_t* data, int len)
{
    QString out;
    out.reserve(len * 3);
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < len; ++i) {
        if (i)
            out += u' ';
        out += QLatin1Char(digits[data[i] >> 4]);
        out += QLatin1Char(digits[data[i] & 15]);
    }
    return out;
}
} // namespace

TTraceModel::TTraceModel(TRecordModel& record, QObject* parent)
    : QAbstractTableModel(parent), Source(record), TimeText(QStringLiteral("HH:mm:ss")),
      SentText(tr("发送")), ReceivedText(tr("接收"))
{
    Wanted.Prepare();
    Next = Source.FirstNumber();
    CatchTimer = new QTimer(this);
    CatchTimer->setSingleShot(true);
    CatchTimer->setInterval(CatchMs);
    connect(CatchTimer, &QTimer::timeout, this, &TTraceModel::Catch);
    connect(&Source, &QAbstractItemModel::rowsInserted, this, [this] {
        if (!Holding && !CatchTimer->isActive())
            CatchTimer->start();
    });
    connect(&Source, &QAbstractItemModel::rowsRemoved, this, &TTraceModel::RecordRowsLeft);
    connect(&Source, &QAbstractItemModel::modelReset, this, &TTraceModel::RecordReset);
    // What the record already holds when the trace is first opened.
    Refilter();
}

void TTraceModel::SetFilter(const TraceFilter& filter)
{
    TraceFilter f = filter;
    f.Prepare();
    if (f == Wanted)
        return;
    Wanted = f;
    Refilter();
}

void TTraceModel::SetPaused(bool paused)
{
    Holding = paused;
    if (!Holding)
        Catch();
}

FrameDecoder::Frame TTraceModel::FrameOf(int recordRow, QByteArray* longData) const
{
    const TRecordModel::Row& r = Source.RowAt(recordRow);
    FrameDecoder::Frame f;
    f.Sent = r.Flags & TRecordModel::SentFlag;
    f.HasId = r.Flags & TRecordModel::HasIdFlag;
    f.Extended = r.Flags & TRecordModel::ExtendedFlag;
    f.Id = r.Id;
    if (r.Flags & TRecordModel::OverflowFlag) {
        *longData = Source.RowData(recordRow);
        f.Data = reinterpret_cast<const uint8_t*>(longData->constData());
        f.Len = int(longData->size());
    } else {
        f.Data = r.Data;
        f.Len = r.Len;
    }
    return f;
}

void TTraceModel::TakeRows(int from, int count, std::vector<Entry>& out)
{
    const int64_t first = Source.FirstNumber();
    const bool text = Wanted.TextWanted();
    QByteArray longData;
    for (int row = std::max(0, from); row < count; ++row) {
        Entry e{first + row, 0, FrameDecoder::Kind::Note};
        const bool note = Source.IsMarker(row);
        FrameDecoder::Frame f;
        if (!note) {
            f = FrameOf(row, &longData);
            const FrameDecoder::Meaning m = Decoder.Take(e.Number, f);
            e.Kind = m.Of;
            e.Request = m.Request;
        }
        if (!Wanted.Passes(e.Kind, f.Sent, f.Id))
            continue;
        if (text && !Wanted.PassesText(note ? QString() : ExchangeText::Id(f.HasId, f.Id, f.Extended),
                                       note ? QString() : SpacedHex(f.Data, f.Len), DecodedText(row, e)))
            continue;
        out.push_back(e);
    }
    Next = first + count;
}

void TTraceModel::Catch()
{
    CatchTimer->stop();
    if (Holding)
        return;
    const int from = int(std::max<int64_t>(0, Next - Source.FirstNumber()));
    if (from >= Source.rowCount())
        return;
    std::vector<Entry> taken;
    TakeRows(from, Source.rowCount(), taken);
    if (!taken.empty()) {
        const int at = int(Shown.size());
        beginInsertRows({}, at, at + int(taken.size()) - 1);
        Shown.insert(Shown.end(), taken.begin(), taken.end());
        endInsertRows();
        TrimToLimit();
    }
    emit CountsChanged();
}

void TTraceModel::Refilter()
{
    beginResetModel();
    Shown.clear();
    DecodedCache.clear(); // a reply's match is made again
    Decoder.Reset();
    // While paused, only what was taken already is looked at again; the rest waits.
    const int64_t first = Source.FirstNumber();
    const int to = Holding ? int(std::clamp<int64_t>(Next - first, 0, Source.rowCount())) : Source.rowCount();
    std::vector<Entry> rows;
    const int64_t depth = Wanted.TextWanted() ? TextRefilterRows : RefilterRows;
    TakeRows(int(std::max<int64_t>(0, to - depth)), to, rows);
    Shown.assign(rows.begin(), rows.end());
    endResetModel();
    TrimToLimit();
    emit CountsChanged();
}

void TTraceModel::TrimToLimit()
{
    if (int64_t(Shown.size()) <= MaxRows)
        return;
    // Whole blocks at once, so the view is not told of a removal with every batch.
    const int64_t excess = int64_t(Shown.size()) - MaxRows + MaxRows / 16;
    beginRemoveRows({}, 0, int(excess) - 1);
    Shown.erase(Shown.begin(), Shown.begin() + excess);
    endRemoveRows();
}

void TTraceModel::RecordRowsLeft()
{
    const int64_t first = Source.FirstNumber();
    const auto kept = std::find_if(Shown.begin(), Shown.end(), [&](const Entry& e) { return e.Number >= first; });
    const int n = int(kept - Shown.begin());
    if (n == 0)
        return;
    beginRemoveRows({}, 0, n - 1);
    Shown.erase(Shown.begin(), kept);
    endRemoveRows();
    emit CountsChanged();
}

void TTraceModel::RecordReset()
{
    beginResetModel();
    DecodedCache.clear(); // the running numbers go on, but a file's rows carry their own
    Shown.clear();
    Decoder.Reset();
    Next = Source.FirstNumber();
    endResetModel();
    Catch();
    emit CountsChanged();
}

int TTraceModel::RecordRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return -1;
    const int64_t r = Shown[size_t(row)].Number - Source.FirstNumber();
    return r >= 0 && r < Source.rowCount() ? int(r) : -1;
}

std::vector<int64_t> TTraceModel::ShownRecordRows() const
{
    std::vector<int64_t> rows;
    rows.reserve(Shown.size());
    for (int row = 0; row < rowCount(); ++row)
        if (const int r = RecordRow(row); r >= 0)
            rows.push_back(r);
    return rows;
}

QString TTraceModel::DecodedText(int recordRow, const Entry& e) const
{
    if (e.Kind == FrameDecoder::Kind::Note)
        return Source.MarkerText(recordRow);
    QByteArray longData;
    return FrameDecoder::Text(FrameOf(recordRow, &longData), {e.Kind, e.Request});
}

QString TTraceModel::CachedDecodedText(int recordRow, const Entry& e) const
{
    if (const auto hit = DecodedCache.constFind(e.Number); hit != DecodedCache.constEnd())
        return *hit;
    // A screenful or two: the cache starts over rather than keeping what scrolled away.
    if (DecodedCache.size() >= 512)
        DecodedCache.clear();
    const QString text = DecodedText(recordRow, e);
    DecodedCache.insert(e.Number, text);
    return text;
}

QString TTraceModel::Cell(int row, int column) const
{
    const int recordRow = RecordRow(row);
    if (recordRow < 0)
        return {};
    const Entry& e = Shown[size_t(row)];
    const bool note = e.Kind == FrameDecoder::Kind::Note;
    switch (column) {
    case NumberCol: return QString::number(e.Number);
    case TimeCol: {
        const int64_t us = Source.RowTimeUs(recordRow);
        const int64_t frac = ((us % UsPerSecond) + UsPerSecond) % UsPerSecond;
        return TimeText.Text((us - frac) / 1000) + QStringLiteral(".%1").arg(frac, 6, 10, QChar(u'0'));
    }
    case DeltaCol: {
        const int previous = row > 0 ? RecordRow(row - 1) : -1;
        if (previous < 0)
            return {};
        const int64_t us = Source.RowTimeUs(recordRow) - Source.RowTimeUs(previous);
        return QString::number(double(us) / 1000.0, 'f', 3);
    }
    case DirectionCol:
        if (note)
            return QStringLiteral("——");
        return (Source.RowAt(recordRow).Flags & TRecordModel::SentFlag) ? SentText : ReceivedText;
    case IdCol: {
        if (note)
            return {};
        const TRecordModel::Row& r = Source.RowAt(recordRow);
        return ExchangeText::Id(r.Flags & TRecordModel::HasIdFlag, r.Id, r.Flags & TRecordModel::ExtendedFlag);
    }
    case DataCol: {
        if (note)
            return {};
        QByteArray longData;
        const FrameDecoder::Frame f = FrameOf(recordRow, &longData);
        return SpacedHex(f.Data, f.Len);
    }
    case DecodedCol: return CachedDecodedText(recordRow, e);
    default: return {};
    }
}

int TTraceModel::Find(const QString& text, int from, bool forward, int budgetMs, int* stoppedAt) const
{
    if (stoppedAt)
        *stoppedAt = -1;
    const int count = rowCount();
    const QString wanted = text.trimmed();
    if (count == 0 || wanted.isEmpty())
        return -1;
    QString bare = wanted;
    bare.remove(u' ');
    from = std::clamp(from, 0, count - 1);
    QElapsedTimer took;
    took.start();
    for (int i = 0; i < count; ++i) {
        const int row = forward ? (from + i) % count : (from - i + count) % count;
        if (i % 256 == 255 && took.elapsed() >= budgetMs) {
            if (stoppedAt)
                *stoppedAt = row;
            return -1;
        }
        if (Cell(row, DecodedCol).contains(wanted, Qt::CaseInsensitive)
            || Cell(row, IdCol).contains(wanted, Qt::CaseInsensitive)
            || (!bare.isEmpty() && Cell(row, DataCol).remove(u' ').contains(bare, Qt::CaseInsensitive)))
            return row;
    }
    return -1;
}

int TTraceModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(Shown.size());
}

int TTraceModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TTraceModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Entry& e = Shown[size_t(index.row())];
    const bool note = e.Kind == FrameDecoder::Kind::Note;
    switch (role) {
    case Qt::DisplayRole: return Cell(index.row(), index.column());
    case Qt::ForegroundRole: {
        if (note)
            return TRecordModel::NoteColour;
        if (index.column() != DirectionCol && index.column() != DecodedCol)
            return {};
        const int recordRow = RecordRow(index.row());
        if (recordRow < 0)
            return {};
        return (Source.RowAt(recordRow).Flags & TRecordModel::SentFlag) ? SentColour : ReceivedColour;
    }
    case Qt::FontRole:
        if (note) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == DeltaCol || index.column() == NumberCol)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default: return {};
    }
}

QVariant TTraceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case NumberCol: return tr("编号");
    case TimeCol: return tr("时间");
    case DeltaCol: return tr("间隔 (ms)");
    case DirectionCol: return tr("方向");
    case IdCol: return tr("ID/节点");
    case DataCol: return tr("数据");
    case DecodedCol: return tr("含义");
    default: return {};
    }
}
