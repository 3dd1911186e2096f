// A line's history the test writes itself: units with a movement time (USL 800 ms, no LSL)
// and a position read (49.5 .. 50.5 %) from a seeded generator, some of them outside, some
// units tested twice, kept in a SQLite database; and the figures computed here from those
// values, independently of the database.
#pragma once
#include "plan/TResultsDb.h"

#include <QDateTime>
#include <QUuid>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

struct LineFixture {
    std::vector<double> Times;     // in run order
    std::vector<double> Positions; // in run order
    int Runs = 0;
    int Units = 0;
    int FailedPosition = 0; // runs whose position step failed
    int PassedFirst = 0;    // units whose first run passed
    int PassedLatest = 0;   // units whose latest run passed

    // Writes units runs into the database target names (first unit at start, ten minutes
    // apart; every fourth unit fails first on its position and passes on a second run).
    QString Write(const QString& target, int units, const QDateTime& start, const QString& bench = "b1")
    {
        TResultsDb db(target);
        QString why;
        if (!db.Open(&why))
            return why;
        std::mt19937 random(11);
        std::normal_distribution<double> time(640, 60), position(50.0, 0.18);
        for (int unit = 0; unit < units; ++unit) {
            const bool twice = unit % 4 == 0;
            for (int again = 0; again < (twice ? 2 : 1); ++again) {
                double t = time(random);
                double x = position(random);
                if (twice && again == 0)
                    x = 50.9; // outside: the first run of this unit fails
                RunResult r;
                r.Uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
                r.Started = start.addSecs(unit * 600 + again * 60);
                r.Finished = r.Started.addSecs(20);
                r.PlanName = "EOL";
                r.PlanHash = QString(64, u'b');
                r.Label = QStringLiteral("SN%1").arg(unit, 6, 10, QChar(u'0'));
                r.Bench = bench;
                StepResult move;
                move.Index = 1;
                move.Name = "move 50";
                move.Result = t <= 800 ? Verdict::Pass : Verdict::Fail;
                move.Measures.push_back({"time", -1, t, QString::number(t), "ms", {}, 800.0, "≤ 800 ms", move.Result});
                r.Steps.push_back(move);
                StepResult pos;
                pos.Index = 2;
                pos.Name = "read position";
                pos.Result = x >= 49.5 && x <= 50.5 ? Verdict::Pass : Verdict::Fail;
                pos.Measures.push_back({"value", -1, x, {}, "%", 49.5, 50.5, "49.5 .. 50.5 %", pos.Result});
                r.Steps.push_back(pos);
                r.Result = move.Result == Verdict::Pass && pos.Result == Verdict::Pass ? Verdict::Pass : Verdict::Fail;
                FailedPosition += pos.Result != Verdict::Pass;
                if (db.Store(r, &why) != TResultsDb::Stored::Added)
                    return why;
                if (again == 0)
                    PassedFirst += r.Result == Verdict::Pass;
                if (again == (twice ? 1 : 0))
                    PassedLatest += r.Result == Verdict::Pass;
                Times.push_back(t);
                Positions.push_back(x);
                ++Runs;
            }
        }
        Units = units;
        return {};
    }

    static double Mean(const std::vector<double>& v)
    {
        long double sum = 0;
        for (double x : v)
            sum += x;
        return double(sum / v.size());
    }
    static double Sigma(const std::vector<double>& v)
    {
        const double m = Mean(v);
        long double sq = 0;
        for (double x : v)
            sq += (x - m) * (x - m);
        return std::sqrt(double(sq / (v.size() - 1)));
    }
};
