// Files that are not files: devices, pipes, folders and huge files are refused before any
// read, and a save through a link writes the file it names.
#include "settings/PlainFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class PlainFileTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString Path(const char* name) const { return Dir.filePath(QString::fromLatin1(name)); }
    void Make(const char* name, const QByteArray& bytes) const
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(PlainFileTest, OnlyASmallRegularFileIsRead)
{
    Make("small.json", "{}\n");
    ASSERT_TRUE(QFile::link(Path("small.json"), Path("to-small.json")));
    ASSERT_TRUE(QFile::link("/dev/null", Path("to-null.json")));
    ASSERT_TRUE(QFile::link("/dev/zero", Path("to-zero.json")));
    ASSERT_EQ(mkfifo(Path("pipe.json").toLocal8Bit().constData(), 0600), 0);
    {
        // Sparse: the size says too large without filling the disk.
        QFile big(Path("big.INI"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(100 * 1024 * 1024));
    }
    struct Case {
        QString File;
        bool Read;
        const char* Reason;
    };
    const Case cases[] = {
        {Path("small.json"), true, ""},
        {Path("to-small.json"), true, ""},
        {"/dev/zero", false, "不是普通文件"},
        {"/dev/urandom", false, "不是普通文件"},
        {Path("to-null.json"), false, "不是普通文件"},
        {Path("to-zero.json"), false, "不是普通文件"},
        {Path("pipe.json"), false, "不是普通文件"},
        {Dir.path(), false, "是文件夹"},
        {Path("big.INI"), false, "大于 4 MiB"},
        {Path("absent.json"), false, "无法读取"},
    };
    for (const Case& c : cases) {
        QString why;
        QElapsedTimer took;
        took.start();
        const auto data = PlainFile::ReadAll(c.File, PlainFile::SmallFileLimit, &why);
        EXPECT_EQ(data.has_value(), c.Read) << c.File.toStdString();
        if (c.Read) {
            EXPECT_EQ(*data, QByteArray("{}\n"));
            EXPECT_TRUE(why.isEmpty());
        } else {
            EXPECT_TRUE(why.contains(QString::fromUtf8(c.Reason))) << why.toStdString();
            EXPECT_TRUE(why.contains(QDir::toNativeSeparators(c.File))) << why.toStdString();
        }
    }
    // Without a limit the size does not matter, the kind of file still does.
    EXPECT_TRUE(PlainFile::ReadAll(Path("small.json"), PlainFile::NoLimit, nullptr));
    EXPECT_FALSE(PlainFile::ReadAll("/dev/zero", PlainFile::NoLimit, nullptr));
}

TEST_F(PlainFileTest, ASaveGoesThroughALinkAndLeavesADeviceAlone)
{
    Make("real.json", "old");
    ASSERT_TRUE(QFile::link(Path("real.json"), Path("link.json")));
    ASSERT_TRUE(QFile::link(Path("link.json"), Path("chain.json")));
    ASSERT_TRUE(QFile::link(Path("later.json"), Path("dangling.json")));
    ASSERT_TRUE(QFile::link("/dev/null", Path("null.json")));
    ASSERT_TRUE(QDir(Dir.path()).mkdir("folder"));
    ASSERT_EQ(mkfifo(Path("pipe.json").toLocal8Bit().constData(), 0600), 0);
    struct Case {
        QString Given;
        QString Target; // empty: refused
    };
    const Case cases[] = {
        {Path("new.json"), Path("new.json")},
        {Path("real.json"), Path("real.json")},
        {Path("link.json"), Path("real.json")},
        {Path("chain.json"), Path("real.json")},
        {Path("dangling.json"), Path("later.json")},
        {Path("null.json"), {}}, // only asked, nothing written
        {"/dev/null", {}},
        {Path("pipe.json"), {}},
        {Path("folder"), {}},
    };
    for (const Case& c : cases) {
        QString why;
        EXPECT_EQ(PlainFile::SaveTarget(c.Given, &why), c.Target) << c.Given.toStdString();
        EXPECT_EQ(why.isEmpty(), !c.Target.isEmpty()) << why.toStdString();
    }
}

// A link planted in a shared sticky folder by another user is not followed, as the kernel's
// protected_symlinks would not follow it; the user's own link there, or one the folder's owner
// made, still is.
TEST_F(PlainFileTest, ASaveDoesNotFollowALinkAnotherUserPlantedInASharedFolder)
{
    const QString shared = Path("shared");
    ASSERT_TRUE(QDir(Dir.path()).mkdir("shared"));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    Make("victim.ini", "mine");
    const QString own = shared + "/own.ini";
    const QString planted = shared + "/planted.ini";
    ASSERT_TRUE(QFile::link(Path("victim.ini"), own));
    ASSERT_TRUE(QFile::link(Path("victim.ini"), planted));
    // Another user's link: only root can make one here.
    constexpr uid_t Other = 65534;
    if (::lchown(QFile::encodeName(planted).constData(), Other, Other) != 0)
        GTEST_SKIP() << "needs root to give a link to another user";
    QString why;
    EXPECT_EQ(PlainFile::SaveTarget(own, &why), Path("victim.ini")) << why.toStdString();
    EXPECT_TRUE(PlainFile::SaveTarget(planted, &why).isEmpty());
    EXPECT_TRUE(why.contains(planted)) << why.toStdString();
    // Through a link of one's own to the planted one: still refused.
    ASSERT_TRUE(QFile::link(planted, Path("to-planted.ini")));
    EXPECT_TRUE(PlainFile::SaveTarget(Path("to-planted.ini"), &why).isEmpty());
    // The same link in a folder that is not shared is followed.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0755), 0);
    EXPECT_EQ(PlainFile::SaveTarget(planted, &why), Path("victim.ini"));
    QFile victim(Path("victim.ini"));
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    EXPECT_EQ(victim.readAll(), "mine");
}

} // namespace
