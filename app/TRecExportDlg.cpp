#include "app/TRecExportDlg.h"
#include "app/AppFont.h"

TRecExportDlg::TRecExportDlg(bool hasSelection, QWidget* parent) : QDialog(parent)
{
    setFont(AppFont::Font());
    setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    SelectedRadio->setEnabled(hasSelection);
    if (hasSelection)
        SelectedRadio->setChecked(true);
}

RecordFile::Format TRecExportDlg::Format() const
{
    return LogRadio->isChecked() ? RecordFile::Format::CanLog : RecordFile::Format::Csv;
}
