#include "app/TRecForm.h"
#include "app/AppFont.h"
#include "app/TRecordModel.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

TRecForm::TRecForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("通信记录"));
    setFont(AppFont::Font());
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(571, 414);

    Records = new TRecordModel(this);
    RecList = new QTableView(this);
    RecList->setObjectName(QStringLiteral("RecList"));
    RecList->setModel(Records);
    RecList->setShowGrid(true);
    RecList->setSelectionBehavior(QAbstractItemView::SelectRows);
    RecList->setSelectionMode(QAbstractItemView::SingleSelection);
    RecList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RecList->setWordWrap(false);
    RecList->setCornerButtonEnabled(false);
    // A million rows must scroll without per-row measuring: fixed heights, no resize to contents.
    QHeaderView* rows = RecList->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView* cols = RecList->horizontalHeader();
    cols->setSectionResizeMode(QHeaderView::Interactive);
    cols->setHighlightSections(false);
    cols->resizeSection(TRecordModel::NumberCol, 64);
    cols->resizeSection(TRecordModel::DirectionCol, 50);
    cols->resizeSection(TRecordModel::TimeCol, 70);
    cols->resizeSection(TRecordModel::IdCol, 70);
    cols->setStretchLastSection(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(RecList);
}

void TRecForm::AddRecord(bool sent, bool hasId, int32_t id, bool extended, int len,
                         const uint8_t* data)
{
    Records->AddRecord(sent, hasId, id, extended, len, data);
}

int32_t TRecForm::RunningNumber() const
{
    return Records->RunningNumber();
}
