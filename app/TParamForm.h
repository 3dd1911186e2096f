#pragma once
#include "node/TNodeOps.h"
#include "node/TParamAccess.h"
#include "node/TParamBackup.h"
#include "ui_TParamForm.h"

#include <QDialog>
#include <functional>
#include <memory>

class TParamModel;

// Every parameter of the node: reads all or one row, writes one, and backs the node up to a
// file or restores and compares one. The exchanges run in this thread; the window is kept
// alive between rows.
class TParamForm : public QDialog, public Ui::TParamForm {
    Q_OBJECT
public:
    using Confirm = std::function<bool(QWidget* parent, const QString& question)>;
    using PickFile = std::function<QString(QWidget* parent, bool save)>;

    TParamForm(const CommSettings& settings, TSerialMod& serial, TCanLink& can,
               QWidget* parent = nullptr);
    ~TParamForm() override;

    void SetPriority(uint8_t priority) { Priority = priority; }
    // The link the exchanges go over, as the status bar names it; backups record it.
    void SetLinkText(const QString& text);
    // Replace the question box and the file dialogs (tests).
    void SetConfirm(Confirm confirm) { Ask = std::move(confirm); }
    void SetPickFile(PickFile pick) { Pick = std::move(pick); }

    TParamModel* Model() const { return Params; }
    void ReadAll();
    void ReadRow(int row);
    // Writes the typed value to the row, then shows the value in force; false when nothing
    // was written (bad text, declined, refused).
    bool WriteRow(int row, const QString& text);
    bool BackupTo(const QString& path);
    bool RestoreFrom(const QString& path);
    bool CompareWith(const QString& path);

public slots:
    void reject() override;

private:
    int CurrentRow() const;
    // After a value was refused: 新值 shows the value in force, not the refused one.
    void ShowHeld(const ParamRow& p);
    // Writes a value already checked and shows the row's value in force.
    bool WriteValue(const ParamRow& p, uint16_t value);
    // Busy: the buttons that start work are off; Stop is on when the work can be stopped.
    void SetBusy(bool busy, bool stoppable = true);
    // Shows done of total in the bar and lets the window repaint; false once Stop was clicked.
    bool Progress(int done, int total);
    TParamAccess::Progress ShowProgress();
    // The backup file, or nullopt after saying why in an error box (refusal takes the reason).
    std::optional<ParamSnapshot> LoadBackup(const QString& path, const QString& refusal);
    void ShowDifferences(const std::vector<RowDifference>& differences,
                         const std::vector<RowResult>& refused);
    void ShowResult(const QString& text);

    const CommSettings& Settings;
    std::unique_ptr<TNodeOps> Ops;
    std::unique_ptr<TParamAccess> Access;
    std::unique_ptr<TParamBackup> Backup;
    TParamModel* Params = nullptr;
    QString LinkText;
    uint8_t Priority = 0;
    bool Busy = false;
    bool StopAsked = false;
    Confirm Ask;
    PickFile Pick;
};
