#pragma once
// What the pattern settings dialog shows and hands back, without its
// widgets: the name, description and size of the canvas's pattern, its
// height histogram, and the accepted values applied to the canvas.
#include <QString>
#include <vector>

class CanvasEdit;

struct PatternSettings
{
    QString name, description;
    // Inches, rounded to three decimals: the non-zero samples' extent and
    // the pattern's depth (rise).
    double width = 0, height = 0, depth = 0;
    // 256 levels as Filter::histogram gives them.
    std::vector<int> histogram;
};

// The settings of the canvas's rendered pattern; false when the canvas has
// no height map.
bool readSettings(CanvasEdit& canvas, PatternSettings& out);

// Applies accepted settings: the name and description, a width or height
// that differs at three decimals (the first layer scaled by new ÷ old) and a
// depth percentage above 0, the last two as one undo step. Returns whether
// the pattern's samples changed. A size past the canvas's bounds changes
// nothing but the name and description (*why says why).
bool applySettings(CanvasEdit& canvas, const PatternSettings& before, const PatternSettings& accepted,
                   int depthPercent, QString* why = nullptr);

// v rounded to three decimals.
double round3(double v);
