#include "cli/CliOptions.h"
#include "cli/CliLanguage.h"

#include "settings/BaudTables.h"
#include "settings/CommSettings.h"
#include "settings/Convert.h"
#include "settings/SettingsFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

namespace {

// A hex byte as typed in the GUI's hex fields, with or without "$" / "0x".
std::optional<uint8_t> HexByte(QString text)
{
    text = text.trimmed();
    if (text.startsWith(u'$'))
        text.remove(0, 1);
    else if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        text.remove(0, 2);
    if (text.isEmpty() || text.startsWith(u'-') || text.startsWith(u'+'))
        return std::nullopt;
    const auto v = ParseInt(QStringLiteral("$") + text);
    if (!v || *v < 0 || *v > 0xFF)
        return std::nullopt;
    return uint8_t(*v);
}

// A rate as a number of bit/s or as the item text of the given list ("115.2k", "500k").
std::optional<int32_t> Rate(const QString& text, const QStringList& items, const int32_t* rates)
{
    for (qsizetype at = 0; at < items.size(); ++at)
        if (items[at].compare(text.trimmed(), Qt::CaseInsensitive) == 0)
            return rates[at];
    const auto v = ParseInt(text);
    if (!v || *v <= 0)
        return std::nullopt;
    return v;
}

} // namespace

