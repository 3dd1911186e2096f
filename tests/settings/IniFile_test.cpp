#include "settings/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include "tests/support/TempIniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    TempIniFile file;
    QString path = file.Path();

    void Put(const QByteArray& bytes) { ASSERT_TRUE(file.Put(bytes)); }
    QByteArray Get() { return file.Get(); }
};

TEST_F(IniFileTest, EditKeepsEveryOtherByte)
{
    Put("\xEF\xBB\xBF; kept comment\r\n"
        "[Set]\r\n"
        "Unknown=keep me\r\n"
        "nodeaddr = 5\r\n"
        "NodeAddr=6\r\n"
        "\r\n"
        "[Other]\r\n"
        "x=1\r\n"
        "[Timer]\r\n"
        "Inter=100");
    IniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("set", "NODEADDR", -1), 5); // first of a duplicate, any case
    ini.WriteInteger("Set", "NodeAddr", 37);
    ini.WriteBool("Set", "IsCard", true);  // missing key: after the section's last key
    ini.WriteInteger("Timer", "Inter", 7); // last line without a line end
    ini.WriteInteger("Timer", "Timers", -3);
    ini.WriteString("New", "K", "v"); // missing section: appended
    QString error;
    ASSERT_TRUE(ini.Save(&error)) << error.toStdString();
    EXPECT_EQ(Get(), QByteArray("\xEF\xBB\xBF; kept comment\r\n"
                                "[Set]\r\n"
                                "Unknown=keep me\r\n"
                                "nodeaddr = 37\r\n"
                                "NodeAddr=6\r\n"
                                "IsCard=1\r\n"
                                "\r\n"
                                "[Other]\r\n"
                                "x=1\r\n"
                                "[Timer]\r\n"
                                "Inter=7\r\n"
                                "Timers=-3\r\n"
                                "[New]\r\n"
                                "K=v\r\n"));
}

TEST_F(IniFileTest, ReadsIntegersLikeTheProfileFunctions)
{
    Put("[S]\nhex1=0x1F\nhex2=$1f\nneg=-500\nblank=  42  \nquoted=\"9\"\nword=abc\nempty=\n"
        "big=99999999999\ncomment=5 ; five\n; hidden=1\n[T]\nother=3\n");
    const IniFile ini(path);
    struct Case {
        const char* key;
        int32_t value;
    };
    const Case cases[] = {{"hex1", 31}, {"hex2", 31}, {"neg", -500}, {"blank", 42},
                          {"quoted", 9}, {"word", -1}, {"empty", -1}, {"big", -1},
                          {"comment", -1}, {"hidden", -1}, {"other", -1}, {"missing", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadInteger("S", c.key, -1), c.value) << c.key;
    EXPECT_TRUE(ini.ReadBool("S", "hex1", false));
    EXPECT_FALSE(ini.ReadBool("S", "empty", false)); // no number keeps the default
    EXPECT_TRUE(ini.ReadBool("S", "word", true));
    EXPECT_EQ(ini.ReadInteger("Nowhere", "x", 12), 12);
}

TEST_F(IniFileTest, GarbageLoadsAndSurvivesSave)
{
    QByteArray longLine(2 * 1024 * 1024, 'q');
    QByteArray binary;
    for (int i = 0; i < 256; ++i)
        binary += char(i);
    const QByteArray cases[] = {
        binary,
        binary + QByteArray("\n[Set]\0\nNodeAddr=\0\x01\n", 20) + binary,
        longLine,
        "no sections at all\nkey=value\n",
        "[\n=\n[]\n]=[\n==\n\r\r\n",
        QByteArray("\0\0\0\0", 4),
    };
    for (const QByteArray& garbage : cases) {
        Put(garbage);
        IniFile ini(path);
        EXPECT_EQ(ini.ReadInteger("Set", "PortNo", 9), 9);
        ini.WriteInteger("Set", "PortNo", 3);
        ASSERT_TRUE(ini.Save());
        const QByteArray saved = Get();
        // Whatever was there is still there, byte for byte and in order, and the key reads back.
        qsizetype from = 0;
        for (const QByteArray& line : garbage.split('\n')) {
            from = saved.indexOf(line, from);
            ASSERT_GE(from, 0) << "lost line of " << garbage.left(40).toHex().constData();
            from += line.size();
        }
        EXPECT_EQ(IniFile(path).ReadInteger("Set", "PortNo", 9), 3);
    }
}

TEST_F(IniFileTest, TextValuesReadBackAsWritten)
{
    // The reader drops blanks at either end and one pair of enclosing quotes, so such values
    // must be written so that they come back whole.
    const QString values[] = {"plain", "\"quoted\"", "\"\"", "\"", " lead", "trail ",
                              "\t\"both\"\t", "in\"side", "a = b ; c", ""};
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        Put("[Set]\r\nPortName=old\r\n");
        IniFile ini(path);
        ini.WriteString("Set", "PortName", value);
        ini.WriteString("Set", "CanPlugin", value);
        ASSERT_TRUE(ini.Save());
        const IniFile back(path);
        EXPECT_EQ(back.ReadString("Set", "PortName", "missing"), value);
        EXPECT_EQ(back.ReadString("Set", "CanPlugin", "missing"), value);
    }
    // Plain values are written as they stand.
    IniFile ini(path);
    ini.WriteString("Set", "PortName", "/dev/ttyUSB0");
    EXPECT_TRUE(ini.ToBytes().contains("\r\nPortName=/dev/ttyUSB0\r\n"));
    // A line break cannot be held: it would start a key or section of its own.
    {
        Put("[Set]\nPortName=old\n");
        IniFile ini(path);
        ini.WriteString("Set", "PortName", "/dev/a\r\n[Set]\nIsCAN=1");
        ASSERT_TRUE(ini.Save());
        const IniFile back(path);
        EXPECT_EQ(back.ReadString("Set", "PortName", "missing"), "/dev/a  [Set] IsCAN=1");
        EXPECT_FALSE(back.Value("Set", "IsCAN").has_value());
    }
    // A carriage return inside a line, left by a hand edit, reads as that blank already.
    {
        Put("[Set]\r\nPortName=\"/dev/a\"\r\x0eIsCAN=1\r\n");
        IniFile ini(path);
        const QString read = ini.ReadString("Set", "PortName", "missing");
        EXPECT_EQ(read, "\"/dev/a\" \x0eIsCAN=1");
        ini.WriteString("Set", "PortName", read);
        ASSERT_TRUE(ini.Save());
        EXPECT_EQ(IniFile(path).ReadString("Set", "PortName", "missing"), read);
    }
}

