#pragma once
#include "node/TNodeScanner.h"

#include <QDialog>
#include <memory>
#include <optional>

struct CommSettings;
class TNodeSession;
namespace Ui {
class TScanDlg;
}

// Lists the nodes that answer on the link the settings name, at its bit rate or across every
// rate the settings offer; the one picked is handed back to the settings dialog. The scan runs
// in the core, a step at a time from the event loop: each node is listed as it answers, and
// the stop button (or closing) ends it at the next step. It opens a link of its own and never
// changes the link in force; while it uses the same port or device, it holds the line, so what
// runs on the link in force waits until the dialog is gone.
class TScanDlg : public QDialog {
    Q_OBJECT
public:
    // settings: the link to scan (copied; a sweep steps the copy's bit rate); inForce: the
    // session whose hardware (a simulated node, the record) the scan shares.
    TScanDlg(const CommSettings& settings, TNodeSession& inForce, uint8_t priority,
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
    // Opens the scan's link at the rate; the status text.
    QString LinkText(int32_t rate);
    // The rate of the scanned link in its settings.
    int32_t Rate() const;

    std::unique_ptr<Ui::TScanDlg> Form;
    TNodeSession& InForce;
    bool Holding = false;
    std::unique_ptr<TNodeSession> Link; // the scan's own
    TNodeScanner Scanner;
    int32_t KeptRate = 0;
    std::optional<ScanHit> Choice;
    bool SweptRates = false;
    bool CloseWhenStopped = false;
};
