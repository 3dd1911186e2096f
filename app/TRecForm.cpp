#include "app/TRecForm.h"
#include "app/AppFont.h"
#include "app/TRecordModel.h"

#include <QHeaderView>

TRecForm::TRecForm(QWidget* parent) : QDialog(parent)
{
    setFont(AppFont::Font());
    setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Records = new TRecordModel(this);
    RecList->setModel(Records);
    // A million rows must scroll without per-row measuring: fixed heights, no resize to contents.
    QHeaderView* rows = RecList->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView* cols = RecList->horizontalHeader();
    cols->setSectionResizeMode(QHeaderView::Interactive);
    cols->resizeSection(TRecordModel::NumberCol, 64);
    cols->resizeSection(TRecordModel::DirectionCol, 50);
    cols->resizeSection(TRecordModel::TimeCol, 70);
    cols->resizeSection(TRecordModel::IdCol, 70);
}

void TRecForm::AddRecord(bool sent, bool hasId, int32_t id, bool extended, int len,
                         const uint8_t* data)
{
    Records->AddRecord(sent, hasId, id, extended, len, data);
}

void TRecForm::AddMarker(const QString& text)
{
    Records->AddMarker(text);
}

int32_t TRecForm::RunningNumber() const
{
    return Records->RunningNumber();
}
