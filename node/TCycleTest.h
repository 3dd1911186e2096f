#pragma once
#include <QLocale>
#include <QString>
#include <cstdint>

struct CommSettings;

// The timed two-point cycle test as pure logic: the window owns the timer and the controls,
// this class decides what each tick sends and when a counted test ends.
class TCycleTest {
public:
    // The cycle tab's four texts.
    struct Input {
        QString Pwm1;
        QString Pwm2;
        QString Interval;
        QString Count;
    };

    // What a tick asks the window to do, in this order: send Pwm, show the count when
    // CountChanged, stop the test when Stop. From Sent, CountChanged and Stop follow what
    // went out.
    struct Tick {
        int16_t Pwm = 0;
        bool CountChanged = false;
        bool Stop = false;
    };

    static constexpr int32_t PwmMin = -1000;
    static constexpr int32_t PwmMax = 1000;
    static constexpr int32_t IntervalMax = 65535;

    // Converts the texts into PWM1, PWM2, Inter and Timers, in that order. Throws
    // ConvertError for text that is not a number (the platform's messages), and UserError
    // naming the field for a cycle value outside -100.0..100.0 or an interval outside
    // 0..65535 ms. Fields converted before the failing one keep their new values.
    static void StoreTimerSettings(const Input& in, CommSettings& settings,
                                   const QLocale& locale = QLocale());

    // Starts a run: the next tick sends PWM1; counts down from Timers when positive,
    // else counts completed cycles up from 0.
    void Start(int32_t timers);
    // One timer tick whose set-point is taken as sent; PWM1, PWM2 and Timers are taken from
    // the settings at every tick.
    Tick NextTick(const CommSettings& settings);
    // The set-point the next tick sends.
    int16_t NextPwm(const CommSettings& settings) const;
    // The tick after its set-point went out or not: the cycle goes on either way, but only a
    // cycle whose two set-points both went out is counted. A tick that is
    // not sent at all (the link is down) calls neither, and the cycle waits where it is.
    Tick Sent(const CommSettings& settings, bool wentOut);

    bool CyclePwm1Next = true;
    int32_t CycleCount = 0;
    // The PWM1 of the cycle under way went out.
    bool Pwm1Sent = false;
    QString CountText() const { return QString::number(CycleCount); }
};
