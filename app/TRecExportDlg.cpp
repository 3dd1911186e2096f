/*
 * Builds the export dialog from its form and, once it is accepted, answers from its radio buttons
 * which file format and which rows the caller wants.
 */
#include "app/TRecExportDlg.h"
#include "ui_TRecExportDlg.h"
#include "app/AppFont.h"

#include <QPushButton>

TRecExportDlg::TRecExportDlg(bool hasSelection, QWidget* parent)
    : QDialog(parent), Form(std::make_unique<Ui::TRecExportDlg>())
{
    setFont(AppFont::Font());
    Form->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Qt's own button words would stay English in the Chinese windows.
    Form->Buttons->button(QDialogButtonBox::Ok)->setText(tr("确定(&O)"));
    Form->Buttons->button(QDialogButtonBox::Cancel)->setText(tr("取消(&C)"));
    Form->SelectedRadio->setEnabled(hasSelection);
    // Rows already selected are taken as what the user wants, so they become the preset choice.
    if (hasSelection)
        Form->SelectedRadio->setChecked(true);
}

// Defaulted here, where the Ui type is complete, because unique_ptr needs that to delete the form.
TRecExportDlg::~TRecExportDlg() = default;

RecordFile::Format TRecExportDlg::Format() const
{
    return Form->LogRadio->isChecked() ? RecordFile::Format::CanLog : RecordFile::Format::Csv;
}

bool TRecExportDlg::SelectedOnly() const
{
    return Form->SelectedRadio->isChecked();
}
