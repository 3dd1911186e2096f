// The "pwm" command: one set-point, typed as a percentage like the PWM field takes it.
#include "cli/CliCommand.h"
#include "cli/CliLanguage.h"
#include "cli/CliContext.h"
#include "cli/CliOutput.h"
#include "cli/CliSession.h"
#include "node/TCycleTest.h"
#include "node/TNodeOps.h"
#include "node/ValueFormat.h"

namespace {

int RunPwm(CliContext& c);
const CliCommand pwmCommand(QStringLiteral("pwm"), QStringLiteral("pwm PERCENT"),
                            QT_TRANSLATE_NOOP("CliLanguage", "send a set-point (-100.0..100.0)"), RunPwm, CliCommand::Output::Formatted);

int RunPwm(CliContext& c)
{
    if (c.Args().size() != 1)
        return pwmCommand.UsageError(c, CliLanguage::tr("one percentage expected"));
    const QString text = c.Args().first();
    const std::optional<int32_t> value = ValueFormat::PwmFromText(text);
    if (!value)
        return pwmCommand.UsageError(c, QStringLiteral("'%1' is not a valid floating point value").arg(text));
    if (*value < TCycleTest::PwmMin || *value > TCycleTest::PwmMax)
        return pwmCommand.UsageError(c, CliLanguage::tr("%1 is outside -100.0..100.0").arg(text));
    return CliSession::Run(c, pwmCommand, 1, [&](CliSession& session) {
        const NodeOutcome sent = session.Ops().SendPwm(int16_t(*value), session.Target());
        if (!sent.Ok())
            return session.Fail(sent);
        const QString sentText = ValueFormat::PwmText(*value);
        CliOutput(c.Options.Format, c.Out).Record(sentText, {{QStringLiteral("pwm"), sentText, true}});
        return CliContext::Done;
    });
}

} // namespace
