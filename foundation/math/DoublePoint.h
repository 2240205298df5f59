#pragma once
// A 2D point of the drawing import and the curve engine.
class DoublePoint
{
public:
    // AxisX mirrors x (about a vertical line), AxisY mirrors y.
    enum Axis { AxisX = 0, AxisY = 1 };

    double x = 0.0;
    double y = 0.0;

    DoublePoint() = default;
    DoublePoint(double x_, double y_) : x(x_), y(y_) {}
    DoublePoint(const DoublePoint&) = default;
    DoublePoint& operator=(const DoublePoint&) = default;
    virtual ~DoublePoint() = default;

    double distanceTo(DoublePoint p) const;
    void setPoint(DoublePoint p)
    {
        x = p.x;
        y = p.y;
    }
    // Mirrors about the line at c.
    DoublePoint& flip(double c, Axis axis);
    DoublePoint& scale(double sx, double sy);
    // Turns about the centre by angle radians (counter-clockwise when y
    // grows upward); a point within 1e-6 of the centre stays.
    DoublePoint& rotate(const DoublePoint& centre, double angle);
};
