/*
 * Turns the text form of closed outlines into polylines with group counts, and those into a spline
 * outline. Parsing gathers corners into a current polyline, which a separator or the end of the
 * text moves to the result while counting it for its group. Building the outline uses up the
 * polylines in the same order, as many per group as was counted, so the two lists must agree.
 */
#include "modifiers/centerline/PolylineText.h"

#include "relief/vector/SplineData.h"

#include <QList>
#include <cmath>

namespace PolylineText {

namespace {

bool number(const QByteArray& field, double* v)
{
    bool ok = false;
    *v = field.toDouble(&ok);
    return ok && std::isfinite(*v);
}

} // namespace

bool parse(const QByteArray& text, Input* out, QString* error)
{
    *out = Input();
    if (text.size() > maxBytes) {
        *error = QStringLiteral("the input is larger than %1 MB").arg(maxBytes / (1024 * 1024));
        return false;
    }
    QVector<QelMath::Point2d> current;
    int inGroup = 0;
    // An empty polyline is dropped, so repeated separators add nothing and count for nothing.
    auto endPolyline = [&] {
        if (current.isEmpty())
            return;
        out->polylines.append(current);
        current.clear();
        ++inGroup;
    };
    auto endGroup = [&] {
        // Must come before the count is read, or the polyline still open would fall into the next
        // group.
        endPolyline();
        if (inGroup)
            out->groups.append(inGroup);
        inGroup = 0;
    };
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        const qsizetype hash = line.indexOf('#');
        if (hash >= 0)
            line.truncate(hash);
        line = line.simplified();
        if (line.isEmpty())
            continue;
        if (line == "-") {
            endPolyline();
            continue;
        }
        if (line == "=") {
            endGroup();
            continue;
        }
        QList<QByteArray> fields;
        // Exactly one comma splits the line, so "1, 2" works. With two, as in "1,2,3", the split
        // at spaces leaves one field and the line is refused.
        const qsizetype comma = line.indexOf(',');
        if (comma >= 0 && line.indexOf(',', comma + 1) < 0)
            fields = {line.left(comma).trimmed(), line.mid(comma + 1).trimmed()};
        else
            fields = line.split(' ');
        double x, y;
        if (fields.size() != 2 || !number(fields[0], &x) || !number(fields[1], &y)) {
            *error = QStringLiteral("line %1: expected a point \"x y\", \"-\" or \"=\"").arg(i + 1);
            *out = Input();
            return false;
        }
        current.append(QelMath::Point2d(x, y));
    }
    // Closes the last group when the text does not end in "=".
    endGroup();
    return true;
}

std::unique_ptr<SplineData> outline(const Input& in)
{
    auto sd = std::make_unique<SplineData>();
    int line = 0;
    for (int g = 0; g < in.groups.size(); ++g) {
        if (g > 0)
            sd->append(new VSpacerSpline);
        for (int k = 0; k < in.groups[g] && line < in.polylines.size(); ++k, ++line) {
            const QVector<QelMath::Point2d>& corners = in.polylines[line];
            for (int i = 0; i < corners.size(); ++i) {
                const QelMath::Point2d& a = corners[i];
                // The modulo closes the loop: with four corners, corner 3 joins corner 0. If the
                // text already repeats the first corner at the end, that closing segment would
                // have no length and is skipped.
                const QelMath::Point2d& b = corners[(i + 1) % corners.size()];
                // A lone corner is a loop of one point.
                if (i + 1 == corners.size() && corners.size() > 1 && a == b)
                    continue;
                sd->append(new VLinearSpline(QelMath::Point3d(a.x, a.y, 0), QelMath::Point3d(b.x, b.y, 0)));
            }
        }
    }
    return sd;
}

} // namespace PolylineText
