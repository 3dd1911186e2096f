// Names that lead to no file: a device, a link to one, a pipe-like endless source or a file
// far larger than a backup or settings file. Refused at once with a message; a device stays a
// device; a save through a link to a file writes that file and keeps the link.
#include "tests/cli/CliPrograms.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(FileCommands, WhatIsNoFileIsRefusedBeforeAnythingIsReadOrSent)
{
    QTemporaryDir dir;
    const QString toNull = dir.filePath("null.json");
    const QString toZero = dir.filePath("zero.json");
    ASSERT_TRUE(QFile::link("/dev/null", toNull));
    ASSERT_TRUE(QFile::link("/dev/zero", toZero));
    const QString big = dir.filePath("big.json");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(100 * 1024 * 1024)); // sparse
    }
    const QStringList base = {"--simulate", "--ini", dir.filePath("absent.INI")};
    struct Case {
        QStringList Args;
        const char* Said;
    };
    const Case cases[] = {
        {base + QStringList{"backup", toNull}, "is not a regular file"},
        {base + QStringList{"backup", "/dev/null"}, "is not a regular file"},
        {base + QStringList{"restore", "/dev/zero"}, "is not a regular file"},
        {base + QStringList{"restore", toZero}, "is not a regular file"},
        {base + QStringList{"compare", "/dev/urandom"}, "is not a regular file"},
        {base + QStringList{"compare", big}, "larger than 4 MiB"},
        {base + QStringList{"backup", dir.path()}, "is a folder"},
        {{"--simulate", "--ini", "/dev/zero", "read", "version"}, "is not a regular file"},
        {{"--simulate", "--ini", big, "read", "version"}, "larger than 4 MiB"},
    };
    for (const Case& c : cases) {
        const CliRun r = RunCli(c.Args);
        const std::string what = c.Args.join(' ').toStdString();
        EXPECT_EQ(r.Status, 2) << what << ": " << r.Err.toStdString(); // -1: it hung
        EXPECT_TRUE(r.Out.isEmpty()) << what;
        EXPECT_TRUE(r.Err.contains(QLatin1String(c.Said))) << what << ": " << r.Err.toStdString();
    }
    EXPECT_TRUE(QFileInfo(toNull).isSymLink());
    EXPECT_FALSE(QFileInfo("/dev/null").isFile());
}

TEST(FileCommands, ABackupThroughALinkWritesTheFileItNames)
{
    QTemporaryDir dir;
    const QString real = dir.filePath("node.json");
    const QString link = dir.filePath("latest.json");
    ASSERT_TRUE(QFile::link(real, link)); // the file itself comes with the first backup
    const QStringList base = {"--simulate", "--ini", dir.filePath("absent.INI")};
    for (int run = 0; run < 2; ++run) {
        const CliRun r = RunCli(base + QStringList{"backup", link});
        ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << run;
        EXPECT_TRUE(QFileInfo(real).isFile()) << run;
    }
    const CliRun same = RunCli(base + QStringList{"compare", link});
    EXPECT_EQ(same.Status, 0) << same.Err.toStdString();
}

} // namespace
