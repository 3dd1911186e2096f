// The record's file formats: what is written, what is read back, and files that are refused.
#include "link/RecordFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

RecordFrame Frame(int64_t number, int64_t us, bool sent, bool hasId, uint32_t id, bool ext,
                  const QByteArray& hex)
{
    return {number, us, sent, hasId, ext, static_cast<int32_t>(id), QByteArray::fromHex(hex)};
}

// A run as a bench sees it: RS485 frames, standard and extended CAN frames, an empty one.
std::vector<RecordFrame> BenchRun()
{
    return {
        Frame(1, 1702650000123456, true, false, 0x01, false, "FECA011A00000000E50A"),
        Frame(2, 1702650000123999, false, false, 0x01, false, "FECA015A56322E310C0A"),
        Frame(3, 1702650000200000, true, true, 0x625, false, "400B100000000000"),
        Frame(4, 1702650000200017, false, true, 0x1F000581, true, "430B100056322E31"),
        Frame(5, 1702650001000000, true, true, 0x005, false, ""),
    };
}

TEST(RecordFile, CsvLinesAreTheRecordsColumns)
{
    QByteArray text = RecordFile::CsvHeader();
    for (const RecordFrame& f : BenchRun())
        text += RecordFile::CsvLine(f);
    EXPECT_EQ(text, "number,timestamp,direction,id,extended,data\n"
                    "1,1702650000.123456,tx,01,0,FECA011A00000000E50A\n"
                    "2,1702650000.123999,rx,01,0,FECA015A56322E310C0A\n"
                    "3,1702650000.200000,tx,625,0,400B100000000000\n"
                    "4,1702650000.200017,rx,1F000581,1,430B100056322E31\n"
                    "5,1702650001.000000,tx,005,0,\n");
}

TEST(RecordFile, CanLogHoldsOnlyCanFrames)
{
    std::vector<RecordFrame> frames = BenchRun();
    // Not CAN frames: wider identifiers than the frame carries, more than 8 bytes.
    frames.push_back(Frame(6, 1702650002000000, true, true, 0xFF000601, true, "40"));
    frames.push_back(Frame(7, 1702650002000000, true, true, 0x1234, false, "40"));
    frames.push_back(Frame(8, 1702650002000000, true, true, 0x601, false, "000102030405060708"));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    RecordFile::Counts counts;
    ASSERT_TRUE(RecordFile::Write(buffer, RecordFile::Format::CanLog, frames, &counts, nullptr));
    EXPECT_EQ(counts.Written, 3);
    EXPECT_EQ(counts.Skipped, 5);
    EXPECT_EQ(buffer.data(), "(1702650000.200000) can0 625#400B100000000000 T\n"
                             "(1702650000.200017) can0 1F000581#430B100056322E31 R\n"
                             "(1702650001.000000) can0 005# T\n");
}

TEST(RecordFile, WhatIsSavedIsReadBack)
{
    QTemporaryDir dir;
    const std::vector<RecordFrame> run = BenchRun();
    for (const char* name : {"run.csv", "run.log", "RUN.LOG"}) {
        const QString path = dir.filePath(name);
        const RecordFile::Format format = *RecordFile::FormatOf(path);
        QString error;
        ASSERT_TRUE(RecordFile::Save(path, format, run, nullptr, &error)) << error.toStdString();
        std::vector<RecordFrame> back;
        ASSERT_TRUE(RecordFile::Load(path, &back, &error)) << error.toStdString();
        std::vector<RecordFrame> expected = run;
        if (format == RecordFile::Format::CanLog) {
            // The log has no RS485 frames and numbers what it holds.
            expected.erase(expected.begin(), expected.begin() + 2);
            for (size_t i = 0; i < expected.size(); ++i)
                expected[i].Number = int64_t(i) + 1;
        }
        EXPECT_EQ(back, expected) << name;
    }
}

TEST(RecordFile, LogLinesOfOtherToolsAreRead)
{
    // As candump -L writes them: no direction (taken as received), lower-case hex, CRLF.
    std::vector<RecordFrame> frames;
    QString error;
    ASSERT_TRUE(RecordFile::Read("(1702650000.5) vcan0 1f000581#430b1000\r\n\n"
                                 "(1702650000.600000) can1 7FF#00 T\n",
                                 RecordFile::Format::CanLog, &frames, &error))
        << error.toStdString();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], Frame(1, 1702650000500000, false, true, 0x1F000581, true, "430B1000"));
    EXPECT_EQ(frames[1], Frame(2, 1702650000600000, true, true, 0x7FF, false, "00"));
}