bool CliOptions::Parse(const QStringList& args, QString* error)
{
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString arg = args[i];
        if (optionsEnded || !arg.startsWith(u'-') || arg == u'-') {
            if (Command.isEmpty())
                Command = arg;
            else
                CommandArgs << arg;
            continue;
        }
        if (arg == QStringLiteral("--")) {
            optionsEnded = true;
            continue;
        }
        std::optional<QString> inlineValue;
        if (arg.startsWith(QStringLiteral("--")) && arg.contains(u'=')) {
            inlineValue = arg.mid(arg.indexOf(u'=') + 1);
            arg = arg.left(arg.indexOf(u'='));
        }
        auto value = [&]() -> std::optional<QString> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 < args.size())
                return args[++i];
            return std::nullopt;
        };
        auto flag = [&](auto apply) {
            if (inlineValue)
                return fail(CliLanguage::tr("option %1 takes no value").arg(arg));
            apply();
            return true;
        };

        if (arg == QStringLiteral("--rs485") || arg == QStringLiteral("--can")) {
            const bool can = arg == QStringLiteral("--can");
            if (IsCAN && *IsCAN != can)
                return fail(CliLanguage::tr("--rs485 and --can exclude each other"));
            if (!flag([&] { IsCAN = can; }))
                return false;
        } else if (arg == QStringLiteral("--card")) {
            if (!flag([&] { Card = true; }))
                return false;
        } else if (arg == QStringLiteral("--ext")) {
            if (!flag([&] { Ext = true; }))
                return false;
        } else if (arg == QStringLiteral("--simulate")) {
            if (!flag([&] { Simulate = true; }))
                return false;
        } else if (arg == QStringLiteral("-v") || arg == QStringLiteral("--verbose")) {
            if (!flag([&] { ++Verbose; }))
                return false;
        } else if (arg.size() > 2 && arg.count(u'v') == arg.size() - 1 && arg[1] == u'v') {
            // -vv, -vvv: each v one -v, as other tools take it.
            Verbose += int(arg.size() - 1);
        } else if (arg == QStringLiteral("-h") || arg == QStringLiteral("--help")) {
            if (!flag([&] { Help = true; }))
                return false;
        } else if (arg == QStringLiteral("--version")) {
            if (!flag([&] { Version = true; }))
                return false;
        } else if (arg == QStringLiteral("--ini") || arg == QStringLiteral("--port")
                   || arg == QStringLiteral("--baud") || arg == QStringLiteral("--can-baud")
                   || arg == QStringLiteral("--node") || arg == QStringLiteral("--priority")
                   || arg == QStringLiteral("--can-device") || arg == QStringLiteral("--log")
                   || arg == QStringLiteral("--format") || arg == QStringLiteral("--lang")
                   || arg == QStringLiteral("--timeout") || arg == QStringLiteral("--tcp")) {
            const auto v = value();
            if (!v || v->trimmed().isEmpty())
                return fail(CliLanguage::tr("option %1 needs a value").arg(arg));
            const QString text = v->trimmed();
            if (arg == QStringLiteral("--ini")) {
                Ini = *v;
            } else if (arg == QStringLiteral("--log")) {
                LogFile = *v;
            } else if (arg == QStringLiteral("--lang")) {
                if (text != QStringLiteral("zh") && text != QStringLiteral("en"))
                    return fail(CliLanguage::tr("bad language '%1' (zh or en)").arg(text));
                Language = text;
            } else if (arg == QStringLiteral("--format")) {
                if (text == QStringLiteral("text"))
                    Format = OutputFormat::Text;
                else if (text == QStringLiteral("csv"))
                    Format = OutputFormat::Csv;
                else if (text == QStringLiteral("json"))
                    Format = OutputFormat::Json;
                else
                    return fail(CliLanguage::tr("bad format '%1' (text, csv or json)").arg(text));
            } else if (arg == QStringLiteral("--port")) {
                static const QRegularExpression com(QStringLiteral("^COM([0-9]{1,5})$"),
                                                    QRegularExpression::CaseInsensitiveOption);
                const auto m = com.match(text);
                const int n = m.hasMatch() ? m.captured(1).toInt() : 0;
                if (m.hasMatch() && (n < 1 || n > 65535))
                    return fail(CliLanguage::tr("bad port '%1'").arg(text));
                if (m.hasMatch()) {
                    PortNo = uint16_t(n);
                    PortName = QString(); // the number wins over a device path from the file
                } else {
                    PortName = text;
                }
            } else if (arg == QStringLiteral("--tcp")) {
                QString host;
                if (!CommSettings::ParseTcpAddress(text, &host, &TcpPort))
                    return fail(CliLanguage::tr("bad network serial server '%1' (HOST:PORT)").arg(text));
                TcpHost = host;
            } else if (arg == QStringLiteral("--baud")) {
                SerialBaud = Rate(text, SerialBaudItems(), SerialBauds);
                if (!SerialBaud)
                    return fail(CliLanguage::tr("bad bit rate '%1'").arg(text));
            } else if (arg == QStringLiteral("--can-baud")) {
                // The rate picks a row of the CAN timing table, so it must be one of the list.
                CANBaud = Rate(text, CanBaudItems(), CanBauds);
                const int at = CANBaud ? BaudToIndex(*CANBaud) : -1;
                if (at < 0 || CanIndexToBaud(at) != *CANBaud)
                    return fail(CliLanguage::tr("bad CAN bit rate '%1' (one of %2)")
                                    .arg(text, CanBaudItems().join(u' ')));
            } else if (arg == QStringLiteral("--node")) {
                NodeAddr = HexByte(text);
                if (!NodeAddr)
                    return fail(CliLanguage::tr("bad node number '%1' (hex 00..FF)").arg(text));
            } else if (arg == QStringLiteral("--timeout")) {
                const auto ms = ParseInt(text);
                if (!ms || !CommSettings::ValidReplyTimeout(*ms))
                    return fail(CliLanguage::tr("bad reply time-out '%1' (%2..%3 ms)")
                                    .arg(text)
                                    .arg(CommSettings::MinReplyTimeoutMs)
                                    .arg(CommSettings::MaxReplyTimeoutMs));
                ReplyTimeout = *ms;
            } else if (arg == QStringLiteral("--priority")) {
                const auto p = HexByte(text);
                if (!p)
                    return fail(CliLanguage::tr("bad priority '%1' (hex 00..FF)").arg(text));
                Priority = *p;
            } else {
                const qsizetype colon = text.indexOf(u':');
                if (colon <= 0 || colon == text.size() - 1)
                    return fail(CliLanguage::tr("bad CAN device '%1' (PLUGIN:INTERFACE)").arg(text));
                CanPlugin = text.left(colon);
                CanInterface = text.mid(colon + 1);
            }
        } else if (arg == QStringLiteral("--sim-model") || arg == QStringLiteral("--sim-fault")) {
            const auto v = value();
            if (!v || v->trimmed().isEmpty())
                return fail(CliLanguage::tr("option %1 needs a value").arg(arg));
            if (arg == QStringLiteral("--sim-model")) {
                SimMotion::Model m;
                QString why;
                if (!SimMotion::Model::Parse(*v, &m, &why))
                    return fail(CliLanguage::tr("bad simulated motion '%1': %2").arg(*v, why));
                SimModel = m;
            } else if (!SimMotion::ParseFault(*v, &SimFault)) {
                return fail(CliLanguage::tr("bad simulated fault '%1' (%2)")
                                .arg(*v, QLatin1String(SimMotion::FaultNames)));
            }
        } else if (!Command.isEmpty()) {
            CommandArgs << args[i]; // the command's own option
        } else {
            return fail(CliLanguage::tr("unknown option %1").arg(args[i]));
        }
    }
    if (TcpHost && PortName)
        return fail(CliLanguage::tr("--tcp and --port exclude each other"));
    if (TcpHost && IsCAN.value_or(false) && !Card)
        return fail(CliLanguage::tr("--tcp carries RS485 or the adapter card: CAN over it needs --card"));
    // A real node cannot be made faulty: these would be silently ignored without --simulate.
    if ((SimModel || SimFault != SimMotion::Fault::None) && !Simulate)
        return fail(CliLanguage::tr("--sim-model and --sim-fault work with --simulate"));
    return true;
}

QString CliOptions::IniFileName() const
{
    if (!Ini.isEmpty())
        return Ini;
    return IniFileBesidePrograms(QStringLiteral("VeldrinE.INI"));
}

