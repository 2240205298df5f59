/*
 * Turns the text of a helper reply into outline segments and decides which font names a glyph job
 * sends. A line goes through parseGlyphRecord first, and the resulting record then goes to
 * OutlineAssembler::add, with one call of finish after the last record. The assembler holds the
 * points of the current segment until the next one starts, so its stored points, open flag and
 * last point carry over from record to record. The first failure sticks and makes later calls of
 * add and finish return false. The font functions at the end keep no state.
 */
#include "text/client/GlyphReply.h"
#include "runeloom/protocol/GlyphProtocol.h"

#include <QStringList>
#include <charconv>
#include <cmath>

namespace {

constexpr double maxCoordinate = 1e7;

bool isBlank(char c)
{
    // A carriage return counts as blank, so a line ended by CR and LF leaves nothing stuck to its
    // last word.
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The next blank-separated word of `s` from `*at`.
QByteArrayView word(QByteArrayView s, qsizetype* at)
{
    // `*at` ends up behind the word, so repeated calls walk along the line. Past the last word the
    // result is empty, which toInt and toReal reject; a missing number is thus a parse error.
    qsizetype i = *at;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    const qsizetype b = i;
    while (i < s.size() && !isBlank(s[i]))
        ++i;
    *at = i;
    return s.sliced(b, i - b);
}

bool toInt(QByteArrayView w, int* v)
{
    const char* b = w.data();
    const char* e = b + w.size();
    if (b != e && *b == '+')
        ++b;
    // from_chars takes no leading plus, hence the skip above. The whole word must be used up:
    // "48x" stops at the x and fails, as does a number too large for an int.
    const auto r = std::from_chars(b, e, *v);
    return b != e && r.ec == std::errc() && r.ptr == e;
}

bool toReal(QByteArrayView w, double* v)
{
    const char* b = w.data();
    const char* e = b + w.size();
    if (b != e && *b == '+')
        ++b;
    // from_chars also reads "inf" and "nan". Both fail the size test below, since any comparison
    // with a NaN is false.
    const auto r = std::from_chars(b, e, *v, std::chars_format::general);
    // Glyph coordinates are pixels of a font of at most a few hundred
    // points; anything far beyond is not a glyph.
    return b != e && r.ec == std::errc() && r.ptr == e && std::fabs(*v) <= maxCoordinate;
}

} // namespace

bool parseGlyphRecord(QByteArrayView line, GlyphRecord* record, QString* error)
{
    qsizetype at = 0;
    const QByteArrayView c = word(line, &at);
    int code = 0;
    if (!toInt(c, &code)) {
        *error = QStringLiteral("Unreadable glyph record: %1")
                     .arg(QString::fromUtf8(line.toByteArray().left(40)));
        return false;
    }
    // The record is filled in as the line is read, so after a false return it may hold a code
    // without usable coordinates.
    record->code = code;
    record->x = record->y = 0;
    if (code == Glyph::TextLine)
        return true;
    if (code < Glyph::MoveTo || code > Glyph::LineEnd) {
        *error = QStringLiteral("Undefined Glyph Type! (%1)").arg(code);
        return false;
    }
    // The left operand runs first, so the first word goes to x and the next to y. Words after
    // these two are not looked at.
    if (!toReal(word(line, &at), &record->x) || !toReal(word(line, &at), &record->y)) {
        *error = QStringLiteral("Unreadable glyph record: %1")
                     .arg(QString::fromUtf8(line.toByteArray().left(40)));
        return false;
    }
    return true;
}

OutlineAssembler::OutlineAssembler(SplineData* target, int maxSegments)
    : m_target(target)
    , m_maxSegments(maxSegments)
{
}

bool OutlineAssembler::fail(const QString& why)
{
    // Only the first reason is kept, because later failures tend to follow from it. The result is
    // false so that callers can return the call itself.
    if (m_error.isEmpty())
        m_error = why;
    return false;
}

// Takes over the segment: it is either deleted here at the limit or handed to the target. Spacers
// and markers count towards the limit too.
bool OutlineAssembler::append(VSplineBase* segment)
{
    if (m_segments >= m_maxSegments) {
        delete segment;
        return fail(tooManySegments());
    }
    ++m_segments;
    m_target->append(segment);
    return true;
}

// The number of points picks the curve: two make a line, three a quadratic, four a cubic. m_n is
// left alone, so the caller must reset it before it stores the next points.
bool OutlineAssembler::emitSegment(int k)
{
    const QelMath::Point3d* p = m_points;
    VSplineBase* s = nullptr;
    switch (k) {
    case 2:
        s = new VLinearSpline(p[0], p[1]);
        break;
    case 3:
        s = new VQuadraticSpline(p[0], p[1], p[2]);
        break;
    case 4:
        s = new VCubicSpline(p[0], p[1], p[2], p[3]);
        break;
    default:
        return fail(k > 4 ? QStringLiteral(" MainForm::genFontGlyphs - Too many Control Points!")
                          : QStringLiteral("Missing point(s)"));
    }
    if (!append(s))
        return false;
    m_hasReal = true;
    // The end of a character arrives while its last segment is still held back. The spacer
    // therefore waits until a segment has gone out, and is then placed behind it.
    if (m_spacerDue) {
        m_spacerDue = false;
        return append(new VSpacerSpline());
    }
    return true;
}

bool OutlineAssembler::flush()
{
    if (m_n < 1 || m_n > 4)
        return fail(m_n > 4 ? QStringLiteral(" MainForm::genFontGlyphs - Too many Control Points!")
                            : QStringLiteral("Missing point(s)"));
    if (!emitSegment(m_n))
        return false;
    // The end point is kept because the next segment starts there and the closing test compares it
    // with m_start.
    m_last = m_points[m_n - 1];
    return true;
}

// Stores the next collected point; the store holds four.
bool OutlineAssembler::put(const QelMath::Point3d& p)
{
    if (m_n >= 4)
        return fail(QStringLiteral(" MainForm::genFontGlyphs - Too many Control Points!"));
    m_points[m_n++] = p;
    return true;
}

bool OutlineAssembler::add(const GlyphRecord& r)
{
    if (!m_error.isEmpty())
        return false;
    const QelMath::Point3d q(r.x, r.y, 0);
    switch (r.code) {
    case Glyph::MoveTo:
        if (m_n == 1 && !m_open) {
            // The contour begun by the last move has no second point: a
            // contour of one point draws nothing and is not closed.
            m_n = 0;
        } else {
            // The held segment goes out first, so that m_last is the real end of the contour when
            // the closing test below reads it.
            if (m_open) {
                if (!flush())
                    return false;
                m_n = 0;
            }
            if (!m_first && m_last != m_start) {
                // For example, a contour 0,0 to 10,0 to 10,10 ends away from its start, so a line
                // from 10,10 back to 0,0 is added.
                if (!put(m_last) || !put(m_start) || !emitSegment(m_n))
                    return false;
                m_n = 0;
            }
        }
        if (!put(q))
            return false;
        m_start = q;
        m_first = false;
        m_open = false;
        return true;
    case Glyph::LineTo:
    case Glyph::CurveTo:
        // Straight after a move the store already holds the starting point. Later in the contour
        // the finished segment is emitted and its end point becomes the first point of the new
        // one.
        if (m_open) {
            if (!flush())
                return false;
            m_points[0] = m_last;
            m_n = 1;
        }
        if (!put(q))
            return false;
        m_open = true;
        return true;
    case Glyph::CurveData:
        // A move, a CurveTo and two of these fill the store with four points, a cubic; one more
        // fails in put.
        return put(q);
    case Glyph::CharEnd:
        if (m_hasReal)
            m_spacerDue = true;
        return true;
    case Glyph::LineStart:
    case Glyph::LineEnd:
        return append(new VMarkerSpline(q, q));
    case Glyph::TextLine:
        return true;
    default:
        return fail(QStringLiteral("Undefined Glyph Type! (%1)").arg(r.code));
    }
}

bool OutlineAssembler::finish()
{
    if (!m_error.isEmpty())
        return false;
    if (m_open) {
        if (!flush())
            return false;
        // The end point is put back as the first point, so the closing line below needs only
        // m_start to have its two points.
        m_points[0] = m_last;
        m_n = 1;
    } else if (m_n == 1) {
        return true; // a last contour of one point: nothing to close
    }
    if (!m_first && m_last != m_start) {
        if (!put(m_start) || !emitSegment(m_n))
            return false;
    }
    return true;
}

ResolvedFont parseFontQuery(const QString& reply)
{
    ResolvedFont r;
    const QStringList lines = reply.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const qsizetype f = line.indexOf(QLatin1String("family"));
        if (f >= 0) {
            // 6 is the length of "family", as 9 is that of "fontStyle" below. If a word occurs on
            // several lines, the last one counts.
            r.family = Glyph::unescape(line.mid(f + 6).trimmed().toUtf8());
            continue;
        }
        const qsizetype s = line.indexOf(QLatin1String("fontStyle"));
        if (s >= 0) {
            // Text that is not a number gives 0 and so an empty style.
            const int v = line.mid(s + 9).trimmed().toInt();
            r.style = v == 1 ? QStringLiteral("Italic") : v == 2 ? QStringLiteral("Oblique") : QString();
        }
    }
    return r;
}

