// The "settings" command: the settings as loaded (with this call's overrides), key=value in
// the file's order.
#include "cli/CliCommand.h"
#include "cli/CliLanguage.h"
#include "cli/CliContext.h"
#include "cli/CliOutput.h"

#include <QVariant>
#include <utility>

namespace {

int RunSettings(CliContext& c);
const CliCommand settingsCommand(QStringLiteral("settings"), QStringLiteral("settings"),
                                 QT_TRANSLATE_NOOP("CliLanguage", "print the settings, Key=value in file order"),
                                 RunSettings, CliCommand::Output::Formatted);

int RunSettings(CliContext& c)
{
    if (!c.Args().isEmpty())
        return settingsCommand.UsageError(c, CliLanguage::tr("unexpected argument '%1'")
                                                 .arg(c.Args().first()));
    const CommSettings& s = c.Settings;
    const auto flag = [](bool b) { return b ? 1 : 0; };
    // Key and value in the file's order; the numbers are numbers in JSON, the names texts.
    QList<std::pair<QString, QVariant>> keys{
        {"IsCard", flag(s.IsCard)},   {"IsCAN", flag(s.IsCAN)},         {"IsExt", flag(s.IsExt)},
        {"PortNo", s.PortNo},         {"SerialBaud", s.SerialBaud},     {"CANBaud", s.CANBaud},
        {"NodeAddr", s.NodeAddr},     {"PWM1", s.PWM1},                 {"PWM2", s.PWM2},
        {"Inter", s.Inter},           {"Timers", s.Timers}};
    // The extension keys, like the file, only when set.
    if (!s.PortName.isEmpty())
        keys.append({"PortName", s.PortName});
    if (!s.CanPlugin.isEmpty())
        keys.append({"CanPlugin", s.CanPlugin});
    if (!s.CanInterface.isEmpty())
        keys.append({"CanInterface", s.CanInterface});
    if (s.ReplyTimeout > 0)
        keys.append({"ReplyTimeout", s.ReplyTimeoutMs()});
    if (s.IsTcp)
        keys.append({"IsTcp", 1});
    if (!s.TcpHost.isEmpty())
        keys.append({"TcpHost", s.TcpHost});
    if (s.TcpPort > 0)
        keys.append({"TcpPort", s.TcpPort});
    CliOutput output(c.Options.Format, c.Out);
    for (const auto& [key, value] : keys) {
        const bool number = value.typeId() != QMetaType::QString;
        const QString text = value.toString();
        output.Record(key + u'=' + text, {{QStringLiteral("key"), key}, {QStringLiteral("value"), text, number}});
    }
    return CliContext::Done;
}

} // namespace
