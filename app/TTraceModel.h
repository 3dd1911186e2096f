#pragma once
#include "app/TraceFilter.h"
#include "link/LocalTimeText.h"
#include "link/RecordFrame.h"
#include "node/FrameDecoder.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QTimer>
#include <QString>
#include <cstdint>
#include <deque>
#include <vector>

class TRecordModel;

// The live trace: a second view of the communication record, decoded and filtered. It keeps
// only the running numbers of the rows it shows (and what each one is and answers); every
// cell is made from the record's own row in data(). Rows are taken as the record inserts
// them, in the record's batches, the filter applied as they come; a changed filter is applied
// again to the newest rows of the record. While paused, nothing is taken; on resume what came
// meanwhile is taken at once. Rows that leave the record leave the trace.
class TTraceModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NumberCol, TimeCol, DeltaCol, DirectionCol, IdCol, DataCol, DecodedCol, ColumnCount };
    // Rows shown at most: the oldest leave beyond (the record keeps them).
    static constexpr int64_t MaxRows = 1000000;
    // A changed filter looks back this far into the record; with a text to find, which needs
    // each row's texts made, less far, so the window's thread is back to the reports soon.
    static constexpr int64_t RefilterRows = 200000;
    static constexpr int64_t TextRefilterRows = 20000;
    // New rows are taken at most this often: the view repaints once for all that came.
    static constexpr int CatchMs = 100;

    explicit TTraceModel(TRecordModel& record, QObject* parent = nullptr);

    void SetFilter(const TraceFilter& filter);
    const TraceFilter& Filter() const { return Wanted; }
    void SetPaused(bool paused);
    bool Paused() const { return Holding; }

    // Takes the rows the record has and the trace not yet, unless paused (a short timer does it
    // after each of the record's flushes).
    void Catch();
    // The running number of a shown row.
    int64_t Number(int row) const { return Shown[size_t(row)].Number; }
    // The record's row of a shown row, -1 when it has left the record.
    int RecordRow(int row) const;
    // The shown row whose cells hold the text, from `from` on (back with forward false),
    // going round; -1 when none does. A search that takes longer than budgetMs stops there,
    // -1 with *stoppedAt the row to go on from (else -1), so the window never waits long
    // enough for the receive ring to fill.
    int Find(const QString& text, int from, bool forward, int budgetMs = FindBudgetMs,
             int* stoppedAt = nullptr) const;
    static constexpr int FindBudgetMs = 50;
    // Rows of the record (all, or those the trace shows) at this moment, in order.
    std::vector<int64_t> ShownRecordRows() const;
    TRecordModel& Record() const { return Source; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static const QColor SentColour;
    static const QColor ReceivedColour;

signals:
    // The counts under the rows changed: shown rows, rows taken.
    void CountsChanged();

private:
    struct Entry {
        int64_t Number;
        int64_t Request; // the request a reply answers; 0: none
        FrameDecoder::Kind Kind;
    };
    FrameDecoder::Frame FrameOf(int recordRow, QByteArray* longData) const;
    // Takes record rows [from, to) into entries (appended to out); the next to take is then to.
    void TakeRows(int from, int to, std::vector<Entry>& out);
    void Refilter();
    void RecordRowsLeft();
    void RecordReset();
    void TrimToLimit();
    QString Cell(int row, int column) const;
    QString DecodedText(int recordRow, const Entry& e) const;
    QString CachedDecodedText(int recordRow, const Entry& e) const;

    TRecordModel& Source;
    TraceFilter Wanted;
    bool Holding = false;
    FrameDecoder Decoder;
    std::deque<Entry> Shown;
    int64_t Next = 1; // the running number of the next record row to take
    mutable LocalTimeText TimeText;
    QTimer* CatchTimer;
    // The decoded texts of the rows painted last, by running number: a repaint after new rows
    // came makes them again only for the new ones.
    mutable QHash<int64_t, QString> DecodedCache;
    QString SentText;
    QString ReceivedText;
};
