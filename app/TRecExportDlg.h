#pragma once
#include "ui_TRecExportDlg.h"
#include "link/RecordFile.h"

#include <QDialog>

// Asks how to export the record: the file format and whether only the selected rows go.
class TRecExportDlg : public QDialog, public Ui::TRecExportDlg {
    Q_OBJECT
public:
    // hasSelection: whether "selected rows" can be chosen at all.
    TRecExportDlg(bool hasSelection, QWidget* parent = nullptr);

    RecordFile::Format Format() const;
    bool SelectedOnly() const { return SelectedRadio->isChecked(); }
};
