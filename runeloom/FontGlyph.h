#pragma once
// Glyph layout of the font outline helper: the glyph font of one job, the
// measuring of its lines, alignment, per-character spacing, bending along an
// arc, and the walk of every glyph outline into glyph records.
#include <QFont>
#include <QList>
#include <QPainterPath>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRawFont>
#include <QString>
#include <QStringList>
#include <memory>

// What the layout needs of a font: ink boxes of lines, glyph indexes,
// advances, outlines and the ascent, in the font's units at its size.
class GlyphOutlineSource
{
public:
    virtual ~GlyphOutlineSource() = default;
    // The ink bounding rectangle of a line (the font metrics' boundingRect).
    virtual QRect boundingRect(const QString& line) const = 0;
    virtual QList<quint32> glyphIndexes(const QString& text) const = 0;
    virtual QList<QPointF> advances(const QList<quint32>& glyphs) const = 0;
    virtual QPainterPath outline(quint32 glyph) const = 0;
    virtual qreal ascent() const = 0;
};

// The toolkit's raw font of a font, with that font's metrics.
class RawFontOutlines : public GlyphOutlineSource
{
public:
    explicit RawFontOutlines(const QFont& font);
    QRect boundingRect(const QString& line) const override;
    QList<quint32> glyphIndexes(const QString& text) const override;
    QList<QPointF> advances(const QList<quint32>& glyphs) const override;
    QPainterPath outline(quint32 glyph) const override;
    qreal ascent() const override;
    const QRawFont& rawFont() const { return m_raw; }

private:
    QFont m_font;
    QRawFont m_raw;
};

class FontGlyph : public QFont
{
public:
    // The glyph font of a job: family, point size (at least 1), weight on
    // the 0..99 scale, italic exactly when the style is "Italic", outlines
    // forced; underline and strike-out are set but draw no outline.
    FontGlyph(const QList<QPoint>& spacing, const QString& family, int pointSize, int weight,
              const QString& style, bool underline, bool strikeOut, int alignment, int arcDegrees);
    // The same layout over another outline source (tests).
    FontGlyph(const QList<QPoint>& spacing, int alignment, int arcDegrees,
              std::unique_ptr<GlyphOutlineSource> source);
    ~FontGlyph();
    FontGlyph(const FontGlyph&) = delete;
    FontGlyph& operator=(const FontGlyph&) = delete;

    // One count per character: the glyph indexes of that character alone.
    QList<int> glyphCounts(const QString& text) const;
    // Appends the records of every line (not the closing "QEL_EOF").
    void printGlyphs(QByteArray& out, const QStringList& lines) const;

    const GlyphOutlineSource& source() const { return *m_source; }

private:
    std::unique_ptr<GlyphOutlineSource> m_source;
    QList<QPoint> m_spacing;
    int m_alignment;
    int m_arcDegrees;
};
