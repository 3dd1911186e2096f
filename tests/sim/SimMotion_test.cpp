// The simulated unit's motion model: its option text, how it follows a set-point, what moving
// costs in current and heat, and the faulty units, through the node's own answers.
#include "link/NodeFrame.h"
#include "sim/SimMotion.h"
#include "sim/SimNode.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using Fault = SimMotion::Fault;

TEST(SimMotion, ModelTexts)
{
    const SimMotion::Model unit = SimMotion::Model::Unit();
    struct Good {
        const char* Text;
        double Wn, Zeta, Slew, DeadBand, Noise;
        uint64_t Seed;
    };
    const Good good[] = {
        {"unit", unit.Wn, unit.Zeta, unit.Slew, unit.DeadBand, unit.Noise, unit.Seed},
        {"", unit.Wn, unit.Zeta, unit.Slew, unit.DeadBand, unit.Noise, unit.Seed},
        {"wn=12.5", 12.5, unit.Zeta, unit.Slew, unit.DeadBand, unit.Noise, unit.Seed},
        {" zeta = 0.3 ,slew=0,deadband=0,noise=0,seed=77", unit.Wn, 0.3, 0, 0, 0, 77},
    };
    for (const Good& g : good) {
        SCOPED_TRACE(g.Text);
        SimMotion::Model m;
        QString why;
        ASSERT_TRUE(SimMotion::Model::Parse(g.Text, &m, &why)) << why.toStdString();
        EXPECT_EQ(m.Wn, g.Wn);
        EXPECT_EQ(m.Zeta, g.Zeta);
        EXPECT_EQ(m.Slew, g.Slew);
        EXPECT_EQ(m.DeadBand, g.DeadBand);
        EXPECT_EQ(m.Noise, g.Noise);
        EXPECT_EQ(m.Seed, g.Seed);
    }
    // The reason names what is wrong.
    const std::pair<const char*, const char*> bad[] = {
        {"wn=0", "wn takes more than 0"},     {"wn=101", "wn takes"},
        {"zeta=0.01", "zeta takes 0.05 to 5"}, {"wn=fast", "'wn=fast' is not KEY=NUMBER"},
        {"wn", "'wn' is not KEY=NUMBER"},      {"speed=3", "unknown key 'speed'"},
        {"seed=1.5", "seed takes a whole number"}, {"noise=-1", "noise takes 0 to 100"},
        {"wn=nan", "'wn=nan' is not KEY=NUMBER"}, {"hysteresis=-1", "hysteresis takes 0 to 100"},
        {"linearity=101", "linearity takes -100 to 100"},
    };
    for (const auto& [text, reason] : bad) {
        SimMotion::Model m;
        QString why;
        EXPECT_FALSE(SimMotion::Model::Parse(text, &m, &why)) << text;
        EXPECT_TRUE(why.contains(reason)) << text << ": " << why.toStdString();
    }
    Fault f = Fault::None;
    for (const char* name :
         {"stuck", "slow", "overshoot", "version", "current", "hysteresis", "nonlinear"})
        EXPECT_TRUE(SimMotion::ParseFault(name, &f)) << name;
    EXPECT_FALSE(SimMotion::ParseFault("broken", &f));
}

