#include "app/TRecForm.h"
#include "app/AppFont.h"
#include "app/TRecordModel.h"

#include <QHeaderView>
#include <QLocale>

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
    DroppedLabel->hide();
    connect(Records, &TRecordModel::RowsDropped, this, &TRecForm::ShowDropped);
}

void TRecForm::SetRecordLimit(int64_t rows)
{
    Records->SetLimit(rows > 0 ? rows : TRecordModel::DefaultLimit);
}

void TRecForm::SetLogFile(const QString& fileName)
{
    LogFileName = fileName;
    ShowDropped();
}

void TRecForm::ShowDropped()
{
    const int64_t dropped = Records->Dropped();
    if (dropped == 0)
        return;
    const QLocale locale;
    QString text = tr("较早的 %1 行已移出本窗口（内存中最多保留 %2 行）")
                       .arg(locale.toString(qlonglong(dropped)),
                            locale.toString(qlonglong(Records->Limit())));
    if (!LogFileName.isEmpty())
        text += tr("；它们在日志文件 %1 中").arg(LogFileName);
    DroppedLabel->setText(text);
    DroppedLabel->show();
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

int64_t TRecForm::RunningNumber() const
{
    return Records->RunningNumber();
}
