/*
 * Collects a pattern's properties into an ordered list of name and value texts. One lambda appends
 * each row, so the order of the calls is the order of the table. A pattern without data still gets
 * its rows, with zeros for the numbers, which is why each access to the data is guarded.
 */
#include "patterneditor/settings/PatternDiagnostics.h"

#include "relief/pattern/Pattern.h"

#include <algorithm>

namespace {
QString modeName(int mode)
{
    switch (mode) {
    case Pattern::Raster:
        return QStringLiteral("Raster");
    case Pattern::Vector:
        return QStringLiteral("Outline");
    case Pattern::Centerline:
        return QStringLiteral("Centerline");
    default:
        return QStringLiteral("Unknown");
    }
}
// The rectangle of non-zero samples; the null rectangle, (0, 0, 0, 0), when
// there is none.
QRect nonZeroBounds(const Pattern& pattern)
{
    const Pattern::Data* d = pattern.data;
    if (!d || !d->heights)
        return QRect();
    const uint16_t* s = d->heights.get();
    // An all-zero map is caught here, so the null rectangle does not depend on what boundsRect
    // gives for a map without relief.
    if (std::all_of(s, s + d->sampleCount(), [](uint16_t v) { return v == 0; }))
        return QRect();
    return pattern.boundsRect();
}

} // namespace

DiagnosticRows patternDiagnostics(const Pattern& pattern)
{
    const Pattern::Data* d = pattern.data;
    DiagnosticRows rows;
    auto add = [&](const char* name, const QString& value) { rows.append({QString::fromLatin1(name), value}); };
    add("Name", pattern.name);
    add("Render Mode", modeName(d ? d->renderMode : Pattern::Raster));
    // These four rows go in the middle, so the rows after them move: Data Version is at index 2
    // without them and at 6 with them.
    if (d && d->isVectorMode()) {
        add("Text", d->text);
        add("Font", d->font.family());
        add("Alignment", QString::number(d->alignment));
        add("Arc Degrees", QString::number(d->arcDegrees));
    }
    add("Data Version", QString::number(d ? d->recordVersion : 0));
    add("Pixel Depth", QString::number(d ? d->depth : 0));
    add("Rise (units)", QString::number(d ? d->rise : 0.0f, 'g', 6));
    add("UPI", QString::number(d ? d->resolution : 0));
    add("Width (pixels)", QString::number(d ? d->width() : 0));
    add("Height (pixels)", QString::number(d ? d->height() : 0));
    // A null QRect has left and top 0 and width and height 0, hence the text (0, 0, 0, 0).
    const QRect b = nonZeroBounds(pattern);
    add("Bounds Rectangle", QStringLiteral("(%1, %2, %3, %4)").arg(b.left()).arg(b.top()).arg(b.width()).arg(b.height()));
    add("Unique ID", QString::number(d ? unsigned(d->uniqueId) : 0u));
    return rows;
}
