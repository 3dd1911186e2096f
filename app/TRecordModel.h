#pragma once
#include <QAbstractTableModel>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <vector>

// The communication record: compact raw rows, appended in batches; every text is made in
// data(). Rows are never removed, so a row's running number is its position plus one.
class TRecordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NumberCol, DirectionCol, TimeCol, IdCol, DataCol, ColumnCount };

    // Frames longer than this (none of the links makes one) keep their bytes in a side list.
    static constexpr int InlineBytes = 12;

    struct Row {
        uint32_t TimeMs;    // ms since midnight, local time
        int32_t Id;         // identifier, or the node address for frames without one
        uint16_t Len;
        uint8_t Flags;
        uint8_t Reserved;
        uint8_t Data[InlineBytes]; // with OverflowFlag: a uint32 index into the side list
    };
    // MarkerFlag: no frame but a note in the record (the link lost or back); Data holds a
    // uint32 index into the marker texts.
    enum : uint8_t { SentFlag = 1, HasIdFlag = 2, ExtendedFlag = 4, OverflowFlag = 8, MarkerFlag = 16 };

    explicit TRecordModel(QObject* parent = nullptr);

    // Queues one row; it becomes visible with the next flush (a short timer, or Flush()).
    void AddRecord(bool sent, bool hasId, int32_t id, bool extended, int len, const uint8_t* data);
    // Queues a note row between the frames, shown across the direction, ID and data columns.
    void AddMarker(const QString& text);
    // True for a note row: it has no frame, so record files leave it out.
    bool IsMarker(int row) const;
    // Inserts every queued row with one insertion.
    void Flush();

    // Rows added so far, queued ones included: the running number of the last row.
    int32_t RunningNumber() const { return static_cast<int32_t>(Rows.size() + Pending.size()); }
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
    std::vector<QString> Markers;
    void Queue(const Row& row);
    QVariant MarkerData(const Row& r, int column, int role) const;
    uint32_t TimeOfDayMs();

    QTimer FlushTimer;
    QString TimeFmt;
    // Local time from the cheap UTC clock: the zone offset is looked up once a second.
    int64_t OffsetMs = 0;
    int64_t NextOffsetCheck = 0;
    // Looked up once: data() runs for every visible cell.
    QString SentText;
    QString ReceivedText;
};
