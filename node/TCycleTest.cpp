/*
 * Checks the cycle tab's texts, then steps a run that alternates between two set-points. After
 * Start, NextPwm tells what to send without advancing, and Sent takes the result and advances;
 * NextTick does the same with success assumed. The public fields carry the run from tick to tick.
 */
#include "node/TCycleTest.h"

#include "node/ValueFormat.h"
#include "node/NodeMessages.h"
#include "settings/CommSettings.h"
#include "settings/Convert.h"

namespace {

int16_t CyclePwm(const QString& text, const QString& field, const QLocale& locale)
{
    const int32_t v = ValueFormat::StrToPwm(text, locale);
    // The up-down refuses such a value on exit, but its text would still reach the node.
    if (v < TCycleTest::PwmMin || v > TCycleTest::PwmMax)
        throw UserError(NodeMessages::CycleValueOutOfRange(field));
    // Narrowed only after the range check: 66036 would otherwise wrap to 500.
    return int16_t(v);
}

} // namespace

void TCycleTest::StoreTimerSettings(const Input& in, CommSettings& settings,
                                    const QLocale& locale)
{
    settings.PWM1 = CyclePwm(in.Pwm1, QStringLiteral("PWM1"), locale);
    settings.PWM2 = CyclePwm(in.Pwm2, QStringLiteral("PWM2"), locale);
    const int32_t inter = StrToInt(in.Interval);
    // The field is 16 bits; a larger number would silently keep only its low bits.
    if (inter < 0 || inter > IntervalMax)
        throw UserError(NodeMessages::CycleIntervalOutOfRange());
    settings.Inter = uint16_t(inter);
    settings.Timers = StrToInt(in.Count);
}

void TCycleTest::Start(int32_t timers)
{
    CyclePwm1Next = true;
    Pwm1Sent = false;
    CycleCount = timers > 0 ? timers : 0;
}

int16_t TCycleTest::NextPwm(const CommSettings& settings) const
{
    return CyclePwm1Next ? settings.PWM1 : settings.PWM2;
}

TCycleTest::Tick TCycleTest::NextTick(const CommSettings& settings)
{
    return Sent(settings, true);
}

TCycleTest::Tick TCycleTest::Sent(const CommSettings& settings, bool wentOut)
{
    Tick t;
    // Read before the flag flips below, or the tick would report the other set-point.
    t.Pwm = NextPwm(settings);
    if (CyclePwm1Next) {
        CyclePwm1Next = false;
        Pwm1Sent = wentOut;
        return t;
    }
    CyclePwm1Next = true;
    // A cycle with either half unsent leaves the count alone, so a counted test runs on until
    // enough full cycles went out.
    if (!wentOut || !Pwm1Sent)
        return t;
    t.CountChanged = true;
    if (settings.Timers > 0) {
        --CycleCount;
        // With Timers 2, the second full cycle takes the count from 1 to 0 and stops.
        t.Stop = CycleCount == 0;
    } else {
        ++CycleCount;
    }
    return t;
}
