#pragma once
#include "link/RecordFile.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TRecExportDlg;
}

// Asks how to export the record: the file format and whether only the selected rows go.
class TRecExportDlg : public QDialog {
    Q_OBJECT
public:
    // hasSelection: whether "selected rows" can be chosen at all.
    TRecExportDlg(bool hasSelection, QWidget* parent = nullptr);
    ~TRecExportDlg() override;

    RecordFile::Format Format() const;
    bool SelectedOnly() const;

private:
    std::unique_ptr<Ui::TRecExportDlg> Form;
};
