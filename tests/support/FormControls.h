#pragma once
// The windows hold their forms privately: a test reaches a control by its object name, through
// Controls(window), whose members are named as the controls of the form.
#include "app/TRecForm.h"
#include "app/TRecExportDlg.h"
#include "app/TPlotForm.h"
#include "settings/TCommSetDlg.h"
#include "app/TParamForm.h"

#include <QAction>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QString>
#include <stdexcept>
#include <string>

// The control of that type and name that belongs to window itself (not to a window it owns).
// Throws, which fails the test, when there is none.
template <typename T> T* Control(const QWidget& window, const char* name)
{
    for (T* c : window.findChildren<T*>(QString::fromLatin1(name))) {
        const auto* w = qobject_cast<const QWidget*>(c);
        if ((w ? w->window() : c->parent()) == &window)
            return c;
    }
    throw std::runtime_error(std::string("no control named ") + name);
}

struct RecFormControls {
    const QWidget& W;
    QLabel* DroppedLabel = Control<QLabel>(W, "DroppedLabel");
    QToolButton* ExportBtn = Control<QToolButton>(W, "ExportBtn");
    QToolButton* OpenBtn = Control<QToolButton>(W, "OpenBtn");
    QToolButton* CopyBtn = Control<QToolButton>(W, "CopyBtn");
    QToolButton* ClearBtn = Control<QToolButton>(W, "ClearBtn");
    QLineEdit* FindEdit = Control<QLineEdit>(W, "FindEdit");
    QToolButton* FindPrevBtn = Control<QToolButton>(W, "FindPrevBtn");
    QToolButton* FindNextBtn = Control<QToolButton>(W, "FindNextBtn");
    QTableView* RecList = Control<QTableView>(W, "RecList");
    QLabel* MsgLabel = Control<QLabel>(W, "MsgLabel");
    QCheckBox* FollowCheck = Control<QCheckBox>(W, "FollowCheck");
    QCheckBox* LogCheck = Control<QCheckBox>(W, "LogCheck");
    QAction* ExportAct = Control<QAction>(W, "ExportAct");
    QAction* OpenAct = Control<QAction>(W, "OpenAct");
    QAction* CopyAct = Control<QAction>(W, "CopyAct");
    QAction* ClearAct = Control<QAction>(W, "ClearAct");
    QAction* FindAct = Control<QAction>(W, "FindAct");
    QAction* FindPrevAct = Control<QAction>(W, "FindPrevAct");
    QAction* FindNextAct = Control<QAction>(W, "FindNextAct");
};

inline RecFormControls Controls(const TRecForm& w)
{
    return {w};
}

struct RecExportDlgControls {
    const QWidget& W;
    QGroupBox* FormatBox = Control<QGroupBox>(W, "FormatBox");
    QRadioButton* CsvRadio = Control<QRadioButton>(W, "CsvRadio");
    QRadioButton* LogRadio = Control<QRadioButton>(W, "LogRadio");
    QLabel* LogNote = Control<QLabel>(W, "LogNote");
    QGroupBox* RowsBox = Control<QGroupBox>(W, "RowsBox");
    QRadioButton* AllRadio = Control<QRadioButton>(W, "AllRadio");
    QRadioButton* SelectedRadio = Control<QRadioButton>(W, "SelectedRadio");
    QDialogButtonBox* Buttons = Control<QDialogButtonBox>(W, "Buttons");
};

inline RecExportDlgControls Controls(const TRecExportDlg& w)
{
    return {w};
}

struct PlotFormControls {
    const QWidget& W;
    QLabel* WindowLabel = Control<QLabel>(W, "WindowLabel");
    QComboBox* WindowSel = Control<QComboBox>(W, "WindowSel");
    QCheckBox* PauseCheck = Control<QCheckBox>(W, "PauseCheck");
    QLabel* ValueLabel = Control<QLabel>(W, "ValueLabel");
    QPushButton* ClearBtn = Control<QPushButton>(W, "ClearBtn");
    QChartView* ChartView = Control<QChartView>(W, "ChartView");
    QLabel* CursorLabel = Control<QLabel>(W, "CursorLabel");
    QPushButton* ResetBtn = Control<QPushButton>(W, "ResetBtn");
    QPushButton* SaveBtn = Control<QPushButton>(W, "SaveBtn");
    QPushButton* ExportBtn = Control<QPushButton>(W, "ExportBtn");
};

