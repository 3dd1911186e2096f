#pragma once
#include "link/RecordClock.h"
#include "link/RecordFrame.h"

#include <QAbstractTableModel>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <vector>

// The communication record: compact raw rows, appended in batches; every text is made in
// data(). Clearing keeps the running numbers going: a row's number is its position plus the
// rows cleared before it, plus one. A record opened from a file shows the file's numbers.
class TRecordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NumberCol, DirectionCol, TimeCol, IdCol, DataCol, ColumnCount };

    // Frames longer than this (none of the links makes one) keep their bytes in a side list.
    static constexpr int InlineBytes = 12;

    struct Row {
        int64_t TimeUs;     // since the epoch (UTC), for the files
        uint32_t TimeMs;    // ms since midnight, local time
        int32_t Id;         // identifier, or the node address for frames without one
        uint16_t Len;
        uint8_t Flags;
        uint8_t Reserved;
        uint8_t Data[InlineBytes]; // with OverflowFlag: a uint32 index into the side list
    };
    enum : uint8_t { SentFlag = 1, HasIdFlag = 2, ExtendedFlag = 4, OverflowFlag = 8 };

    explicit TRecordModel(QObject* parent = nullptr);

    // Queues one row; it becomes visible with the next flush (a short timer, or Flush()).
    void AddRecord(bool sent, bool hasId, int32_t id, bool extended, int len, const uint8_t* data);
    // Inserts every queued row with one insertion.
    void Flush();
    // Lets every row go; the next row goes on with the running number.
    void Clear();
    // Shows the frames of a file in place of the record, with the file's numbers.
    void SetFrames(const std::vector<RecordFrame>& frames);
    // The row as it goes to a file.
    RecordFrame Frame(int row) const;
    // The first row at or after from (before, with forward false) whose data column holds
    // the text, going round the end; -1 when none does.
    int Find(const QString& text, int from, bool forward) const;

    // Rows added so far, queued ones included: the running number of the last row.
    int32_t RunningNumber() const
    {
        return static_cast<int32_t>(Cleared + Rows.size() + Pending.size());
    }
    // The stored bytes of a row, for readers that want more than text.
    QByteArray RowData(int row) const;
    size_t StoredBytes() const { return Rows.capacity() * sizeof(Row); }
    void Reserve(size_t rows) { Rows.reserve(rows); }

    // The system's long time format without its time-zone part.
    static QString TimeFormat();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static constexpr int FlushDelayMs = 30;

private:
    std::vector<Row> Rows;
    std::vector<Row> Pending;
    std::vector<QByteArray> Overflow;
    uint32_t TimeOfDayMs(int64_t epochMs);
    int64_t Number(int row) const;

    RecordClock Clock;
    size_t Cleared = 0;
    std::vector<int64_t> FileNumbers; // a record from a file only

    QTimer FlushTimer;
    QString TimeFmt;
    // Local time from the cheap UTC clock: the zone offset is looked up once a second.
    int64_t OffsetMs = 0;
    int64_t NextOffsetCheck = 0;
    // Looked up once: data() runs for every visible cell.
    QString SentText;
    QString ReceivedText;
};
