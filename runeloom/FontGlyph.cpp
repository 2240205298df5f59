/*
 * Lays out lines of text and writes their glyph outlines as text records of a code and two
 * coordinates. printGlyphs first measures all lines, since alignment and arc depend on the widest
 * one, then walks the glyphs with a running position moved by spacing entries and advances. The
 * layout reaches the font only through a GlyphOutlineSource. Spacing is indexed over the whole
 * text, so both passes must count its entries alike.
 */
#include "runeloom/FontGlyph.h"
#include "runeloom/protocol/GlyphProtocol.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <cmath>
#include <cstdlib>

namespace {

// The 0..99 weight scale of the protocol on the toolkit's weights: the
// nearest of the old scale's named steps.
QFont::Weight weightOf(int legacy)
{
    static const struct
    {
        int legacy;
        QFont::Weight weight;
    } steps[] = {{0, QFont::Thin},    {12, QFont::ExtraLight}, {25, QFont::Light},
                 {50, QFont::Normal}, {57, QFont::Medium},     {63, QFont::DemiBold},
                 {75, QFont::Bold},   {81, QFont::ExtraBold},  {87, QFont::Black}};
    QFont::Weight best = QFont::Normal;
    int bestDistance = 1 << 30;
    for (const auto& s : steps) {
        const int d = std::abs(s.legacy - legacy);
        // Strictly less, so a tie goes to the lighter step: 60 is 3 away from both 57 and 63 and
        // gives Medium.
        if (d < bestDistance) {
            bestDistance = d;
            best = s.weight;
        }
    }
    return best;
}

void record(QByteArray& out, int code, double x, double y)
{
    out.append(QByteArray::number(code));
    out.append(' ');
    out.append(Glyph::number(x));
    out.append(' ');
    out.append(Glyph::number(y));
    out.append(" EOL\n", 5);
}

} // namespace

RawFontOutlines::RawFontOutlines(const QFont& font)
    : m_font(font)
    , m_raw(QRawFont::fromFont(font, QFontDatabase::Any))
{
}

QRect RawFontOutlines::boundingRect(const QString& line) const
{
    return QFontMetrics(m_font).boundingRect(line);
}

QList<quint32> RawFontOutlines::glyphIndexes(const QString& text) const
{
    return m_raw.glyphIndexesForString(text);
}

QList<QPointF> RawFontOutlines::advances(const QList<quint32>& glyphs) const
{
    return m_raw.advancesForGlyphIndexes(glyphs);
}

QPainterPath RawFontOutlines::outline(quint32 glyph) const
{
    return m_raw.pathForGlyph(glyph);
}

qreal RawFontOutlines::ascent() const
{
    return m_raw.ascent();
}

FontGlyph::FontGlyph(const QList<QPoint>& spacing, const QString& family, int pointSize, int weight,
                     const QString& style, bool underline, bool strikeOut, int alignment, int arcDegrees)
    : QFont(family, qMax(1, pointSize), -1, style == QLatin1String("Italic"))
    , m_spacing(spacing)
    , m_alignment(alignment)
    , m_arcDegrees(arcDegrees)
{
    setWeight(weightOf(weight));
    setStyleStrategy(QFont::ForceOutline);
    setUnderline(underline);
    setStrikeOut(strikeOut);
    // Must come last: RawFontOutlines copies the font as it is now, so a later setting would not
    // reach the outlines.
    m_source = std::make_unique<RawFontOutlines>(*this);
}

FontGlyph::FontGlyph(const QList<QPoint>& spacing, int alignment, int arcDegrees,
                     std::unique_ptr<GlyphOutlineSource> source)
    : m_source(std::move(source))
    , m_spacing(spacing)
    , m_alignment(alignment)
    , m_arcDegrees(arcDegrees)
{
}

FontGlyph::~FontGlyph() = default;

// Works per UTF-16 unit, so a surrogate pair gives two counts, each half looked up alone.
QList<int> FontGlyph::glyphCounts(const QString& text) const
{
    QList<int> counts;
    counts.reserve(text.size());
    for (QChar c : text)
        counts.append(int(m_source->glyphIndexes(QString(c)).size()));
    return counts;
}

