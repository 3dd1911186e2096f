#pragma once
#include <optional>
#include <vector>

// Measures of a positioner's characteristic: the position taken, once settled, at set-points
// from one end of a range to the other and back, over one or more cycles. Set-points and
// positions in the node's percent (-100..100); every measure in the same percent.
class TCharacteristic {
public:
    struct Point {
        double SetPointPct = 0;
        double PositionPct = 0;
        bool Up = true; // reached by an upward change of the set-point
        int Cycle = 0;
    };

    // Terminal-based linearity error: the largest deviation of the mean curve (at each
    // set-point the mean of the upward and the downward mean, or the one direction taken there)
    // from the straight line through its values at the lowest and the highest set-point.
    // Not defined with fewer than two set-points.
    static std::optional<double> LinearityError(const std::vector<Point>& points);
    // The largest difference between the upward and the downward mean at one set-point. Not
    // defined where no set-point was reached both ways.
    static std::optional<double> Hysteresis(const std::vector<Point>& points);
    // The largest spread (highest less lowest position) at one set-point and direction over
    // the cycles. Not defined where no set-point was reached twice the same way.
    static std::optional<double> Repeatability(const std::vector<Point>& points);
};
