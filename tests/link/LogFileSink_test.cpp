// Continuous logging: frames reach the file as they happen, a file is continued rather than
// overwritten, and a failing file stops the logging but never the frames.
#include "link/LogFileSink.h"
#include "link/RecordFile.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/RecordingSink.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const uint8_t Request[] = {0x40, 0x0B, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00};
const uint8_t Reply[] = {0x43, 0x0B, 0x10, 0x00, 0x56, 0x32, 0x2E, 0x31};
const uint8_t Serial[] = {0xFE, 0xCA, 0x01, 0x1A, 0x00, 0x00, 0x00, 0x00, 0xE5, 0x0A};

void Exchange(ExchangeSink& sink)
{
    sink.LogSent(true, Request, 8, 0x601, false);
    sink.LogReceived(true, Reply, 8, 0x581, false);
}

std::vector<RecordFrame> Load(const QString& path)
{
    std::vector<RecordFrame> frames;
    QString error;
    EXPECT_TRUE(RecordFile::Load(path, &frames, &error)) << error.toStdString();
    return frames;
}

class LogFileSinkTest : public testing::Test {
protected:
    QTemporaryDir Dir;
    RecordingSink Next;
    LogFileSink Sink{&Next};
};

TEST_F(LogFileSinkTest, EachFrameIsInTheFileOnceShown)
{
    for (const char* name : {"run.csv", "run.log"}) {
        const QString path = Dir.filePath(name);
        QString error;
        ASSERT_TRUE(Sink.Open(path, &error)) << error.toStdString();
        Exchange(Sink);
        // Read while the sink still holds the file open: nothing waits in a buffer.
        const std::vector<RecordFrame> frames = Load(path);
        ASSERT_EQ(frames.size(), 2u) << name;
        EXPECT_TRUE(frames[0].Sent);
        EXPECT_EQ(frames[0].Id, 0x601);
        EXPECT_EQ(frames[0].Data, QByteArray(reinterpret_cast<const char*>(Request), 8));
        EXPECT_FALSE(frames[1].Sent);
        EXPECT_EQ(frames[1].Id, 0x581);
        EXPECT_LE(frames[0].TimeUs, frames[1].TimeUs);
        Sink.Close();
    }
    EXPECT_EQ(Next.Entries.size(), 4u); // every frame passed on as well
}

TEST_F(LogFileSinkTest, AFileIsContinuedWithItsNumbering)
{
    const QString path = Dir.filePath("run.csv");
    ASSERT_TRUE(Sink.Open(path, nullptr));
    Exchange(Sink);
    Sink.Close();
    ASSERT_TRUE(Sink.Open(path, nullptr));
    Sink.LogSent(false, Serial, 10, 1, false);
    const std::vector<RecordFrame> frames = Load(path);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[2].Number, 3);
    EXPECT_FALSE(frames[2].HasId);
    EXPECT_LE(frames[1].TimeUs, frames[2].TimeUs);
}

TEST_F(LogFileSinkTest, RefusesFilesItWouldSpoil)
{
    QFile other(Dir.filePath("notes.csv"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("a,b\n1,2\n");
    other.close();
    struct Case {
        QString Path;
        QString Error;
    };
    const Case cases[] = {
        {Dir.filePath("notes.csv"), "已有内容不是 CSV 记录"},
        {Dir.filePath("run.txt"), "扩展名应为 .csv 或 .log"},
        {Dir.filePath("missing/run.log"), "No such file or directory"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(Sink.Open(c.Path, &error));
        EXPECT_EQ(error, QStringLiteral("记录文件 %1：%2").arg(c.Path, c.Error));
        EXPECT_FALSE(Sink.IsLogging());
    }
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), "a,b\n1,2\n");
}

// Qt's own complaints, which would reach the CLI's stderr beside the real message.
std::vector<QString> QtWarnings;

void KeepWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        QtWarnings.push_back(text);
}

TEST_F(LogFileSinkTest, AFailedWriteStopsTheLoggingOnceAndTheFramesGoOn)
{
    QtWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(KeepWarning);
    // .log writes nothing on opening, so the first frame meets the limit.
    const QString path = Dir.filePath("full.log");
    std::vector<QString> reasons;
    Sink.SetFailureHandler([&](const QString& why) { reasons.push_back(why); });
    QString error;
    {
        const FileSizeLimit full(0);
        ASSERT_TRUE(Sink.Open(path, nullptr));
        Exchange(Sink);
        Exchange(Sink);
        // A CSV file meets it with its header, when it is opened.
        EXPECT_FALSE(Sink.Open(Dir.filePath("full.csv"), &error));
    }
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_EQ(reasons[0], QStringLiteral("记录文件 %1 已停止：File too large").arg(path));
    EXPECT_FALSE(Sink.IsLogging());
    EXPECT_EQ(Next.Entries.size(), 4u);
    EXPECT_EQ(error, QStringLiteral("记录文件 %1：File too large").arg(Dir.filePath("full.csv")));
    qInstallMessageHandler(previous);
    EXPECT_TRUE(QtWarnings.empty()) << QtWarnings.front().toStdString();
}

// A log is appended where it is; a device is no log file, also behind a link, and stays as it
// was.
TEST_F(LogFileSinkTest, ADeviceIsRefusedWithAReason)
{
    for (const char* device : {"/dev/null", "/dev/full"}) {
        const QString link = Dir.filePath(QStringLiteral("device%1.csv").arg(device[5]));
        ASSERT_TRUE(QFile::link(device, link));
        QString error;
        EXPECT_FALSE(Sink.Open(link, &error)) << device;
        EXPECT_TRUE(error.contains(QStringLiteral("不是普通文件"))) << error.toStdString();
        EXPECT_FALSE(Sink.IsLogging());
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
}

TEST_F(LogFileSinkTest, RS485FramesAreCountedOutOfACanLog)
{
    ASSERT_TRUE(Sink.Open(Dir.filePath("run.log"), nullptr));
    Sink.LogSent(false, Serial, 10, 1, false);
    Exchange(Sink);
    EXPECT_EQ(Sink.SkippedFrames(), 1);
    EXPECT_EQ(Load(Dir.filePath("run.log")).size(), 2u);
}

} // namespace