void FontGlyph::printGlyphs(QByteArray& out, const QStringList& lines) const
{
    // First pass: each line's width (its ink box plus the letter spacing of
    // its characters) and the widest line's width, left edge and middle.
    // Entry c of the spacing belongs to character c of the whole text, and
    // each line break owns the entry between two lines. Widths are summed in
    // 64 bits: the spacing comes from the peer, any int it sends must add up.
    const qsizetype entries = m_spacing.size();
    QList<qint64> widths;
    widths.reserve(lines.size());
    qint64 W = 0;
    int L = 0, M = 0;
    qsizetype entry = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const QRect ink = m_source->boundingRect(line);
        qint64 width = qint64(ink.right()) - ink.left() + 1;
        for (qsizetype c = 0; c < line.size(); ++c, ++entry)
            if (entry < entries)
                width += m_spacing[entry].x();
        ++entry; // the line break
        widths.append(width);
        // The first line is taken whatever its width, because negative spacing can make every
        // width negative while W starts at 0. Of equally wide lines the first sets L and M.
        if (i == 0 || width > W) {
            W = width;
            L = ink.left();
            M = (ink.top() + ink.bottom()) / 2;
        }
    }

    // 48 leaves lines at the left, 50 centres them and other values align right: with W = 100 a
    // line of 60 moves by 0, 20 or 40.
    QList<qint64> offsets(lines.size(), 0);
    if (m_alignment != 48)
        for (qsizetype i = 0; i < lines.size(); ++i)
            offsets[i] = m_alignment == 50 ? (W - widths[i]) / 2 : W - widths[i];

    // An arc needs a widest line of some width: a bend of nothing has no
    // circle to lie on.
    const bool bend = m_arcDegrees != 0 && W > 0;
    const double arc = m_arcDegrees * M_PI / 180.0;
    const double cx = (double(L) + double(W)) * 0.5;
    // The radius is W / arc, so that a length of W spans the whole angle: W = 100 and 90 degrees
    // give about 63.7. A negative angle puts the centre on the other side of M.
    const double cy = bend ? M + double(W) / arc : 0.0;

    double px = 0, py = 0, ly = 0;
    if (entries > 0) {
        px = m_spacing[0].x();
        py = ly = m_spacing[0].y();
    }
    qsizetype counter = 0;
    // Along a line x entries add up, but y entries are offsets, so only the change from the last
    // one counts: 0, 5, 0 shifts one character by 5 and then back. A break sets px afresh, which
    // needs an entry of its own; past the end of the list nothing moves.
    auto step = [&](bool lineBreak) {
        ++counter;
        if (counter >= entries)
            return;
        const QPoint e = m_spacing[counter];
        if (lineBreak) {
            px = e.x();
            py = std::trunc(py + e.y());
        } else {
            px += e.x();
            py += e.y() - ly;
        }
        ly = e.y();
    };

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        out.append("55 ");
        out.append(Glyph::escape(line));
        out.append("EOL\n", 4);
        px += offsets[i];
        record(out, Glyph::LineStart, px, py);

        const QList<int> counts = glyphCounts(line);
        const QList<quint32> glyphs = m_source->glyphIndexes(line);
        const QList<QPointF> advances = m_source->advances(glyphs);
        int remaining = counts.isEmpty() ? 0 : counts[0];
        qsizetype character = 0;
        for (qsizetype g = 0; g < glyphs.size(); ++g) {
            const QPainterPath path = m_source->outline(glyphs[g]);
            for (int k = 0; k < path.elementCount(); ++k) {
                const QPainterPath::Element el = path.elementAt(k);
                // A contour of one point (a font's anchor) draws nothing.
                if (el.type == QPainterPath::MoveToElement
                    && (k + 1 == path.elementCount()
                        || path.elementAt(k + 1).type == QPainterPath::MoveToElement))
                    continue;
                double X = el.x + px, Y = el.y + py;
                // Only outline points are bent; px and py stay on the straight line. For W = 100
                // and 90 degrees, a point at height M and 50 right of cx turns by 45 degrees and
                // lands about 45 right of cx and 18.6 further down.
                if (bend) {
                    const double d = Y - cy;
                    const double theta = ((X - cx) / double(W)) * arc;
                    X = cx - d * std::sin(theta);
                    Y = cy + d * std::cos(theta);
                }
                // The four element kinds are the only ones a path has.
                record(out, Glyph::MoveTo + int(el.type), X, Y);
            }
            // A character ends once its count of glyphs is used up. Beyond the counts remaining is
            // 0, so each further glyph closes by itself.
            if (--remaining < 1) {
                out.append("52 0 0 EOL\n");
                ++character;
                remaining = character < counts.size() ? counts[character] : 0;
                step(false);
            }
            if (g < advances.size()) {
                px += advances[g].x();
                py += advances[g].y();
            }
        }
        // The last character's step already took the break's entry, so this one takes the next
        // line's first: for "ab" and "c", b ends on entry 2 and the break moves to 3.
        step(true);
        // Holds the position after the break's move but before the ascent is added.
        record(out, Glyph::LineEnd, px, py);
        py += m_source->ascent();
    }
}
