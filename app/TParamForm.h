#pragma once
#include "node/TNodeOps.h"
#include "node/TParamAccess.h"
#include "node/TParamBackup.h"

#include <QDialog>
#include <functional>
#include <memory>

class QTimer;
class TNodeSession;
class TParamModel;
class TRowRun;

namespace Ui {
class TParamForm;
}

// Every parameter of the node: reads all or one row, writes one, and backs the node up to a
// file or restores and compares one. The exchanges run in this thread; a run over many rows
// takes one row per tick of a timer, so the window paints and Stop is heard between rows.
class TParamForm : public QDialog {
    Q_OBJECT
public:
    using Confirm = std::function<bool(QWidget* parent, const QString& question)>;
    using PickFile = std::function<QString(QWidget* parent, bool save)>;

    // Over the node operations of the session's link in force; a restore holds its line.
    explicit TParamForm(TNodeSession& session, QWidget* parent = nullptr);
    ~TParamForm() override;

    void SetPriority(uint8_t priority) { Priority = priority; }
    // The link the exchanges go over, as the status bar names it; backups record it.
    void SetLinkText(const QString& text);
    // Replace the question box and the file dialogs (tests).
    void SetConfirm(Confirm confirm) { Ask = std::move(confirm); }
    void SetPickFile(PickFile pick) { Pick = std::move(pick); }

    TParamModel* Model() const { return Params; }
    // The runs over many rows: each returns at once, true when it started (false while
    // another runs, or after saying why the file cannot be used); RunFinished tells its end.
    bool ReadAll();
    bool BackupTo(const QString& path);
    bool RestoreFrom(const QString& path);
    bool CompareWith(const QString& path);
    bool Running() const { return Run != nullptr; }

    void ReadRow(int row);
    // Writes the typed value to the row, then shows the value in force; false when nothing
    // was written (bad text, declined, refused).
    bool WriteRow(int row, const QString& text);

signals:
    // A run has ended, stopped or not; ok: every row read, the file written, the restore
    // confirmed, or the node equal to the file.
    void RunFinished(bool ok);

public slots:
    void reject() override;

private:
    // What a run does once it is over (stopped: by Stop or by closing); returns its ok.
    using Finish = std::function<bool(bool stopped)>;

    int CurrentRow() const;
    // After a value was refused: 新值 shows the value in force, not the refused one.
    void ShowHeld(const ParamRow& p);
    // Writes a value already checked and shows the row's value in force.
    bool WriteValue(const ParamRow& p, uint16_t value);
    // Busy: the buttons that start work are off; Stop is on when the work can be stopped.
    void SetBusy(bool busy, bool stoppable = true);
    // Steps run from the event loop; afterStep, when given, follows every step.
    void StartRun(std::unique_ptr<TRowRun> run, bool stoppable, Finish finish,
                  std::function<void()> afterStep = {});
    void RunTick();
    void ShowProgress();
    void EndRun(bool stopped);
    // The backup file, or nullopt after saying why in an error box (refusal takes the reason).
    std::optional<ParamSnapshot> LoadBackup(const QString& path, const QString& refusal);
    void ShowDifferences(const std::vector<RowDifference>& differences,
                         const std::vector<RowResult>& refused);
    void ShowResult(const QString& text);

    std::unique_ptr<Ui::TParamForm> Form;
    TNodeSession& Session;
    const CommSettings& Settings;
    TNodeOps* Ops;
    bool Holding = false; // a restore holds the line
    std::unique_ptr<TParamAccess> Access;
    std::unique_ptr<TParamBackup> Backup;
    TParamModel* Params = nullptr;
    QString LinkText;
    uint8_t Priority = 0;
    Confirm Ask;
    PickFile Pick;
    // The run going on (it uses Ops, Access and Backup), and what follows its steps and end.
    std::unique_ptr<TRowRun> Run;
    std::function<void()> AfterStep;
    Finish Finished;
    bool Stoppable = false;
    bool CloseAsked = false; // closing waits for a run that cannot be stopped
    QTimer* RunTimer = nullptr;
};
