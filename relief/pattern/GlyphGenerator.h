#pragma once
// The glyph generator of the text tool, as text patterns need it: outlines
// for text records stored without them. The text tool's font client
// implements it and installs itself; without one, such records fail to read.
#include <QList>
#include <QPoint>
#include <QString>

class SplineData;

class GlyphGenerator
{
public:
    virtual ~GlyphGenerator() = default;

    // Synchronous glyph job: the outlines of the text as a new SplineData
    // owned by the caller, or null when the job made none. Called while the
    // instance is locked.
    virtual SplineData* genFontGlyphs(const QString& text, const QList<QPoint>& spacing,
                                      const QString& family, int pointSize, int weight,
                                      const QString& style, bool underline, bool strikeOut,
                                      int alignment, int arcDegrees) = 0;

    // Locks the installed generator and returns it; null when none is
    // installed (nothing is locked then).
    static GlyphGenerator* getAndLockInstance();
    static void unlockInstance();
    // Installs the generator (null removes it); not owned.
    static void install(GlyphGenerator* generator);
};
