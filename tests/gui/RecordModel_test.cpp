#include "link/ExchangeText.h"
#include "app/TMainForm.h"
#include "app/TRecForm.h"
#include "app/TRecordModel.h"

#include <QLineEdit>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace {
struct FormatCase {
    const char* Name;
    bool HasId;
    int32_t Id;
    bool Extended;
    std::vector<uint8_t> Data;
    const char* Line;
    const char* IdText;
    const char* DataText;
};

const FormatCase FormatCases[] = {
    {"standard CAN", true, 0x625, false, {0x40, 0x00, 0x10, 0x01, 0, 0, 0, 0},
     "0625-4000100100000000", "0625", "4000100100000000"},
    {"extended CAN", true, 0x1F000025, true, {0x43, 0x0B, 0x10},
     "1F000025-430B10", "1F000025", "430B10"},
    {"long id, not extended", true, 0x18FF1234, false, {0x01, 0x02},
     "18FF1234-0102", "18FF1234", "0102"},
    {"extended short id padded", true, 0x5A5, true, {0xFF},
     "000005A5-FF", "000005A5", "FF"},
    {"top bit set shows 32 bits", true, static_cast<int32_t>(0x9F000605), true, {},
     "9F000605-", "9F000605", ""},
    {"serial frame", false, 0x01, false, {0xFE, 0xCA, 0x01, 0x10, 0, 0, 0, 0, 0xDB, 0x0A},
     "FECA011000000000DB0A", "01", "FECA011000000000DB0A"},
    {"zero-length data", true, 0x605, false, {}, "0605-", "0605", ""},
};

std::string Text(const QVariant& v)
{
    return v.toString().toStdString();
}
}

// The line of the exchange view and the record's columns, for each kind of frame.
TEST(RecordFormats, LineAndColumns)
{
    TRecordModel model;
    for (const FormatCase& c : FormatCases) {
        SCOPED_TRACE(c.Name);
        const int len = static_cast<int>(c.Data.size());
        EXPECT_EQ(ExchangeText::Line(c.HasId, c.Id, c.Extended, len, c.Data.data()).toStdString(),
                  c.Line);
        model.AddRecord(true, c.HasId, c.Id, c.Extended, len, c.Data.data());
        model.Flush();
        const int row = model.rowCount() - 1;
        EXPECT_EQ(Text(model.index(row, TRecordModel::IdCol).data()), c.IdText);
        EXPECT_EQ(Text(model.index(row, TRecordModel::DataCol).data()), c.DataText);
    }
}

TEST(RecordModel, ColumnsDirectionAndNumbering)
{
    TRecordModel model;
    const char* captions[] = {"编号", "方向", "时间", "ID", "数据"};
    ASSERT_EQ(model.columnCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Text(model.headerData(i, Qt::Horizontal, Qt::DisplayRole)), captions[i]);

    const uint8_t b[] = {0xAB};
    model.AddRecord(true, false, 0x25, false, 1, b);
    model.AddRecord(false, false, 0x25, false, 1, b);
    // Queued rows are counted at once but appear together with the flush.
    EXPECT_EQ(model.RunningNumber(), 2);
    EXPECT_EQ(model.rowCount(), 0);
    model.Flush();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(Text(model.index(0, TRecordModel::NumberCol).data()), "1");
    EXPECT_EQ(Text(model.index(1, TRecordModel::NumberCol).data()), "2");
    EXPECT_EQ(Text(model.index(0, TRecordModel::DirectionCol).data()), "发送");
    EXPECT_EQ(Text(model.index(1, TRecordModel::DirectionCol).data()), "接收");
    const QString time = model.index(0, TRecordModel::TimeCol).data().toString();
    EXPECT_FALSE(time.isEmpty());
    EXPECT_FALSE(time.contains(QLatin1Char('t'))) << time.toStdString();
}

TEST(RecordModel, FlushesByItselfInOneInsertion)
{
    TRecordModel model;
    int insertions = 0;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++insertions; });
    const uint8_t b[] = {1, 2, 3};
    for (int i = 0; i < 50; ++i)
        model.AddRecord(true, true, 0x600 + i, false, 3, b);
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.rowCount() == 50; }, 10000));
    EXPECT_EQ(insertions, 1);
}

TEST(RecordModel, LongFrameKeepsEveryByte)
{
    TRecordModel model;
    std::vector<uint8_t> frame(20);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint8_t>(i * 17);
    model.AddRecord(false, false, 3, false, 20, frame.data());
    model.Flush();
    EXPECT_EQ(model.RowData(0), QByteArray(reinterpret_cast<const char*>(frame.data()), 20));
    EXPECT_EQ(model.index(0, TRecordModel::DataCol).data().toString().size(), 40);
}

// Closing the window hides it; rows and numbering carry on across showings.
TEST(RecForm, KeepsRowsAndNumberingAcrossShowings)
{
    TRecForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("通信记录"));
    const uint8_t b[] = {0x10};
    form.AddRecord(true, false, 1, false, 1, b);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.close();
    EXPECT_FALSE(form.isVisible());
    form.AddRecord(false, false, 1, false, 1, b);
    form.show();
    form.Model()->Flush();
    ASSERT_EQ(form.Model()->rowCount(), 2);
    EXPECT_EQ(form.Model()->index(1, TRecordModel::NumberCol).data().toString(), QStringLiteral("2"));
    EXPECT_EQ(form.RunningNumber(), 2);
    form.close();
}

// Each line changes only with its own direction; both go to the record.
TEST(RecForm, ExchangeLinesAreIndependent)
{
    QTemporaryDir dir;
    TMainForm main(dir.filePath(QStringLiteral("none.INI")));
    TRecForm rec(&main);
    main.SetRecForm(&rec);
    const uint8_t sent[] = {0x40, 0x00, 0x10, 0x01, 0, 0, 0, 0};
    const uint8_t got[] = {0x4B, 0x00, 0x10, 0x01, 0x32, 0, 0, 0};
    main.ShowExchange(true, true, 0x625, false, 8, sent);
    EXPECT_EQ(main.CmdLabel->text(), QStringLiteral("0625-4000100100000000"));
    EXPECT_TRUE(main.RspLabel->text().isEmpty());
    main.LogReceived(true, got, 8, 0x5A5, false);
    EXPECT_EQ(main.CmdLabel->text(), QStringLiteral("0625-4000100100000000"));
    EXPECT_EQ(main.RspLabel->text(), QStringLiteral("05A5-4B00100132000000"));
    main.LogSent(false, sent, 0, 0x25, false);
    EXPECT_TRUE(main.CmdLabel->text().isEmpty());
    EXPECT_EQ(main.RspLabel->text(), QStringLiteral("05A5-4B00100132000000"));
    EXPECT_EQ(rec.RunningNumber(), 3);
    main.ClearExchangeView();
    EXPECT_TRUE(main.CmdLabel->text().isEmpty());
    EXPECT_TRUE(main.RspLabel->text().isEmpty());
}
