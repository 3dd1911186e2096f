#pragma once
#include "node/TNodeScanner.h"
#include "ui_TScanDlg.h"

#include <QDialog>
#include <optional>

struct CommSettings;
class TSerialMod;
class TCanLink;

// Lists the nodes that answer on the link the settings name, at its bit rate or across every
// rate the settings offer; the one picked is handed back to the settings dialog. The scan
// runs in this thread and lets the window breathe after every address.
class TScanDlg : public QDialog, public Ui::TScanDlg {
    Q_OBJECT
public:
    // settings: what the links are bound to; a sweep steps its bit rate and restores it.
    TScanDlg(CommSettings& settings, TSerialMod& serial, TCanLink& can, uint8_t priority,
             QWidget* parent = nullptr);

    // Scans now (the start button); returns when done or stopped.
    void RunScan();
    bool Running() const { return Scanning; }
    // The node chosen with the use button or a double click.
    std::optional<ScanHit> Picked() const { return Choice; }
    // Whether the hits carry a bit rate of their own (a sweep).
    bool Swept() const { return SweptRates; }

public slots:
    void reject() override;

private:
    void ShowEstimate();
    void UseCurrent();
    void UpdateButtons();
    QString LinkText() const;

    CommSettings& Settings;
    TSerialMod& Serial;
    TCanLink& Can;
    uint8_t Priority = 0;
    std::vector<ScanHit> Hits;
    std::optional<ScanHit> Choice;
    bool Scanning = false;
    bool StopAsked = false;
    bool SweptRates = false;
};
