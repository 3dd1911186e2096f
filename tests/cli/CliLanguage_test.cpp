// The command line speaks one language per call: its own messages and the node's status texts.
#include "tests/cli/CliPrograms.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct LanguageCase {
    const char* Lang;     // the LANG of the call (LC_ALL and LANGUAGE unset)
    const char* Option;   // --lang, or nullptr
    bool Chinese;
};

CliRun RunWithLocale(const LanguageCase& c, QStringList args)
{
    if (c.Option)
        args.prepend(QStringLiteral("--lang=%1").arg(QLatin1String(c.Option)));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("LC_ALL");
    env.remove("LC_MESSAGES");
    env.remove("LANGUAGE");
    env.insert("LANG", QLatin1String(c.Lang));
    p.setProcessEnvironment(env);
    p.start(ProgramPath("veldrin-cli"), args);
    if (!p.waitForStarted(60000))
        return {};
    return FinishCli(p);
}

class CliLanguageTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(CliLanguageTest, FailedReadAndBadUsageInTheChosenLanguage)
{
    const LanguageCase c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString port = dir.filePath("no-such-port");
    const QStringList common{"--ini", dir.filePath("VeldrinE.INI"), "--rs485", "--port", port,
                             "--baud", "115200", "--node", "01"};

    const CliRun read = RunWithLocale(c, common + QStringList{"read", "version"});
    EXPECT_EQ(read.Status, 1) << read.Err.toStdString();
    EXPECT_TRUE(read.Err.contains(c.Chinese ? "未打开" : " not open")) << read.Err.toStdString();
    EXPECT_FALSE(read.Err.contains(c.Chinese ? " not open" : "未打开")) << read.Err.toStdString();
    // The platform's own reason stays as the platform words it.
    EXPECT_TRUE(read.Err.contains(port)) << read.Err.toStdString();

    const CliRun usage = RunWithLocale(c, common + QStringList{"read", "colour"});
    EXPECT_EQ(usage.Status, 2);
    EXPECT_TRUE(usage.Err.contains(c.Chinese ? "未知参数“colour”" : "unknown parameter 'colour'"))
        << usage.Err.toStdString();
    EXPECT_TRUE(usage.Err.contains(c.Chinese ? "用法：" : "usage:")) << usage.Err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Locales, CliLanguageTest,
                         ::testing::Values(LanguageCase{"zh_CN.UTF-8", nullptr, true},
                                           LanguageCase{"C", nullptr, false},
                                           LanguageCase{"en_US.UTF-8", nullptr, false},
                                           LanguageCase{"zh_CN.UTF-8", "en", false},
                                           LanguageCase{"C", "zh", true}));

TEST(CliLanguageOption, UnknownLanguageIsBadUsage)
{
    const CliRun r = RunCli({"--lang", "fr", "read", "version"});
    EXPECT_EQ(r.Status, 2);
    EXPECT_TRUE(r.Err.contains("bad language 'fr'")) << r.Err.toStdString();
}

} // namespace
