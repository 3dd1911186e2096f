// The "settings" command: the settings as loaded (with this call's overrides), key=value in
// the file's order.
#include "cli/CliCommand.h"
#include "cli/CliLanguage.h"
#include "cli/CliContext.h"

namespace {

int RunSettings(CliContext& c);
const CliCommand settingsCommand(QStringLiteral("settings"), QStringLiteral("settings"),
                                 QT_TRANSLATE_NOOP("CliLanguage", "print the settings, Key=value in file order"),
                                 RunSettings);

int RunSettings(CliContext& c)
{
    if (!c.Args().isEmpty())
        return settingsCommand.UsageError(c, CliLanguage::tr("unexpected argument '%1'")
                                                 .arg(c.Args().first()));
    const CommSettings& s = c.Settings;
    const auto flag = [](bool b) { return b ? 1 : 0; };
    c.Out << "IsCard=" << flag(s.IsCard) << "\n"
          << "IsCAN=" << flag(s.IsCAN) << "\n"
          << "IsExt=" << flag(s.IsExt) << "\n"
          << "PortNo=" << s.PortNo << "\n"
          << "SerialBaud=" << s.SerialBaud << "\n"
          << "CANBaud=" << s.CANBaud << "\n"
          << "NodeAddr=" << s.NodeAddr << "\n"
          << "PWM1=" << s.PWM1 << "\n"
          << "PWM2=" << s.PWM2 << "\n"
          << "Inter=" << s.Inter << "\n"
          << "Timers=" << s.Timers << "\n";
    // The extension keys, like the file, only when set.
    if (!s.PortName.isEmpty())
        c.Out << "PortName=" << s.PortName << "\n";
    if (!s.CanPlugin.isEmpty())
        c.Out << "CanPlugin=" << s.CanPlugin << "\n";
    if (!s.CanInterface.isEmpty())
        c.Out << "CanInterface=" << s.CanInterface << "\n";
    if (s.ReplyTimeout > 0)
        c.Out << "ReplyTimeout=" << s.ReplyTimeoutMs() << "\n";
    if (s.IsTcp)
        c.Out << "IsTcp=1\n";
    if (!s.TcpHost.isEmpty())
        c.Out << "TcpHost=" << s.TcpHost << "\n";
    if (s.TcpPort > 0)
        c.Out << "TcpPort=" << s.TcpPort << "\n";
    return CliContext::Done;
}

} // namespace
