#pragma once
// The rows of the pattern diagnostics table: the stored properties of a
// pattern as name and value texts, for inspection.
#include <QList>
#include <QPair>
#include <QString>

class Pattern;

using DiagnosticRows = QList<QPair<QString, QString>>;

// Name, render mode, for a text pattern drawn from outlines its text, font,
// alignment and arc, then the data's record version, largest height, rise,
// resolution, size, non-zero bounds and unique id (numbers 0 without data).
DiagnosticRows patternDiagnostics(const Pattern& pattern);