// The lever's own curve: set-points up over the span and down again, each held until the lever
// is at rest, with no dead band and no noise so that the curve is all there is. Each pass is
// begun beyond the end of the span, so that its end points lie on its own curve.
TEST(SimMotion, CurveHasTheHysteresisAndTheBowSet)
{
    SimMotion::Model parsed;
    QString why;
    ASSERT_TRUE(SimMotion::Model::Parse("hysteresis=15,linearity=-25", &parsed, &why));
    EXPECT_EQ(parsed.Hysteresis, 15);
    EXPECT_EQ(parsed.Linearity, -25);
    struct Case {
        const char* Name;
        SimMotion::Model Model;
        double Hysteresis, Bow; // tenths
    };
    SimMotion::Model plain = SimMotion::Model::Unit();
    plain.DeadBand = 0;
    plain.Noise = 0;
    SimMotion::Model hyst = plain, bow = plain, both = parsed;
    hyst.Hysteresis = 20;
    bow.Linearity = 30;
    both.DeadBand = 0;
    both.Noise = 0;
    const Case cases[] = {
        {"straight", plain, 0, 0},
        {"hysteresis", hyst, 20, 0},
        {"bow", bow, 0, 30},
        {"both, bowed below", both, 15, -25},
        {"--fault hysteresis", SimMotion::ModelWith(Fault::Hysteresis, plain), 30, 0},
        {"--fault nonlinear", SimMotion::ModelWith(Fault::Nonlinear, plain), 0, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SimMotion m;
        m.SetModel(c.Model);
        int64_t ms = 0;
        const auto hold = [&](double u) {
            ms += 5000;
            m.Advance(ms, u);
            return m.Position();
        };
        std::vector<double> points, up, down; // down[i] at points[i] too
        for (int u = -1000; u <= 1000; u += 100)
            points.push_back(u);
        hold(-1100);
        for (double u : points)
            up.push_back(hold(u));
        hold(1100);
        down.resize(points.size());
        for (size_t i = points.size(); i-- > 0;)
            down[i] = hold(points[i]);

        double hysteresis = 0;
        for (size_t i = 0; i < points.size(); ++i)
            hysteresis = std::max(hysteresis, down[i] - up[i]);
        EXPECT_NEAR(hysteresis, c.Hysteresis, 0.01);
        // The bow: the deviation furthest from the straight line through the curve's end points.
        for (const auto* curve : {&up, &down}) {
            const std::vector<double>& x = *curve;
            const double slope = (x.back() - x.front()) / (points.back() - points.front());
            double furthest = 0;
            for (size_t i = 0; i < points.size(); ++i) {
                const double off = x[i] - (x.front() + slope * (points[i] - points.front()));
                if (std::abs(off) > std::abs(furthest))
                    furthest = off;
            }
            EXPECT_NEAR(furthest, c.Bow, 0.01);
        }
        // At mid-range the curves lie the hysteresis apart around the bowed middle.
        EXPECT_NEAR(up[10], c.Bow - c.Hysteresis / 2, 0.01);
        EXPECT_NEAR(down[10], c.Bow + c.Hysteresis / 2, 0.01);
        // A reversal smaller than the hysteresis still moves the lever its way: half of it
        // while the lag moves over, all of it without hysteresis.
        const double before = hold(0);
        EXPECT_NEAR(hold(-5), before - (c.Hysteresis > 0 ? 2.5 : 5), 0.01);
    }
}

// The good unit on a 60 % step, millisecond by millisecond.
TEST(SimMotion, GoodUnitHoldsItsSlewSettlesInItsDeadBandAndRepeatsWithItsSeed)
{
    const SimMotion::Model unit = SimMotion::Model::Unit();
    SimMotion a, b, other;
    SimMotion::Model seeded = unit;
    seeded.Seed = 2;
    a.SetModel(unit);
    b.SetModel(unit);
    other.SetModel(seeded);
    double fastest = 0;
    bool differs = false;
    for (int64_t ms = 1; ms <= 3000; ++ms) {
        const double before = a.Position();
        for (SimMotion* m : {&a, &b, &other})
            m->Advance(ms, 600);
        fastest = std::max(fastest, std::abs(a.Position() - before));
        const int16_t shown = a.Reported(ms, -1000, 1000);
        EXPECT_LE(std::abs(shown - a.Position()), unit.Noise + 0.5) << ms;
        EXPECT_EQ(shown, b.Reported(ms, -1000, 1000)) << ms;
        differs |= shown != other.Reported(ms, -1000, 1000);
    }
    EXPECT_LE(fastest, unit.Slew + 1e-9);
    EXPECT_GT(fastest, 0.9 * unit.Slew); // the limit is what held it
    EXPECT_LE(std::abs(a.Position() - 600), unit.DeadBand);
    EXPECT_TRUE(differs);
    // Reported positions stay inside the range.
    EXPECT_EQ(a.Reported(3000, -1000, 500), 500);
    // A long silence ends settled, where it was.
    a.Advance(3000 + 10 * 3600 * 1000LL, 600);
    EXPECT_LE(std::abs(a.Position() - 600), unit.DeadBand);
}

// Current and temperature as the node answers the measurement read (RS485 code 0x15).
struct Measured {
    int Current;
    int Temperature;
};

Measured Measure(SimNode& node, int64_t ms)
{
    const uint8_t cmd[5] = {0x15, 0, 0, 0, 0};
    uint8_t f[NodeFrameSize];
    BuildNodeFrame(node.Node(), cmd, f);
    const auto r = node.HandleRs485(f, ms);
    if (!r)
        return {-1, -1000};
    return {(*r)[4] | (*r)[5] << 8, int8_t((*r)[6])}; // d1..d2, d3
}

TEST(SimMotion, CurrentRisesWhileMovingAndTheTemperatureDriftsWithTheWork)
{
    SimNode node;
    node.SetModel(SimMotion::Model::Unit());
    EXPECT_EQ(Measure(node, 1000).Current, 123);
    EXPECT_EQ(Measure(node, 1000).Temperature, 25);
    node.SetSetPoint(800, 1000);
    EXPECT_GT(Measure(node, 1400).Current, 123 + 100); // near full speed
    EXPECT_EQ(Measure(node, 4000).Current, 123);       // settled

    // Ten minutes of full-range cycling warm it; ten minutes at rest cool it again.
    int64_t ms = 4000;
    for (int i = 0; i < 600; ++i) {
        ms += 1000;
        node.SetSetPoint(i % 2 ? 800 : -800, ms);
        node.Position(ms);
    }
    const int warm = Measure(node, ms).Temperature;
    EXPECT_GE(warm, 25 + 3);
    EXPECT_LE(warm, 25 + 15);
    EXPECT_EQ(Measure(node, ms + 600000).Temperature, 25);
}

TEST(SimMotion, FaultyUnits)
{
    struct Case {
        Fault F;
        std::function<void(SimNode&)> Check; // after a set-point of 60 % at 1 s
    };
    auto position = [](SimNode& n, int64_t ms) { return n.Position(ms); };
    const Case cases[] = {
        {Fault::Stuck,
         [&](SimNode& n) {
             EXPECT_LE(std::abs(position(n, 5000)), 1);
             EXPECT_GT(Measure(n, 5000).Current, 123 + 200); // stalled against the set-point
         }},
        {Fault::Slow,
         [&](SimNode& n) {
             EXPECT_LT(position(n, 2000), 300); // a good unit is past 580 by now
             EXPECT_NEAR(position(n, 9000), 600, 4);
         }},
        {Fault::Overshoot,
         [&](SimNode& n) {
             int16_t peak = 0;
             for (int64_t ms = 1000; ms < 4000; ++ms)
                 peak = std::max(peak, position(n, ms));
             EXPECT_GT(peak, 600 * 1.1);
             EXPECT_NEAR(position(n, 12000), 600, 4);
         }},
        {Fault::Version,
         [&](SimNode& n) { EXPECT_EQ(n.Version, (std::array<char, 4>{'V', '2', '.', '0'})); }},
        {Fault::Current, [&](SimNode& n) { EXPECT_EQ(Measure(n, 5000).Current, 185); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.F));
        SimNode node;
        node.SetUnitFault(c.F);
        EXPECT_EQ(node.MotionModel().Wn > 0, true); // a faulty unit is a real one, one fault added
        node.Position(1000);
        node.SetSetPoint(600, 1000);
        c.Check(node);
    }
    // A good unit for comparison, and no fault changes nothing.
    SimNode good;
    good.SetModel(SimMotion::Model::Unit());
    good.SetUnitFault(Fault::None);
    good.SetSetPoint(600, 1000);
    EXPECT_GT(good.Position(2000), 580);
    SimNode ideal;
    ideal.SetUnitFault(Fault::None);
    EXPECT_EQ(ideal.MotionModel().Wn, 0);
}

} // namespace