SentFont fontToSend(const QString& requestedFamily, const QString& requestedStyle, int requestedWeight,
                    const ResolvedFont& resolved)
{
    SentFont out{requestedFamily, requestedStyle, requestedWeight, false};
    const bool sameFamily = requestedFamily.trimmed() == resolved.family.trimmed();
    if (sameFamily && resolved.style == requestedStyle)
        return out;
    static const char* const styleWords[] = {
        "UltraLight", "Thin", "ExtraLight", "Light", "Normal", "Medium", "DemiBold", "SemiBold",
        "Bold", "Black", "Regular", "UltraCondensed", "ExtraCondensed", "Condensed",
        "SemiCondensed", "Unstretched", "SemiExpanded", "Expanded", "ExtraExpanded",
        "UltraExpanded", "Italic", "Oblique"};
    QStringList found;
    for (const char* w : styleWords) {
        const QString word = QLatin1String(w);
        // Longer words such as "UltraLight" and "DemiBold" stand before "Light" and "Bold" in the
        // list, so they are taken out whole.
        if (out.family.contains(word)) {
            out.family.remove(word);
            found.append(word);
        }
    }
    // When only the style differed, the family is restored in full, but the words found in it
    // still set style and weight.
    if (sameFamily)
        out.family = requestedFamily;
    if (found.contains(QLatin1String("Italic")))
        out.style = QStringLiteral("Italic");
    else if (found.contains(QLatin1String("Oblique")))
        out.style = QStringLiteral("Oblique");
    static const struct
    {
        const char* word;
        int weight;
    } weights[] = {{"Light", 25},  {"Normal", 50},     {"DemiBold", 63},   {"Bold", 75},
                   {"Black", 87},  {"UltraLight", 5},  {"Thin", 10},       {"ExtraLight", 15},
                   {"Medium", 54}, {"SemiBold", 58},   {"Regular", 50}};
    // The first entry found wins, in table order: a family naming both "Medium" and "Bold" gets
    // 75, not 54.
    for (const auto& w : weights)
        if (found.contains(QLatin1String(w.word))) {
            out.weight = w.weight;
            out.weightFromFamily = true;
            break;
        }
    return out;
}
