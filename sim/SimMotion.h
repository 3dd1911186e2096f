#pragma once
#include <QString>
#include <cstdint>

// How the simulated positioner's lever follows its set-point, and what that costs in current
// and heat. Positions are in tenths of a percent, times in ms. No clock of its own: every call
// takes the time, and the noise is a function of the seed and the time, so runs repeat exactly.
//
// Two kinds of motion:
// - ideal (Wn 0): straight toward the set-point at the slew limit, or at once without one;
//   current and temperature stay at their rest values;
// - second order (Wn > 0): x'' = Wn^2 (u - x) - 2 Zeta Wn x', the speed held to the slew limit,
//   errors within the dead band not corrected; the current rises with the speed (and when
//   stalled), and the temperature follows the extra current with a thermal lag. The lever
//   aims at its own curve of the set-point: bowed by Linearity at mid-range, and lagging by
//   Hysteresis between the upward and the downward travel.
class SimMotion {
public:
    struct Model {
        double Wn = 0;         // natural frequency, rad/s; 0: ideal motion
        double Zeta = 1;       // damping ratio
        double Slew = 0;       // tenths of a percent per ms; 0: no limit
        double DeadBand = 0;   // tenths of a percent
        double Noise = 0;      // reported positions carry up to this many tenths of noise
        double Hysteresis = 0; // tenths between the upward and the downward curve
        double Linearity = 0;  // tenths the curve bows off the straight line at 0 %
        uint64_t Seed = 1;

        // A good unit: about half a second from 10 % to 90 %, no visible overshoot, 0.2 %
        // dead band, 0.1 % noise.
        static Model Unit();
        // "wn=6,zeta=0.9,slew=1,deadband=2,noise=1,hysteresis=10,linearity=-5,seed=7" (any
        // keys, in any order) over Unit(); "unit" or an empty text is Unit() itself. False with the reason in *why.
        static bool Parse(const QString& text, Model* out, QString* why);
    };

    // Faults of a whole unit, each on top of the good unit's model.
    enum class Fault { None, Stuck, Slow, Overshoot, Version, Current, Hysteresis, Nonlinear };
    // "stuck", "slow", "overshoot", "version", "current", "hysteresis", "nonlinear" (or "none").
    static bool ParseFault(const QString& text, Fault* out);
    // The model a unit with this fault moves by.
    static Model ModelWith(Fault fault, Model good);
    static constexpr char FaultNames[] =
        "stuck|slow|overshoot|version|current|hysteresis|nonlinear";

    void SetModel(const Model& m);
    const Model& ModelInUse() const { return M; }
    // The ideal motion at this many tenths per ms (0: at once), as the node had it before.
    void SetRate(double tenthsPerMs);
    // Stuck: the lever stays where it is whatever the set-point; it stalls against it.
    void SetStuck(bool on) { Stuck = on; }
    // True when a set-point is reached the moment it is given.
    bool Instant() const { return M.Wn <= 0 && M.Slew <= 0; }

    // Moves on to nowMs toward the set-point u.
    void Advance(int64_t nowMs, double u);
    // Puts the lever at x, at rest.
    void Place(double x);
    double Position() const { return X; }
    // The position as measured at nowMs: with noise, rounded, within lo..hi.
    int16_t Reported(int64_t nowMs, int lo, int hi) const;
    // Current in hundredths and temperature in degrees, given the rest values.
    uint16_t CurrentOf(uint16_t rest) const;
    int8_t TemperatureOf(int8_t ambient) const;

private:
    double ExtraCurrent() const; // hundredths above rest
    // Where the lever comes to rest for the set-point u, following the set-point's travel.
    double Aim(double u);
    void Settle();               // at the set-point, at rest

    Model M;
    bool Stuck = false;
    double X = 0;     // tenths
    double V = 0;     // tenths per ms
    double U = 0;     // the set-point last moved toward
    double T = 0;     // where the lever aims for it
    double Lag = 0;   // the hysteresis offset in force, -Hysteresis/2..Hysteresis/2
    double Heat = 0;  // degrees above ambient
    int64_t LastMs = 0;
};