void CliOptions::Apply(CommSettings& s) const
{
    if (IsCAN)
        s.IsCAN = *IsCAN;
    if (Card)
        s.IsCard = true;
    if (Ext)
        s.IsExt = true;
    if (PortNo)
        s.PortNo = *PortNo;
    if (PortName) {
        s.PortName = *PortName;
        s.IsTcp = false; // a local port named now wins over a server in the file
    }
    if (TcpHost) {
        s.IsTcp = true;
        s.TcpHost = *TcpHost;
        s.TcpPort = TcpPort;
        if (!IsCAN && !Card && !s.IsCard)
            s.IsCAN = false; // RS485 unless the card carries CAN
    }
    if (SerialBaud)
        s.SerialBaud = *SerialBaud;
    if (CANBaud)
        s.CANBaud = *CANBaud;
    if (NodeAddr)
        s.NodeAddr = *NodeAddr;
    if (CanPlugin)
        s.CanPlugin = *CanPlugin;
    if (CanInterface)
        s.CanInterface = *CanInterface;
    if (ReplyTimeout)
        s.ReplyTimeout = *ReplyTimeout;
}

QString CliOptions::Usage()
{
    struct Help {
        const char* Syntax; // option names and their values are never translated
        const char* Text;
    };
    static const Help help[] = {
        {"--ini PATH", QT_TRANSLATE_NOOP("CliLanguage", "settings file (default VeldrinE.INI beside the programs)")},
        {"--rs485 | --can", QT_TRANSLATE_NOOP("CliLanguage", "the link: RS485 or CAN")},
        {"--card", QT_TRANSLATE_NOOP("CliLanguage", "through the adapter card")},
        {"--port NAME", QT_TRANSLATE_NOOP("CliLanguage", "COMn or a device path")},
        {"--tcp HOST:PORT", QT_TRANSLATE_NOOP("CliLanguage", "the serial line through a network serial server (raw TCP)")},
        {"--baud N", QT_TRANSLATE_NOOP("CliLanguage", "serial bit rate")},
        {"--can-baud N", QT_TRANSLATE_NOOP("CliLanguage", "CAN bit rate (%1)")},
        {"--ext", QT_TRANSLATE_NOOP("CliLanguage", "extended (29-bit) CAN identifiers")},
        {"--node HEX", QT_TRANSLATE_NOOP("CliLanguage", "node address")},
        {"--priority HEX", QT_TRANSLATE_NOOP("CliLanguage", "CAN priority byte")},
        {"--can-device PLUGIN:IFACE", QT_TRANSLATE_NOOP("CliLanguage", "QCanBus device, e.g. socketcan:can0")},
        {"--timeout MS", QT_TRANSLATE_NOOP("CliLanguage", "how long a reply of the node is awaited (default 200)")},
        {"--simulate", QT_TRANSLATE_NOOP("CliLanguage", "talk to a simulated node in this process")},
        {"--sim-model unit|wn=..,zeta=..", QT_TRANSLATE_NOOP("CliLanguage", "the simulated node moves as a second-order system (also slew, deadband, noise, hysteresis, linearity, seed)")},
        {"--sim-fault KIND", QT_TRANSLATE_NOOP("CliLanguage", "the simulated node is a faulty unit: stuck, slow, overshoot, version, current, hysteresis or nonlinear")},
        {"--log FILE", QT_TRANSLATE_NOOP("CliLanguage", "append every frame to FILE (.csv, or .log for CAN)")},
        {"--format text|csv|json", QT_TRANSLATE_NOOP("CliLanguage", "output of read, monitor and cycle (default text)")},
        {"--lang zh|en", QT_TRANSLATE_NOOP("CliLanguage", "language of the messages (default: the locale)")},
        {"-v", QT_TRANSLATE_NOOP("CliLanguage", "show each frame (-vv: also the links' decisions and the CAN plugins' messages)")},
        {"-h, --help", QT_TRANSLATE_NOOP("CliLanguage", "this help")},
        {"--version", QT_TRANSLATE_NOOP("CliLanguage", "the program's version")},
    };
    QString text = CliLanguage::tr("global options:") + u'\n';
    for (const Help& h : help) {
        QString line = CliLanguage::tr(h.Text);
        if (line.contains(QLatin1String("%1")))
            line = line.arg(CanBaudItems().join(u' '));
        text += HelpLine(QString::fromLatin1(h.Syntax), line);
    }
    return text;
}

QString CliOptions::HelpLine(const QString& syntax, const QString& text)
{
    constexpr int column = 30;
    const QString head = QStringLiteral("  ") + syntax + QStringLiteral("  ");
    if (head.size() <= column)
        return head.leftJustified(column) + text + u'\n';
    return QStringLiteral("  ") + syntax + u'\n' + QString(column, u' ') + text + u'\n';
}
