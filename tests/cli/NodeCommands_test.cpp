// veldrin-cli's node commands against veldrin-node on all four links, and against the
// in-process simulated node.
#include "tests/cli/CliPrograms.h"

#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>

namespace {

struct Link {
    const char* Name;
    bool Can;
    bool Card;
};

void PrintTo(const Link& l, std::ostream* os)
{
    *os << l.Name;
}

const Link Links[] = {
    {"Rs485", false, false},
    {"Rs485Card", false, true},
    {"CanCard", true, true},
    {"Can", true, false},
};

class NodeCommandsTest : public testing::TestWithParam<Link> {
protected:
    // Starts veldrin-node for the link with extra options; false when it did not come up.
    bool StartNode(const QStringList& extra = {})
    {
        const Link& link = GetParam();
        QStringList nodeArgs;
        Base = {"--ini", Dir.filePath("absent.INI"), "--node", "01"};
        if (!link.Card && link.Can) {
            // A bus of its own for each test, so tests may run side by side.
            const QString name = QString::fromLatin1(
                testing::UnitTest::GetInstance()->current_test_info()->name());
            const QString dev = QStringLiteral("virtualcan:tcp://127.0.0.1:%1/can0")
                                    .arg(40000 + qHash(name) % 10000);
            nodeArgs << "--can" << dev;
            Base << "--can" << "--can-device" << dev << "--can-baud" << "250k";
        } else {
            nodeArgs << "--pty";
            if (link.Card)
                nodeArgs << "--card";
            Base << (link.Can ? "--can" : "--rs485") << "--baud" << "115200";
            if (link.Card)
                Base << "--card" << "--can-baud" << "250k";
        }
        const QString named = Node.Start(nodeArgs + extra);
        if (!link.Card && link.Can)
            return !named.isEmpty();
        Base << "--port" << named;
        return named.startsWith("/dev/");
    }

    CliRun Cli(const QStringList& args) { return RunCli(Base + args); }

    // The -v rows with the time of day taken out.
    static QString Rows(const QString& err)
    {
        static const QRegularExpression time("\\t\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\\t");
        return QString(err).replace(time, "\tT\t");
    }

