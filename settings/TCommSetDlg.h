#pragma once
#include "settings/CommSettings.h"

#include <QDialog>
#include <memory>

class QComboBox;

namespace Ui {
class TCommSetDlg;
}

// The modal communication-settings dialog over the live CommSettings its owner holds (and
// keeps longer than the dialog). Its controls come from the form file. Beyond the original
// layout: a port box that also takes a typed device path, the reply time-out, the QCanBus
// device ("plugin:interface") used while CAN runs without the adapter card, and the language
// of the windows.
class TCommSetDlg : public QDialog {
    Q_OBJECT
public:
    // Builds the dialog with its controls showing settings.
    explicit TCommSetDlg(::CommSettings& settings, QWidget* parent = nullptr);
    ~TCommSetDlg() override;

    ::CommSettings& Settings() { return Comm; }
    const ::CommSettings& Settings() const { return Comm; }

    // Takes the controls, then writes the file. Throws UserError (a node number that is no
    // hex number, or a file that cannot be written); nothing is written after a bad node number.
    bool SaveSettings();
    // Writes the settings as they stand, taking nothing from the controls. Throws UserError.
    void SaveCurrentSettings();
    void ShowSettings();
    // Throws ConvertError for a node number that is no hex number (steps before it stay done).
    void TakeSettings();
    // The settings as the controls show them, the live ones left as they are; a node number
    // that is no hex number keeps its old value. Throws UserError for a server address that
    // cannot be one.
    ::CommSettings ShownSettings();
    void FillBaudList(QComboBox* list) const { FillBaudList(Comm, list); }
    // The rates of the link the settings select, the one in force current.
    static void FillBaudList(const ::CommSettings& settings, QComboBox* list);
    // A node picked from a scan: its address, and with withRate the bit rate it answered at.
    void ShowScanHit(uint8_t node, int32_t baud, bool withRate);

signals:
    // The scan button: whoever owns the links scans the link the controls show.
    void ScanRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TCommSetDlg> Form;
    void SerialCheckClick();
    void CANCheckClick();
    void UpdateCanDeviceState();
    // COM1..COM4, then the machine's own serial ports, their /dev/serial/by-id names and the
    // device paths used since the start.
    // enumerate: also the ports the system has (slow; the dialog asks for them when shown).
    void RefreshPortList(bool enumerate = true);
    // The CAN device choices as "plugin:interface"; with scanPlugins, every QCanBus plugin's
    // devices too.
    void RefreshCanDevices(bool scanPlugins);
    ::CommSettings& Comm;
    QStringList KnownPaths;
    QString PortHint;
};
