#pragma once
#include "node/TNodeScanner.h"

#include <QDialog>
#include <memory>
#include <optional>

struct CommSettings;
class TSerialMod;
class TCanLink;
namespace Ui {
class TScanDlg;
}

// Lists the nodes that answer on the link the settings name, at its bit rate or across every
// rate the settings offer; the one picked is handed back to the settings dialog. The scan runs
// in the core, a step at a time from the event loop: each node is listed as it answers, and
// the stop button (or closing) ends it at the next step.
class TScanDlg : public QDialog {
    Q_OBJECT
public:
    // settings: what the links are bound to; a sweep steps its bit rate and restores it.
    TScanDlg(CommSettings& settings, TSerialMod& serial, TCanLink& can, uint8_t priority,
             QWidget* parent = nullptr);
    ~TScanDlg() override;

    // Starts a scan (the start button); returns at once.
    void RunScan();
    bool Running() const { return Scanner.Running(); }
    // The node chosen with the use button or a double click.
    std::optional<ScanHit> Picked() const { return Choice; }
    // Whether the hits carry a bit rate of their own (a sweep).
    bool Swept() const { return SweptRates; }

public slots:
    void reject() override;

signals:
    // A scan started with RunScan has ended (done, stopped or failed).
    void ScanEnded();

private:
    void ShowEstimate();
    void ShowFound(int index);
    void ShowProgress(int done, int total);
    void ScanFinished();
    void UseCurrent();
    void UpdateButtons();
    QString LinkText() const;

    std::unique_ptr<Ui::TScanDlg> Form;
    CommSettings& Settings;
    TSerialMod& Serial;
    TCanLink& Can;
    TNodeScanner Scanner;
    int32_t KeptRate = 0;
    std::optional<ScanHit> Choice;
    bool SweptRates = false;
    bool CloseWhenStopped = false;
};