TEST(RecordFile, BadFilesAreRefusedByLine)
{
    const QByteArray head = "number,timestamp,direction,id,extended,data\n";
    const QByteArray good = "1,1702650000.123456,tx,625,0,4000\n";
    struct Case {
        const char* Name;
        RecordFile::Format Format;
        QByteArray Text;
        const char* Error;
    };
    using F = RecordFile::Format;
    const Case cases[] = {
        {"empty csv", F::Csv, "", "第 1 行：文件为空"},
        {"no header", F::Csv, good, "第 1 行：表头应为 number,timestamp,direction,id,extended,data"},
        {"truncated", F::Csv, head + good + "2,1702650000.2", "第 3 行：行不完整（文件被截断）"},
        {"columns", F::Csv, head + good + "2,1702650000.2,rx,625,0\n", "第 3 行：应有 6 列，实有 5 列"},
        {"binary", F::Csv, head + QByteArray("\x00\x01\xFE\xFF\n", 5), "第 2 行：不是文本"},
        {"number", F::Csv, head + "0,1702650000.1,tx,625,0,40\n", "第 2 行：编号无效"},
        {"time", F::Csv, head + "1,17026x0000.1,tx,625,0,40\n", "第 2 行：时间戳无效"},
        {"direction", F::Csv, head + "1,1702650000.1,TX,625,0,40\n", "第 2 行：方向应为 tx 或 rx"},
        {"id", F::Csv, head + "1,1702650000.1,tx,123456789,0,40\n", "第 2 行：ID 无效"},
        {"extended rs485", F::Csv, head + "1,1702650000.1,tx,01,1,40\n", "第 2 行：扩展标志无效"},
        {"odd hex", F::Csv, head + "1,1702650000.1,tx,625,0,400\n", "第 2 行：数据无效"},
        {"not a log", F::CanLog, "625#4000\n", "第 1 行：不是 candump 记录行"},
        {"log truncated", F::CanLog, "(1702650000.1) can0 625#40\n(1702650000.2) can0 6", "第 2 行：行不完整（文件被截断）"},
        {"fd frame", F::CanLog, "(1702650000.1) can0 625##140\n", "第 1 行：只能读取经典 CAN 数据帧"},
        {"remote frame", F::CanLog, "(1702650000.1) can0 625#R\n", "第 1 行：只能读取经典 CAN 数据帧"},
        {"wide standard", F::CanLog, "(1702650000.1) can0 8FF#40\n", "第 1 行：ID 无效"},
        {"long data", F::CanLog, "(1702650000.1) can0 625#000102030405060708\n", "第 1 行：数据无效"},
        {"log stamp", F::CanLog, "1702650000.1 can0 625#40\n", "第 1 行：时间戳无效"},
    };
    for (const Case& c : cases) {
        std::vector<RecordFrame> frames = BenchRun(); // what a window shows stays as it is
        QString error;
        EXPECT_FALSE(RecordFile::Read(c.Text, c.Format, &frames, &error)) << c.Name;
        EXPECT_EQ(error.toStdString(), c.Error) << c.Name;
        EXPECT_EQ(frames, BenchRun()) << c.Name;
    }
}

TEST(RecordFile, LoadAndSaveNameTheFile)
{
    QTemporaryDir dir;
    const QString bad = dir.filePath("bad.csv");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("number,timestamp,direction,id,extended,data\nx\n");
    f.close();
    QString error;
    EXPECT_FALSE(RecordFile::Load(bad, nullptr, &error));
    EXPECT_EQ(error, bad + "：第 2 行：应有 6 列，实有 1 列");
    EXPECT_FALSE(RecordFile::Load(dir.filePath("absent.log"), nullptr, &error));
    EXPECT_TRUE(error.startsWith(dir.filePath("absent.log") + " 未能打开：")) << error.toStdString();
    const QString unwritable = dir.filePath("no/such/dir/run.csv");
    EXPECT_FALSE(RecordFile::Save(unwritable, RecordFile::Format::Csv, BenchRun(), nullptr, &error));
    EXPECT_TRUE(error.startsWith(unwritable + " 未能写入：")) << error.toStdString();
}

// An export through a link to a file replaces that file and keeps the link; one to something
// else (a pipe here: a test must not risk a real device) is refused and it stays; a device is
// never opened as a record (it would not end).
TEST(RecordFile, DevicesAreNeitherReplacedNorRead)
{
    QTemporaryDir dir;
    const QString real = dir.filePath("run.csv");
    const QString link = dir.filePath("latest.csv");
    const QString pipe = dir.filePath("pipe");
    ASSERT_EQ(mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    const QString toPipe = dir.filePath("pipe.csv");
    const QString toZero = dir.filePath("zero.log");
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(QFile::link(pipe, toPipe));
    ASSERT_TRUE(QFile::link("/dev/zero", toZero));
    QString error;
    ASSERT_TRUE(RecordFile::Save(link, RecordFile::Format::Csv, BenchRun(), nullptr, &error))
        << error.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    std::vector<RecordFrame> back;
    ASSERT_TRUE(RecordFile::Load(real, &back, &error)) << error.toStdString();
    EXPECT_EQ(back.size(), BenchRun().size());

    for (const QString& notFile : {toPipe, pipe}) {
        EXPECT_FALSE(RecordFile::Save(notFile, RecordFile::Format::Csv, BenchRun(), nullptr, &error));
        EXPECT_TRUE(error.contains("不是普通文件")) << error.toStdString();
    }
    EXPECT_TRUE(QFileInfo(toPipe).isSymLink());
    EXPECT_FALSE(QFileInfo(pipe).isFile());
    for (const QString& device : {toZero, QStringLiteral("/dev/urandom")}) {
        EXPECT_FALSE(RecordFile::Load(device, nullptr, &error));
        EXPECT_TRUE(error.contains("不是普通文件")) << error.toStdString();
    }
}

} // namespace
