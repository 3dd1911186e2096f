#include "app/TRecExportDlg.h"
#include "app/AppFont.h"

#include <QPushButton>

TRecExportDlg::TRecExportDlg(bool hasSelection, QWidget* parent) : QDialog(parent)
{
    setFont(AppFont::Font());
    setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Qt's own button words would stay English in the Chinese windows.
    Buttons->button(QDialogButtonBox::Ok)->setText(tr("确定(&O)"));
    Buttons->button(QDialogButtonBox::Cancel)->setText(tr("取消(&C)"));
    SelectedRadio->setEnabled(hasSelection);
    if (hasSelection)
        SelectedRadio->setChecked(true);
}

RecordFile::Format TRecExportDlg::Format() const
{
    return LogRadio->isChecked() ? RecordFile::Format::CanLog : RecordFile::Format::Csv;
}
