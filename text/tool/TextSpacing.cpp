/*
 * Keeps the spacing list in step with text edits, and shows or changes it over a selection. The
 * functions hold no state, so the caller passes its list each time. displayRange turns a selection
 * into the inclusive range that shown reads, while setLetter and setLine adjust theirs themselves.
 */
#include "text/tool/TextSpacing.h"

namespace TextSpacing {

void follow(QList<QPoint>& spacing, const QString& before, const QString& after)
{
    if (after == before)
        return;
    const qsizetype shorter = qMin(before.size(), after.size());
    qsizetype i = 0;
    while (i < shorter && before[i] == after[i])
        ++i;
    const qsizetype d = after.size() - before.size();
    if (d > 0) {
        for (qsizetype k = i; k < i + d; ++k) {
            if (k < spacing.size())
                spacing.insert(k, QPoint(k != 0 ? spacing[k].x() : 0, 0));
            else
                spacing.append(QPoint(0, 0));
        }
    } else if (d < 0) {
        // The first deleted character's entry stays and serves the character that moves up: "abcd"
        // to "ad" gives i = 1 and removes entries 2 and 3.
        const qsizetype s = i + 1;
        const qsizetype e = qMin(i + 1 - d, spacing.size());
        if (s < spacing.size())
            spacing.remove(s, e - s);
        else if (!spacing.isEmpty())
            spacing.removeLast();
    }
}

QString shown(const QList<QPoint>& spacing, int start, int end, bool lineSpacing)
{
    if (start < 0 || start >= spacing.size())
        return QString();
    auto value = [&](int k) { return lineSpacing ? spacing[k].y() : spacing[k].x(); };
    const int first = value(start);
    for (int k = start + 1; k <= end && k < spacing.size(); ++k)
        if (value(k) != first)
            return QStringLiteral("---");
    return QString::number(first);
}

void displayRange(int size, int* start, int* end)
{
    // With size 5, (1, 2) becomes (2, 2) and (1, 4) becomes (1, 3); (4, 5) has no gap after it and
    // becomes (4, 4).
    if (*end < size && *end - *start == 1)
        *start = *end;
    if (*start < *end)
        --*end;
}

void setLetter(QList<QPoint>& spacing, int start, int end, int length, int x)
{
    // A selection (1, 4) sets entries 2 to 4; a bare cursor sets its own entry.
    if (!(start == 0 && end == length) && start < end)
        ++start;
    for (int k = qMax(start, 0); k <= end && k < spacing.size(); ++k)
        spacing[k].setX(x);
}

void setLine(QList<QPoint>& spacing, int start, int end, int y)
{
    if (start < end)
        --end;
    for (int k = qMax(start, 0); k <= end && k < spacing.size(); ++k)
        spacing[k].setY(y);
}

bool parse(const QString& text, int* value)
{
    bool ok = false;
    // An empty field counts as 0.
    const int v = (text.isEmpty() ? QStringLiteral("0") : text).toInt(&ok);
    if (!ok || v < -100 || v > 100)
        return false;
    *value = v;
    return true;
}

} // namespace TextSpacing