inline PlotFormControls Controls(const TPlotForm& w)
{
    return {w};
}

struct CommSetDlgControls {
    const QWidget& W;
    QRadioButton* SerialCheck = Control<QRadioButton>(W, "SerialCheck");
    QComboBox* PortSel = Control<QComboBox>(W, "PortSel");
    QRadioButton* CANCheck = Control<QRadioButton>(W, "CANCheck");
    QLabel* Label1 = Control<QLabel>(W, "Label1");
    QComboBox* SerialBaudSel = Control<QComboBox>(W, "SerialBaudSel");
    QLabel* Label2 = Control<QLabel>(W, "Label2");
    QLineEdit* CommNodeEdit = Control<QLineEdit>(W, "CommNodeEdit");
    QPushButton* ScanBtn = Control<QPushButton>(W, "ScanBtn");
    QComboBox* CANBaudSel = Control<QComboBox>(W, "CANBaudSel");
    QPushButton* OkBtn = Control<QPushButton>(W, "OkBtn");
    QPushButton* CancelBtn = Control<QPushButton>(W, "CancelBtn");
    QCheckBox* ExtCheck = Control<QCheckBox>(W, "ExtCheck");
    QCheckBox* CardCheck = Control<QCheckBox>(W, "CardCheck");
    QLabel* ReplyTimeoutLabel = Control<QLabel>(W, "ReplyTimeoutLabel");
    QSpinBox* ReplyTimeoutEdit = Control<QSpinBox>(W, "ReplyTimeoutEdit");
    QLabel* CanDeviceLabel = Control<QLabel>(W, "CanDeviceLabel");
    QComboBox* CanDeviceSel = Control<QComboBox>(W, "CanDeviceSel");
    QLabel* LanguageLabel = Control<QLabel>(W, "LanguageLabel");
    QComboBox* LanguageSel = Control<QComboBox>(W, "LanguageSel");
};

inline CommSetDlgControls Controls(const TCommSetDlg& w)
{
    return {w};
}

struct ParamFormControls {
    const QWidget& W;
    QLabel* LinkLabel = Control<QLabel>(W, "LinkLabel");
    QTableView* ParamView = Control<QTableView>(W, "ParamView");
    QPushButton* ReadRowBtn = Control<QPushButton>(W, "ReadRowBtn");
    QLabel* ValueLabel = Control<QLabel>(W, "ValueLabel");
    QLineEdit* ValueEdit = Control<QLineEdit>(W, "ValueEdit");
    QPushButton* WriteRowBtn = Control<QPushButton>(W, "WriteRowBtn");
    QPushButton* ReadAllBtn = Control<QPushButton>(W, "ReadAllBtn");
    QPushButton* StopBtn = Control<QPushButton>(W, "StopBtn");
    QProgressBar* ReadBar = Control<QProgressBar>(W, "ReadBar");
    QGroupBox* BackupGroup = Control<QGroupBox>(W, "BackupGroup");
    QPushButton* BackupBtn = Control<QPushButton>(W, "BackupBtn");
    QPushButton* RestoreBtn = Control<QPushButton>(W, "RestoreBtn");
    QPushButton* CompareBtn = Control<QPushButton>(W, "CompareBtn");
    QCheckBox* LinkRowsCheck = Control<QCheckBox>(W, "LinkRowsCheck");
    QCheckBox* SaveCheck = Control<QCheckBox>(W, "SaveCheck");
    QCheckBox* ForceCheck = Control<QCheckBox>(W, "ForceCheck");
    QTreeWidget* DiffList = Control<QTreeWidget>(W, "DiffList");
    QLabel* ResultLabel = Control<QLabel>(W, "ResultLabel");
    QPushButton* CloseBtn = Control<QPushButton>(W, "CloseBtn");
};

inline ParamFormControls Controls(const TParamForm& w)
{
    return {w};
}