    QTemporaryDir Dir;
    NodeProgram Node;
    QStringList Base;
};

TEST_P(NodeCommandsTest, CommandsPrintWhatTheMainWindowShows)
{
    ASSERT_TRUE(StartNode());
    const bool can = GetParam().Can;
    struct Case {
        QStringList Args;
        QString Out;
    };
    const Case cases[] = {
        {{"read", "version"}, "V2.1\n"},
        {{"read", "node"}, "01\n"},
        {{"read", "baud"}, can ? "20k\n" : "9600\n"},
        {{"read", "measure"}, "1.23\n25\n"},
        {{"write", "interval", "30"}, ""},
        {{"read", "interval"}, "30\n"},
        {{"write", "rangel", "-50"}, ""},
        {{"read", "rangel"}, "-50\n"},
        {{"write", "baud", can ? "500k" : "115.2k"}, ""},
        {{"read", "baud"}, can ? "500k\n" : "115.2k\n"},
        {{"write", "baud", "2"}, ""},
        {{"read", "baud"}, can ? "100k\n" : "38.4k\n"},
        {{"pwm", "12.34"}, "12.3\n"},
        {{"read", "pos"}, "12.3\n"},
        {{"zero"}, "12.3\n"},
        {{"read", "zero"}, "12.3\n"},
        {{"save"}, ""},
        {{"send", can ? "400B100000000000" : "1A00000000"},
         can ? "0581-430B100056322E31\n" : "FECA015A56322E310C0A\n"},
        // The raw form on CAN, awaiting node 1 by its request identifier; padded on RS485.
        {{"send", can ? "601 400B100000000000" : "1A"},
         can ? "0581-430B100056322E31\n" : "FECA015A56322E310C0A\n"},
        // Cut to ten digits on RS485; on CAN one byte to the node's request identifier, which
        // the node does not answer.
        {{"send", "1A00000000FF"}, can ? "" : "FECA015A56322E310C0A\n"},
    };
    for (const Case& c : cases) {
        const CliRun r = Cli(c.Args);
        const bool noReply = c.Out.isEmpty() && c.Args.first() == "send";
        EXPECT_EQ(r.Status, noReply ? 1 : 0) << c.Args.join(' ').toStdString() << ": " << r.Err.toStdString();
        EXPECT_EQ(r.Out, c.Out) << c.Args.join(' ').toStdString();
    }
}

TEST_P(NodeCommandsTest, VerboseRowsShowEachFrameOfTheExchange)
{
    ASSERT_TRUE(StartNode());
    const bool can = GetParam().Can;
    const CliRun r = Cli({"-v", "send", can ? "400B100000000000" : "1A00000000"});
    ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
    const QString expected = can ? "1\t发送\tT\t0601\t400B100000000000\n"
                                   "2\t接收\tT\t0581\t430B100056322E31\n"
                                 : "1\t发送\tT\t01\tFECA011A00000000E50A\n"
                                   "2\t接收\tT\t01\tFECA015A56322E310C0A\n";
    EXPECT_EQ(Rows(r.Err), expected);
    if (!can)
        return;
    // Extended identifiers carry the priority in bits 24 and up; the node answers in kind.
    const CliRun ext = Cli({"-v", "--ext", "--priority", "1F", "send", "400B100000000000"});
    ASSERT_EQ(ext.Status, 0) << ext.Err.toStdString();
    EXPECT_EQ(ext.Out, "1F000581-430B100056322E31\n");
    EXPECT_EQ(Rows(ext.Err), "1\t发送\tT\t1F000601\t400B100000000000\n"
                             "2\t接收\tT\t1F000581\t430B100056322E31\n");
}

TEST_P(NodeCommandsTest, SilentNodeFailsWithAReason)
{
    ASSERT_TRUE(StartNode({"--silent"}));
    for (const QStringList& args : {QStringList{"read", "version"}, QStringList{"save"},
                                    QStringList{"pwm", "5"}, QStringList{"send", "1A"}}) {
        const CliRun r = Cli(args);
        EXPECT_EQ(r.Status, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(r.Out.isEmpty());
        EXPECT_EQ(r.Err, QString("veldrin-cli: %1: 节点 01 未在 200 ms 内应答\n").arg(args.first()));
    }
}

TEST_P(NodeCommandsTest, MonitorPrintsPositionsAndStopsTheReports)
{
    ASSERT_TRUE(StartNode({"-v", "--interval", "20"}));
    ASSERT_EQ(Cli({"pwm", "-7.5"}).Status, 0);
    const CliRun r = Cli({"monitor", "--seconds", "1"});
    EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
    const QStringList lines = r.Out.split('\n', Qt::SkipEmptyParts);
    EXPECT_FALSE(lines.isEmpty());
    for (const QString& line : lines)
        EXPECT_EQ(line, "-7.5");
    // The node's own log of what it took in.
    const Link& link = GetParam();
    const QString stop = link.Can ? (link.Card ? "< FE AC 02 06 01 00 00 00 02 00 03 0A"
                                               : "< 1 [2] 02 00")
                                  : "< FE CA 01 02 00 00 00 00 CD 0A";
    EXPECT_TRUE(Node.WaitForLog(stop)) << Node.Log.right(2000).toStdString();
}

TEST_P(NodeCommandsTest, EveryAnswerBelongsToItsOwnRequest)
{
    if (GetParam().Can)
        GTEST_SKIP() << "the serial links' faults";
    const QString refused = "veldrin-cli: write: 节点 01 未接受写入的值，仍保持原值\n";
    struct Step {
        QStringList Args;
        int Status;
        QString Out;
        QString Err; // checked when not empty
    };
    struct Case {
        const char* Name;
        QStringList Node;
        std::vector<Step> Steps;
    };
    const Case cases[] = {
        {"reports and a late reply in flight", {"--delay", "60", "--interval", "20"},
         {{{"send", "0100000000"}, 1, "", ""}, {{"read", "version"}, 0, "V2.1\n", ""},
          {{"read", "zero"}, 0, "0.0\n", ""}}},
        {"a report before each reply", {"--report-before-reply"},
         {{{"read", "version"}, 0, "V2.1\n", ""}, {{"read", "node"}, 0, "01\n", ""}}},
        {"an answer to another request before each reply", {"--stale-reply"},
         {{{"read", "version"}, 0, "V2.1\n", ""}, {{"read", "node"}, 0, "01\n", ""}}},
        {"false frame starts before each frame", {"--false-starts"},
         {{{"read", "version"}, 0, "V2.1\n", ""}, {{"read", "node"}, 0, "01\n", ""}}},
        {"refused writes", {"--refuse-writes"},
         {{{"write", "interval", "30"}, 1, "", refused}, {{"read", "interval"}, 0, "50\n", ""},
          {{"write", "rangel", "-50"}, 1, "", refused}, {{"read", "rangel"}, 0, "-100\n", ""}}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(StartNode(c.Node)) << c.Name;
        for (const Step& step : c.Steps) {
            const CliRun r = Cli(step.Args);
            const std::string what = std::string(c.Name) + ": " + step.Args.join(' ').toStdString();
            EXPECT_EQ(r.Status, step.Status) << what << ": " << r.Err.toStdString();
            EXPECT_EQ(r.Out, step.Out) << what;
            if (!step.Err.isEmpty())
                EXPECT_EQ(r.Err, step.Err) << what;
        }
        Node.Stop();
    }
}

TEST_P(NodeCommandsTest, MonitorSaysWhenTheLineCarriesUnreadableBytes)
{
    if (GetParam().Can)
        GTEST_SKIP() << "the serial links' faults";
    // Every report arrives spoilt: nothing to print, but the line is not silent.
    ASSERT_TRUE(StartNode({"--bad-checksum", "--report-every", "5"}));
    const CliRun r = Cli({"monitor", "--seconds", "1"});
    EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Out.isEmpty());
    EXPECT_TRUE(r.Err.contains("unreadable bytes on the line")) << r.Err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Links, NodeCommandsTest, testing::ValuesIn(Links),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(NodeCommands, MonitorStopsTheReportsOnSigint)
{
    NodeProgram node;
    const QString pty = node.Start({"--pty", "-v", "--interval", "20"});
    ASSERT_TRUE(pty.startsWith("/dev/"));
    QTemporaryDir dir;
    QProcess cli;
    ASSERT_TRUE(StartCli(cli, {"--ini", dir.filePath("absent.INI"), "--port", pty, "--baud",
                               "115200", "--node", "01", "monitor"}));
    // A position line says the reports run; then Ctrl-C.
    QByteArray out;
    while (!out.contains('\n') && cli.waitForReadyRead(30000))
        out += cli.readAllStandardOutput();
    ASSERT_EQ(out.left(4), "0.0\n");
    ::kill(pid_t(cli.processId()), SIGINT);
    const CliRun r = FinishCli(cli);
    EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
    EXPECT_TRUE(node.WaitForLog("< FE CA 01 02 00 00 00 00 CD 0A"));
}

TEST(NodeCommands, EndlessCycleCountsUpUntilSigterm)
{
    QTemporaryDir dir;
    QProcess cli;
    ASSERT_TRUE(StartCli(cli, {"--ini", dir.filePath("absent.INI"), "--simulate", "--node", "01",
                               "cycle", "--pwm1", "1", "--pwm2", "2", "--interval", "10",
                               "--count", "0"}));
    QByteArray out;
    while (!out.contains("count 2\n") && cli.waitForReadyRead(30000))
        out += cli.readAllStandardOutput();
    cli.terminate();
    const CliRun r = FinishCli(cli);
    EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
    EXPECT_TRUE((out + r.Out.toUtf8()).startsWith("count 0\npwm 1.0\npwm 2.0\ncount 1\npwm 1.0\npwm 2.0\ncount 2\n"))
        << out.toStdString();
}

TEST(NodeCommands, BadInputExitsTwoBeforeTouchingTheLink)
{
    QTemporaryDir dir;
    // A port that does not exist: reaching the link would fail with status 1 instead.
    const QStringList base = {"--ini", dir.filePath("absent.INI"), "--port", "/dev/veldrin-none",
                              "--baud", "115200", "--node", "01"};
    struct Case {
        QStringList Args;
        QString Message; // in the first line of stderr
    };
    const Case cases[] = {
        {{"read"}, "one parameter expected"},
        {{"read", "speed"}, "unknown parameter 'speed'"},
        {{"write", "interval"}, "a parameter and a value expected"},
        {{"write", "interval", "300"}, "interval 300 too large"},
        {{"write", "interval", "-5"}, "bad interval '-5'"},
        {{"write", "interval", ""}, "'' is not a valid integer value"},
        {{"write", "node", "XYZ"}, "'$XYZ' is not a valid integer value"},
        {{"write", "node", "1234"}, "at most 3 hex digits"},
        {{"write", "rangel", "5"}, "bad range end '5'"},
        {{"write", "rangeh", "101"}, "bad range end '101'"},
        {{"write", "baud", "8"}, "bad bit rate '8'"},
        {{"write", "baud", "500k"}, "bad bit rate '500k'"}, // not on the RS485 list
        {{"write", "zero", "1"}, "unknown parameter 'zero'"},
        {{"pwm", "150"}, "150 is outside -100.0..100.0"},
        {{"pwm", "-100.1"}, "-100.1 is outside"},
        {{"pwm", "abc"}, "'abc' is not a valid floating point value"},
        {{"zero", "now"}, "unexpected argument 'now'"},
        {{"send"}, "a command text expected"},
        {{"--can", "send", "XYZ 00"}, "'$XYZ' is not a valid integer value"},
        {{"--can", "send", " 601 00"}, "'$' is not a valid integer value"},
        {{"cycle", "--pwm1", "150"}, "PWM1"},
        {{"cycle", "--pwm1", "x"}, "'x' is not a valid floating point value"},
        {{"cycle", "--interval", "0"}, "at least 1 ms"},
        {{"cycle", "--interval", "70000"}, "65535"},
        {{"cycle", "--count"}, "option --count needs a value"},
        {{"cycle", "--speed", "1"}, "unknown option --speed"},
        {{"monitor", "--seconds", "-1"}, "bad number of seconds '-1'"},
        {{"monitor", "5"}, "unexpected argument '5'"},
    };
    for (const Case& c : cases) {
        const CliRun r = RunCli(base + c.Args);
        const std::string what = c.Args.join(' ').toStdString();
        EXPECT_EQ(r.Status, 2) << what << ": " << r.Err.toStdString();
        EXPECT_TRUE(r.Out.isEmpty()) << what;
        EXPECT_TRUE(r.Err.section('\n', 0, 0).contains(c.Message)) << what << ": " << r.Err.toStdString();
    }
}

TEST(NodeCommands, LinkThatDoesNotOpenFailsWithOneLine)
{
    QTemporaryDir dir;
    const CliRun r = RunCli({"--ini", dir.filePath("absent.INI"), "--port", "/dev/veldrin-none",
                             "--baud", "115200", "--node", "01", "read", "version"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(r.Out.isEmpty());
    EXPECT_TRUE(r.Err.startsWith("veldrin-cli: read: RS485 /dev/veldrin-none 115200 未打开"))
        << r.Err.toStdString();
    EXPECT_EQ(r.Err.count('\n'), 1);
}

TEST(NodeCommands, SimulatedNodeNeedsNoHardware)
{
    QTemporaryDir dir;
    for (const QStringList& link : {QStringList{"--rs485"}, QStringList{"--rs485", "--card"},
                                    QStringList{"--can"}, QStringList{"--can", "--card"}}) {
        const QStringList base = QStringList{"--ini", dir.filePath("absent.INI"), "--simulate",
                                             "--node", "01"} + link;
        const std::string what = link.join(' ').toStdString();
        const CliRun version = RunCli(base + QStringList{"read", "version"});
        EXPECT_EQ(version.Status, 0) << what << version.Err.toStdString();
        EXPECT_EQ(version.Out, "V2.1\n") << what;
        // A counted cycle: PWM1 then PWM2, the count going down after each PWM2.
        const CliRun cycle = RunCli(base + QStringList{"cycle", "--pwm1", "10", "--pwm2", "-5.55",
                                                       "--interval", "20", "--count", "2"});
        EXPECT_EQ(cycle.Status, 0) << what << cycle.Err.toStdString();
        EXPECT_EQ(cycle.Out, "count 2\npwm 10.0\npwm -5.5\ncount 1\npwm 10.0\npwm -5.5\ncount 0\n")
            << what;
        const CliRun monitor = RunCli(base + QStringList{"monitor", "--seconds", "0.5"});
        EXPECT_EQ(monitor.Status, 0) << what;
        EXPECT_TRUE(monitor.Out.startsWith("0.0\n")) << what << monitor.Out.toStdString();
    }
}

} // namespace
