#pragma once
// The font client's reader of the helper's replies: glyph records parsed
// from reply lines and assembled into outline segments, and the answer of a
// font query. The helper is another process, so every line is checked
// before use: a record that does not parse, an unknown code, a segment of
// more than four or fewer than two points, or an outline past its size
// limit ends the job with an error instead of ending the program.
#include "relief/vector/SplineData.h"

#include <QByteArrayView>
#include <QString>

struct GlyphRecord
{
    int code = 0;
    double x = 0;
    double y = 0;
};

// Parses one non-empty reply line of a glyph job: a decimal code, then for
// codes 48 to 54 two decimal reals (at most 1e7 across); code 55 carries
// one word, ignored. False with the reason in *error for anything else.
bool parseGlyphRecord(QByteArrayView line, GlyphRecord* record, QString* error);

// Builds the outline of a glyph job from its records: contours closed by a
// straight segment when they do not end at their start, a spacer after the
// first segment completed after the end of a character, markers at the
// starts and ends of text lines. Segments are completed one record late: a
// segment is emitted when the next segment or contour starts, or at the end.
class OutlineAssembler
{
public:
    // Appends to `target` (not owned); at most `maxSegments` segments.
    explicit OutlineAssembler(SplineData* target, int maxSegments = 1 << 20);
    // The error of an outline of more than maxSegments segments.
    static QString tooManySegments() { return QStringLiteral("Too many outline segments"); }

    // False when the record cannot be taken; error() says why and the
    // outline is then incomplete.
    bool add(const GlyphRecord& record);
    // At the end of the reply.
    bool finish();
    const QString& error() const { return m_error; }

private:
    bool emitSegment(int k);
    bool flush();
    bool put(const QelMath::Point3d& p);
    bool fail(const QString& why);
    bool append(VSplineBase* segment);

    SplineData* m_target;
    int m_maxSegments;
    int m_segments = 0;
    QelMath::Point3d m_points[4];
    int m_n = 0;
    QelMath::Point3d m_start;
    QelMath::Point3d m_last;
    bool m_first = true;
    bool m_open = false;
    bool m_spacerDue = false;
    bool m_hasReal = false;
    QString m_error;
};

// The family and style a font query resolved: the text after "family" on
// the line holding it (trimmed, unescaped) and the style from the line
// holding "fontStyle" (1 "Italic", 2 "Oblique", else empty). A missing line
// leaves its value empty.
struct ResolvedFont
{
    QString family;
    QString style;
};
ResolvedFont parseFontQuery(const QString& reply);

// What a glyph job sends when the helper resolved the requested family or
// style to something else: the requested names, with style words in the
// family taken out of it and turned into the style and the weight.
struct SentFont
{
    QString family;
    QString style;
    int weight = 50;
    // Whether the weight came from a style word of the family.
    bool weightFromFamily = false;
};
SentFont fontToSend(const QString& requestedFamily, const QString& requestedStyle, int requestedWeight,
                    const ResolvedFont& resolved);
