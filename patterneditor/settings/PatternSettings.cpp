/*
 * Reads a canvas's rendered pattern into plain values and writes accepted values back. Applying
 * compares the accepted values with those read before, so only a real difference becomes a scale
 * factor; the canvas then does the resampling and may refuse it.
 */
#include "patterneditor/settings/PatternSettings.h"

#include "patterneditor/canvas/CanvasEdit.h"
#include "relief/pattern/Filter.h"

#include <cmath>

double round3(double v)
{
    return std::round(v * 1000) / 1000;
}

bool readSettings(CanvasEdit& canvas, PatternSettings& out)
{
    const Pattern p = canvas.render(false);
    if (!p.data || !p.data->heights)
        return false;
    const QRect b = p.boundsRect();
    // Without a resolution the size is given in samples, which avoids a division by zero.
    const double u = p.data->resolution > 0 ? p.data->resolution : 1;
    out.name = canvas.name;
    out.description = canvas.description;
    out.width = b.isEmpty() ? 0 : round3(b.width() / u);
    out.height = b.isEmpty() ? 0 : round3(b.height() / u);
    out.depth = round3(p.data->rise);
    out.histogram = Filter::histogram(p.data->heights.get(), p.data->w, p.data->h, 256);
    return true;
}

bool applySettings(CanvasEdit& canvas, const PatternSettings& before, const PatternSettings& accepted,
                   int depthPercent, QString* why)
{
    // Set before the canvas can refuse the size, so both are kept even when false is returned.
    canvas.name = accepted.name;
    canvas.description = accepted.description;
    auto factor = [](double now, double was) {
        // From 0.25 to 0.5 the factor is 2; 0.2504 rounds back to 0.25 and gives 1, as does a zero
        // size on either side.
        return round3(now) != round3(was) && was > 0 && now > 0 ? round3(now) / was : 1.0;
    };
    const double fx = factor(accepted.width, before.width), fy = factor(accepted.height, before.height);
    if (!canvas.applySettings(fx, fy, depthPercent, why))
        return false;
    if (fx != 1.0)
        canvas.widthInches = float(canvas.widthInches * fx);
    if (fy != 1.0)
        canvas.heightInches = float(canvas.heightInches * fy);
    return true;
}