TEST_F(IniFileTest, MissingFileReadsEmptyAndSaveCreatesIt)
{
    IniFile ini(path);
    EXPECT_TRUE(ini.Readable());
    EXPECT_EQ(ini.ReadString("Set", "PortName", "dflt"), "dflt");
    ini.WriteString("Set", "PortName", "/dev/ttyUSB0");
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(Get(), QByteArray("[Set]\nPortName=/dev/ttyUSB0\n"));
}

TEST_F(IniFileTest, FailedSaveNamesTheFileAndLeavesNothingBehind)
{
    // Tests run as root, so permissions do not stop a write; a parent that is a file does.
    const QString blocker = file.FilePath("plainfile");
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a folder");
    }
    const QString bad = blocker + "/VeldrinE.INI";
    IniFile ini(bad);
    ini.WriteInteger("Set", "PortNo", 1);
    QString error;
    EXPECT_FALSE(ini.Save(&error));
    EXPECT_TRUE(error.startsWith("Error writing " + QDir::toNativeSeparators(bad) + ": "))
        << error.toStdString();
    EXPECT_GT(error.size(), QString("Error writing " + bad + ": ").size());

    // A successful save leaves only the file itself (no temporary beside it).
    IniFile good(path);
    good.WriteInteger("Set", "PortNo", 1);
    ASSERT_TRUE(good.Save());
    EXPECT_EQ(QDir(file.DirPath()).entryList(QDir::Files | QDir::Hidden).size(), 2); // plainfile + ini
}

// A save through a link replaces the file it names and keeps the link; what is no file behind
// the name is refused and stays; neither a device nor a huge file is read.
TEST_F(IniFileTest, DevicesAndLinksAreNotReplacedOrReadWhole)
{
    Put("[Set]\nIsCAN=1\n");
    const QString link = file.FilePath("Linked.INI");
    ASSERT_TRUE(QFile::link(path, link));
    IniFile linked(link);
    linked.WriteInteger("Set", "NodeAddr", 5);
    QString error;
    ASSERT_TRUE(linked.Save(&error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Get(), QByteArray("[Set]\nIsCAN=1\nNodeAddr=5\n"));

    // A pipe stands for a device: a test must not risk a real one.
    const QString pipe = file.FilePath("pipe");
    ASSERT_EQ(mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    const QString toPipe = file.FilePath("Pipe.INI");
    ASSERT_TRUE(QFile::link(pipe, toPipe));
    for (const QString& notFile : {toPipe, pipe}) {
        IniFile ini(notFile);
        ini.WriteInteger("Set", "NodeAddr", 5);
        EXPECT_FALSE(ini.Save(&error));
        EXPECT_TRUE(error.contains("不是普通文件")) << error.toStdString();
    }
    EXPECT_TRUE(QFileInfo(toPipe).isSymLink());
    EXPECT_FALSE(QFileInfo(pipe).isFile());

    QFile big(file.FilePath("Big.INI"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(100 * 1024 * 1024)); // sparse
    big.close();
    for (const QString& unreadable : {QStringLiteral("/dev/zero"), file.FilePath("Big.INI")}) {
        const IniFile ini(unreadable);
        EXPECT_FALSE(ini.Readable()) << unreadable.toStdString();
        EXPECT_FALSE(ini.ReadProblem().isEmpty());
        EXPECT_FALSE(ini.Save(&error)); // never replaced by a file holding only our keys
    }
}

} // namespace
