#pragma once
// The per-character spacing of the text tool: one (x, y) entry per
// character of the whole text, line breaks included; x is the letter
// spacing at the gap in front of the character, y the line spacing of its
// line. The vector follows text edits roughly and may end up longer or
// shorter than the text: every edit and display touches existing entries
// only.
#include <QList>
#include <QPoint>
#include <QString>

namespace TextSpacing {

// Brings the vector in step after the text changed from `before` to
// `after`: characters inserted at i get entries that copy the letter
// spacing found at i (0 at the very start); deleted characters remove
// entries from the one after the first deleted character.
void follow(QList<QPoint>& spacing, const QString& before, const QString& after);

// The text a spacing field shows for entries start..end (both included):
// the value when every existing entry there has it, "---" when they
// differ, a null string when start lies past the vector.
QString shown(const QList<QPoint>& spacing, int start, int end, bool lineSpacing);

// The range a cursor or selection shows: a single selected character shows
// the gap after it; a longer selection its gaps up to its last character.
void displayRange(int size, int* start, int* end);

// Letter spacing typed for the range (start, end) of a text of `length`
// characters: unless the whole text is selected, a selection starts at its
// second character; entries start..end get x.
void setLetter(QList<QPoint>& spacing, int start, int end, int length, int x);
// Line spacing typed for the range: a selection ends before its last
// character; entries start..end get y.
void setLine(QList<QPoint>& spacing, int start, int end, int y);

// Whether a typed spacing value is valid (an integer from -100 to 100).
bool parse(const QString& text, int* value);

} // namespace TextSpacing
