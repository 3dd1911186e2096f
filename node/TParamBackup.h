#pragma once
#include "node/TParamAccess.h"
#include "node/TRowRun.h"

#include <QDateTime>
#include <algorithm>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// One row as a backup file holds it.
struct BackupRow {
    uint16_t Object = 0;
    bool HasValue = false; // false: the node refused the read
    ParamValue Raw{};
    QString Decoded;
    QString Refusal;
};


// A node's parameters as taken at one time.
struct ParamSnapshot {
    uint8_t Node = 0;
    QString Version;
    QDateTime Taken;
    QString Link;
    // Taken on CAN (true) or RS485 (false); unknown for a file that says neither. The bit-rate
    // codes mean other rates on the two.
    std::optional<bool> OnCan;
    std::vector<BackupRow> Rows;
    // Not in the file: empty unless the link failed while the rows were read, else why (the
    // rows after it are missing).
    QString LinkFailure;

    const BackupRow* Find(uint16_t object) const;
};

// A row whose value on the node is not the one wanted.
struct RowDifference {
    const ParamRow* Row = nullptr;
    ParamValue Wanted{};
    std::optional<ParamValue> Found; // nullopt: the node did not answer the read
    QString Why;
};

// Saves every readable row of a node to a JSON file, and writes such a file back to the same
// or another node.
class TParamBackup {
    Q_DECLARE_TR_FUNCTIONS(TParamBackup)
public:
    struct RestoreOptions {
        bool LinkSettings = false; // also write bit rate and node address, last, and only
                                   // when every other row matched
        bool Save = false;         // send save configuration once every row matches
        bool Force = false;        // accept a file taken from another software version
    };
    struct RestoreResult {
        // Every row written and read back equal (and saved when asked). Bit rate and node
        // address sent but not confirmed (Unconfirmed) do not fail it.
        bool Ok = false;
        QString Why;      // why nothing was written, or what went wrong
        int Written = 0;  // rows the node took, each written once
        std::vector<RowResult> Refused;        // writes the node turned down
        std::vector<RowResult> Unconfirmed;    // writes sent whose outcome cannot be told
        std::vector<RowDifference> Differences; // rows that read back otherwise
        // Bit rate and node address rows not written because another row did not match.
        int LinkRowsHeld = 0;
        bool Saved = false;
        QString LinkFailure; // empty unless the link failed, which ended the restore there
    };

    // Over the node operations of the link in force (which outlive it).
    explicit TParamBackup(TNodeOps& ops, const QLocale& locale = QLocale());
    ~TParamBackup();

    ParamSnapshot Take(const QString& link, uint8_t priority,
                       const TParamAccess::Progress& progress = {});
    // The snapshot of rows read (TParamAccess::ReadAll, TReadAllRun) over link.
    ParamSnapshot SnapshotOf(const std::vector<RowResult>& read, const QString& link) const;
    // The progress is told after every write and read-back; a restore always runs to its end
    // (its answer is not asked), since a configuration written in part is worse than either.
    RestoreResult Restore(const ParamSnapshot& file, const RestoreOptions& options,
                          uint8_t priority, const TParamAccess::Progress& progress = {});
    // Rows a restore writes (and with linkSettings the bit rate and node address) whose value
    // on the node differs from the file. The progress is told after every row read. Stops
    // when the link fails.
    std::vector<RowDifference> Compare(const ParamSnapshot& file, bool linkSettings,
                                       uint8_t priority,
                                       const TParamAccess::Progress& progress = {},
                                       QString* linkFailure = nullptr);

    // Restore and Compare one exchange a step, for a window's timer (see TRowRun); this
    // object must outlive them.
    class RestoreRun;
    class CompareRun;
    std::unique_ptr<RestoreRun> StartRestore(const ParamSnapshot& file,
                                             const RestoreOptions& options, uint8_t priority);
    std::unique_ptr<CompareRun> StartCompare(const ParamSnapshot& file, bool linkSettings,
                                             uint8_t priority);

    // Empty while requests go out; else why the link failed. A snapshot taken while it failed
    // lacks the rows after the failure; a restore or compare stops there.
    QString LinkFailureText() const;

    static QByteArray ToJson(const ParamSnapshot& s);
    // Nullopt with the reason in *why for text that is not a whole, valid backup.
    static std::optional<ParamSnapshot> FromJson(const QByteArray& json, QString* why);
    static bool SaveFile(const QString& path, const ParamSnapshot& s, QString* why);
    // content: the bytes the snapshot was read from, for a hash of what was used.
    static std::optional<ParamSnapshot> LoadFile(const QString& path, QString* why,
                                                 QByteArray* content = nullptr);

private:
    static std::vector<const ParamRow*> RowsToWrite(const ParamSnapshot& file,
                                                    bool linkSettings);
    // Puts the high range end before the low one when the new low lies above the node's
    // present high end, so that neither write crosses the other end.
    void OrderRangeEnds(std::vector<const ParamRow*>& rows, const ParamSnapshot& file,
                        uint8_t priority);
    std::optional<RowDifference> Differs(const ParamRow& row, const ParamValue& wanted,
                                         uint8_t priority);
    bool SaveAt(uint8_t node, uint8_t priority);
    // The node the settings name, at priority.
    NodeTarget Target(uint8_t priority) const;
    // Keeps the row's link failure for LinkFailureText.
    const RowResult& Note(const RowResult& r);

    const CommSettings& Settings;
    QLocale Locale;
    TNodeOps* Ops;
    std::unique_ptr<TParamAccess> Access;
    QString Failure; // the link failure the rows of the last run met
};

class TParamBackup::RestoreRun : public TRowRun {
public:
    RestoreRun(TParamBackup& backup, const ParamSnapshot& file, const RestoreOptions& options,
               uint8_t priority);
    bool Step() override;
    int Done() const override { return std::min(StepsDone, Steps); }
    int Total() const override { return Steps; }
    const RestoreResult& Result() const { return Out; }

private:
    enum class Phase { Check, Rows, ReadBack, LinkRows, Save, Over };
    // The checks before anything is written; false when the file is not to be written.
    bool Check();
    void Write(const ParamRow* row);
    // Everything sent: the outcome, and whether the configuration is to be saved.
    void Conclude();
    bool LinkUp() const;

    TParamBackup& B;
    ParamSnapshot File;
    RestoreOptions Options;
    uint8_t Priority;
    Phase At = Phase::Check;
    size_t Next = 0;
    std::vector<const ParamRow*> Rows;
    std::vector<const ParamRow*> LinkRows;
    // Rows whose write the node took, or got no answer and so await their read-back.
    std::vector<const ParamRow*> Written;
    std::vector<const ParamRow*> Unanswered;
    int NotTaken = 0; // unanswered writes that read back otherwise
    uint8_t NewNode = 0;
    bool OthersMatch = false;
    int Steps = 0;
    int StepsDone = 0;
    RestoreResult Out;
};

class TParamBackup::CompareRun : public TRowRun {
public:
    CompareRun(TParamBackup& backup, const ParamSnapshot& file, bool linkSettings,
               uint8_t priority);
    bool Step() override;
    int Done() const override { return int(Next); }
    int Total() const override { return int(Rows.size()); }
    // The rows that differ, of those compared so far.
    const std::vector<RowDifference>& Result() const { return Out; }

private:
    TParamBackup& B;
    ParamSnapshot File;
    uint8_t Priority;
    std::vector<const ParamRow*> Rows;
    size_t Next = 0;
    std::vector<RowDifference> Out;
};
