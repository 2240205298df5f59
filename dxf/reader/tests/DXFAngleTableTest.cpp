// The table of angle texts (angle_table.py, run by ezdxf-now.sh): ARCs,
// ELLIPSEs and nearly full bulges written by the independent writer and
// printed again by writers of 5 to 17 significant digits, 1 to 15
// decimals, the shortest text that reads back and the writer's own text,
// and by writers of more than one routine (angles printed otherwise than
// the coordinates, a header of another writer, fixed decimals with whole
// numbers bare, Python's rounded floats, single-precision floats), from
// starts whole, fractional, negative, beyond a turn and near 1e6 and 1e9:
// full turns, arcs short of a turn by 0.5 to 1e-12 degrees (or radians),
// slivers of those sizes. The import is held to what the generator drew
// where the angle routine's texts can tell it, with the writer's own
// reading as the witness of every turn it reads; the three earlier rules,
// rebuilt here, are run beside it and the table of all four is printed.
#include "dxf/reader/DXFWrittenDigits.h"
#include "dxf/reader/tests/ImportedDrawing.h"
#include "dxf/reader/tests/WrittenTurns.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>

// Named apart from the other tests' helpers, which a unity build compiles
// beside these.
namespace angletable {

using namespace dxftest;

constexpr double tableTwoPi = 2 * M_PI;

enum class Read { Refused, Full, Sliver, Arc };
const char* readName(Read r)
{
    switch (r) {
    case Read::Refused:
        return "refused";
    case Read::Full:
        return "full";
    case Read::Sliver:
        return "sliver";
    case Read::Arc:
        return "arc";
    }
    return "";
}

struct Outcome
{
    Read read = Read::Refused;
    double span = 0; // radians
};

// A part of a turn: a sliver below half a turn (the table's slivers are
// at most 0.5), an arc short of a turn above.
Outcome partOf(double span)
{
    return {span < M_PI ? Read::Sliver : Read::Arc, span};
}

// The counter-clockwise span from a to b within a turn, as a range's
// normalising makes it.
double spanInTurn(double a, double b)
{
    double s = std::fmod(a, tableTwoPi);
    if (s < 0)
        s += tableTwoPi;
    double e = std::fmod(b, 2 * tableTwoPi);
    while (e < s)
        e += tableTwoPi;
    while (e > s + tableTwoPi)
        e -= tableTwoPi;
    return e - s;
}

// The rule before the digits of the texts were read: two angles (radians)
// are one within a billionth of the larger, and never less than of two
// turns.
Outcome billionthRule(double a, double b)
{
    const double tol = 1e-9 * std::max({2 * tableTwoPi, std::fabs(a), std::fabs(b)});
    if (std::fabs(b - a) <= tol)
        return {};
    const double s = spanInTurn(a, b);
    return s <= tol || tableTwoPi - s <= tol ? Outcome{Read::Full, tableTwoPi} : partOf(s);
}

// The rule of the digits each pair of texts shows: each text rounded at
// its own length, to as many digits as the longer shows, or the finer last
// decimal; the doubles' slack taken off the edge.
double pairDigitsRounding(const DXFWrittenDigits& a, const DXFWrittenDigits& b)
{
    const int digits = std::max(a.number ? a.count : 0, b.number ? b.count : 0);
    auto half = [digits](const DXFWrittenDigits& d) {
        return !d.number || d.count == 0 ? 0.0 : 0.5 * std::pow(10.0, d.lead - digits + 1);
    };
    const double significant = half(a) + half(b);
    const int last = !a.number ? b.last : !b.number ? a.last : std::min(a.last, b.last);
    return std::max(significant, 0.5 * std::pow(10.0, last) * 2);
}

Outcome pairDigitsRule(double start, double end, bool radians, double rounding)
{
    const double eps = std::numeric_limits<double>::epsilon();
    const double turn = radians ? tableTwoPi : 360.0;
    const double span = std::fabs(end - start);
    const double turns = std::max(1.0, std::round(span / turn));
    const double arithmetic = eps * (std::fabs(start) + std::fabs(end)) + (radians ? turns * eps * turn : 0.0);
    const double edge = rounding - std::max(arithmetic, 1e-6 * rounding);
    auto one = [&](double d) { return d <= arithmetic || d < edge; };
    if (one(span))
        return {};
    if (one(std::fabs(span - turns * turn)))
        return {Read::Full, tableTwoPi};
    const double toRadians = radians ? 1.0 : M_PI / 180;
    const double s = radians ? start : std::fmod(start, 360.0);
    return partOf(spanInTurn(s * toRadians, (s + (end - start)) * toRadians));
}

Outcome pairDigitsRule(const QString& startText, const QString& endText, bool radians)
{
    return pairDigitsRule(startText.toDouble(), endText.toDouble(), radians,
                          pairDigitsRounding(DXFWrittenDigits::of(startText.toLatin1()),
                                             DXFWrittenDigits::of(endText.toLatin1())));
}

// The rule before the angles' own routine was told from the others: the
// writer's precision from every real number of the entity (fixed decimals
// where all show as many and one keeps a zero; exact where a whole angle
// is written "100.0" beside a longer one; else the most digits any shows)
// and, where the entity shows fewer than six or one digit short, from
// every real number of the file, its header included.
namespace rule128 {

struct Evidence
{
    int numbers = 0, largest = 0, decimals = -1;
    bool mixed = false, trailingZero = false;
    void add(const DXFWrittenDigits& d)
    {
        if (!d.number)
            return;
        ++numbers;
        largest = std::max(largest, d.count);
        if (d.exponent || d.decimals == 0 || (decimals >= 0 && d.decimals != decimals))
            mixed = true;
        decimals = d.decimals;
        trailingZero = trailingZero || d.trailingZero;
    }
    int fixedDecimals() const { return numbers > 0 && !mixed && trailingZero ? decimals : -1; }
};

struct Precision
{
    DXFWriterPrecision::Kind kind = DXFWriterPrecision::Exact;
    int digits = 0;
};

Precision infer(const Evidence& entity, const Evidence& file, const DXFWrittenDigits& start,
                const DXFWrittenDigits& end)
{
    if (const int d = entity.fixedDecimals(); d > 0)
        return {DXFWriterPrecision::Decimals, d};
    auto roundBeside = [](const DXFWrittenDigits& a, const DXFWrittenDigits& b) {
        return a.number && a.pointZero && b.number && b.decimals > 1;
    };
    if (roundBeside(start, end) || roundBeside(end, start))
        return {};
    int digits = entity.largest;
    if (digits < 6 || file.largest == digits + 1)
        digits = std::max(digits, file.largest);
    if (digits >= 17)
        return {};
    return {DXFWriterPrecision::Significant, std::max(digits, 1)};
}

double halfUnit(const Precision& w, int lead)
{
    if (w.kind == DXFWriterPrecision::Significant)
        return 0.5 * std::pow(10.0, lead - w.digits + 1);
    return w.kind == DXFWriterPrecision::Decimals ? 0.5 * std::pow(10.0, -w.digits) : 0.0;
}

double towardsZero(const Precision& w, const DXFWrittenDigits& d)
{
    if (!d.number || (d.count == 0 && w.kind != DXFWriterPrecision::Decimals))
        return 0.0;
    return halfUnit(w, d.powerOfTen && w.kind == DXFWriterPrecision::Significant ? d.lead - 1 : d.lead);
}

double awayFromZero(const Precision& w, const DXFWrittenDigits& d)
{
    if (!d.number || (d.count == 0 && w.kind != DXFWriterPrecision::Decimals))
        return 0.0;
    return halfUnit(w, d.lead);
}

DXFSpanRounding rounding(const Precision& w, const DXFWrittenDigits& start, const DXFWrittenDigits& end)
{
    auto below = [&](const DXFWrittenDigits& d) { return d.negative ? awayFromZero(w, d) : towardsZero(w, d); };
    auto above = [&](const DXFWrittenDigits& d) { return d.negative ? towardsZero(w, d) : awayFromZero(w, d); };
    return {below(end) + above(start), above(end) + below(start)};
}

// Each ARC's and ELLIPSE's rounding by that rule, in file order of its
// kind, from the drawing's group pairs.
QMap<QString, QList<DXFSpanRounding>> roundings(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QList<QByteArray> lines = f.readAll().split('\n');
    struct Angles
    {
        QString kind;
        DXFWrittenDigits start, end;
        Evidence numbers;
    };
    QList<Angles> found;
    Evidence file;
    QString type;
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
        const int code = lines[i].trimmed().toInt();
        const QByteArray value = lines[i + 1].trimmed();
        if (code == 0 || code == 9) {
            type = code == 0 ? QString::fromLatin1(value) : QString();
            if (type == QLatin1String("ARC") || type == QLatin1String("ELLIPSE"))
                found.append({type, {}, {}, {}});
            continue;
        }
        const bool real = (code >= 10 && code <= 59) || (code >= 110 && code <= 149) || (code >= 210 && code <= 239)
            || (code >= 460 && code <= 469) || (code >= 1010 && code <= 1059);
        if (!real)
            continue;
        const DXFWrittenDigits d = DXFWrittenDigits::of(QByteArrayView(value));
        file.add(d);
        if (type != QLatin1String("ARC") && type != QLatin1String("ELLIPSE"))
            continue;
        Angles& a = found.last();
        a.numbers.add(d);
        const bool arc = type == QLatin1String("ARC");
        if (code == (arc ? 50 : 41))
            a.start = d;
        if (code == (arc ? 51 : 42))
            a.end = d;
    }
    QMap<QString, QList<DXFSpanRounding>> out;
    for (const Angles& a : found)
        out[a.kind] << rounding(infer(a.numbers, file, a.start, a.end), a.start, a.end);
    return out;
}

} // namespace rule128

// A rounding's outcome as the import makes it: an ARC's range is mirrored
// with the drawing (y down), an ellipse's axis instead.
Outcome byRounding(const QString& startText, const QString& endText, bool radians, DXFSpanRounding rounding)
{
    DXFArcRange r(startText.toDouble(), endText.toDouble(), radians, rounding);
    if (!radians)
        r.flip(DoublePoint::AxisY);
    return r.isFullTurn() ? Outcome{Read::Full, tableTwoPi} : r.range() == 0 ? Outcome{} : partOf(r.range());
}

Outcome imported(const DXFArcRange* range)
{
    if (!range)
        return {};
    return range->isFullTurn() ? Outcome{Read::Full, tableTwoPi} : partOf(range->range());
}

struct Case
{
    QString writer, kind, startClass, written;
    double gap = 0;
    QString start, end;
    double textSpan = 0, open = 0, slack = 0;
    bool representable = true, expressible = false;
    QJsonValue writerSpan;
    QJsonArray vertices;
    QString bulge;

    double turn() const { return kind == QLatin1String("ARC") || kind == QLatin1String("BULGE") ? 360.0 : tableTwoPi; }
    double toRadians() const { return turn() == 360.0 ? M_PI / 180 : 1.0; }
    // The writer read a full turn.
    bool writerTurn() const
    {
        return writerSpan.isDouble() && std::fabs(writerSpan.toDouble() - turn()) <= 1e-12 * turn();
    }
    QString writerClass() const
    {
        if (writer.startsWith(QLatin1Char('p')) && (writer.endsWith(QLatin1Char('g')) || writer.endsWith(QLatin1Char('f'))))
            return writer.endsWith(QLatin1Char('g')) ? QStringLiteral("%.Ng") : QStringLiteral("%.Nf");
        return writer;
    }
    QString trace() const
    {
        return QStringLiteral("%1 %2 %3 %4 (gap %5): %6 to %7")
            .arg(writer, kind, startClass, written)
            .arg(gap)
            .arg(start, end);
    }
};

Case caseOf(const QString& writer, const QJsonObject& o)
{
    Case c;
    c.writer = writer;
    c.kind = o["kind"].toString();
    c.startClass = o["startClass"].toString();
    c.written = o["written"].toString();
    c.gap = o["gap"].toDouble();
    c.start = o["start"].toString();
    c.end = o["end"].toString();
    c.textSpan = o["textSpan"].toDouble();
    c.open = o["open"].toDouble();
    c.slack = o["slack"].toDouble();
    c.representable = o["representable"].toBool();
    c.expressible = o["expressible"].toBool();
    c.writerSpan = o["ezdxfSpan"];
    c.vertices = o["vertices"].toArray();
    c.bulge = o["bulge"].toString();
    return c;
}

// The nearly full bulge's two angles from its printed vertices, as the
// import finds its centre.
void bulgeAngles(const Case& c, double* a1, double* a2)
{
    const DoublePoint p1(c.vertices[0].toString().toDouble(), c.vertices[1].toString().toDouble());
    const DoublePoint p2(c.vertices[2].toString().toDouble(), c.vertices[3].toString().toDouble());
    DoublePoint centre;
    DXFGeometry::_findArcCenter(p1, c.bulge.toDouble(), p2, &centre);
    *a1 = std::atan2(p1.y - centre.y, p1.x - centre.x);
    *a2 = std::atan2(p2.y - centre.y, p2.x - centre.x);
}

struct Row
{
    Case c;
    QString name;
    Outcome rules[4]; // the billionth, the pair's digits, the writer's digits, the angles' routine
};

// The entity the import made of each case, by its name.
const DXFArcRange* rangeOf(const QMap<QString, const DXFEntity*>& byName, const QString& kind, int ordinal)
{
    if (kind == QLatin1String("ARC")) {
        const auto* arc = dynamic_cast<const DXFCircularArc*>(byName.value(QStringLiteral("CircularArc%1").arg(ordinal)));
        return arc ? &arc->_angles : nullptr;
    }
    if (kind == QLatin1String("ELLIPSE")) {
        const auto* e = dynamic_cast<const DXFEllipse*>(byName.value(QStringLiteral("Ellipse%1").arg(ordinal)));
        return e ? &e->_angles : nullptr;
    }
    const auto* p = dynamic_cast<const DXFPolyline*>(byName.value(QStringLiteral("Polyline%1").arg(ordinal)));
    if (!p || p->_entityList.size() != 1)
        return nullptr;
    const auto* arc = dynamic_cast<const DXFCircularArc*>(p->_entityList.first());
    return arc ? &arc->_angles : nullptr;
}

QList<Row> readWriter(const QString& dir, const QString& name, QStringList* small)
{
    QFile f(dir + QLatin1Char('/') + name + QStringLiteral(".json"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    const QJsonObject table = QJsonDocument::fromJson(f.readAll()).object();
    const QString drawing = dir + QLatin1Char('/') + table["drawing"].toString();
    Imported im(drawing);
    const QMap<QString, QList<DXFSpanRounding>> earlier = rule128::roundings(drawing);
    // Refusing an arc as one angle is a result of its own (10).
    EXPECT_TRUE(im.code == E_DXF_IMPORT_ERROR_NONE || im.code == E_DXF_IMPORT_ERROR_INVALID_ENTITIES_FOUND)
        << name.toStdString() << " " << im.text.toStdString();
    *small = namedAsSmall(im.text) + namedAsSlivers(im.text);
    QMap<QString, const DXFEntity*> byName;
    for (const DXFEntity* e : im.list)
        byName.insert(e->_name, e);
    QMap<QString, int> ordinals;
    QList<Row> rows;
    for (const QJsonValue& v : table["cases"].toArray()) {
        Row r;
        r.c = caseOf(table["writer"].toString(), v.toObject());
        const int ordinal = ++ordinals[r.c.kind];
        const bool bulge = r.c.kind == QLatin1String("BULGE");
        r.name = (r.c.kind == QLatin1String("ARC")       ? QStringLiteral("CircularArc%1")
                      : r.c.kind == QLatin1String("ELLIPSE") ? QStringLiteral("Ellipse%1")
                                                             : QStringLiteral("Polyline%1"))
                     .arg(ordinal);
        r.rules[3] = imported(rangeOf(byName, r.c.kind, ordinal));
        if (bulge) {
            double a1 = 0, a2 = 0;
            bulgeAngles(r.c, &a1, &a2);
            r.rules[0] = billionthRule(a1, a2);
            r.rules[1] = pairDigitsRule(a1, a2, true, 0.0);
            // Bulges carry no angle texts: judged alike by both.
            r.rules[2] = r.rules[3];
        } else {
            const double k = r.c.toRadians();
            r.rules[0] = billionthRule(r.c.start.toDouble() * k, r.c.end.toDouble() * k);
            r.rules[1] = pairDigitsRule(r.c.start, r.c.end, k == 1.0);
            const QList<DXFSpanRounding> old = earlier.value(r.c.kind);
            EXPECT_LT(ordinal - 1, old.size()) << r.c.trace().toStdString();
            if (ordinal - 1 < old.size())
                r.rules[2] = byRounding(r.c.start, r.c.end, k == 1.0, old[ordinal - 1]);
        }
        rows << r;
    }
    return rows;
}

// What a rule got wrong of what the texts tell: a turn not read as one, a
// gap or sliver the texts tell refused or closed.
QString faultOf(const Case& c, Read read)
{
    if (c.written == QLatin1String("turn"))
        return (c.representable || c.writerTurn()) && read != Read::Full
            ? QStringLiteral("turn read %1").arg(readName(read))
            : QString();
    if (!c.expressible || !c.representable || read == Read::Arc || read == Read::Sliver)
        return QString();
    return QStringLiteral("%1 told, read %2").arg(c.written, readName(read));
}

// What the texts tell, which the import must read.
void expectWhatTheTextsTell(const Row& r)
{
    const Case& c = r.c;
    const Outcome& now = r.rules[3];
    SCOPED_TRACE(c.trace().toStdString());
    if (c.written == QLatin1String("turn")) {
        // Every turn a writer can print is a turn: never refused, never a
        // sliver; every one the writer reads is.
        if (c.representable || c.writerTurn()) {
            EXPECT_EQ(readName(now.read), std::string("full"));
        }
        return;
    }
    // A sliver is never a turn; a gap or sliver the texts tell keeps the
    // span they give.
    if (c.written == QLatin1String("sliver")) {
        EXPECT_NE(now.read, Read::Full);
    }
    if (!c.expressible || !c.representable)
        return;
    EXPECT_EQ(readName(now.read), std::string(c.written == QLatin1String("gap") ? "arc" : "sliver"));
    const double turn = c.turn();
    double text = std::fmod(c.textSpan, turn);
    text = text < 0 ? text + turn : text;
    EXPECT_NEAR(now.span / c.toRadians(), text, c.kind == QLatin1String("BULGE") ? 2 * c.open + 1e-9 : c.slack + 1e-12 * turn);
}

} // namespace angletable

using namespace angletable;

TEST(DXFAngleTable, EveryWriterSTextsReadAsTheyTell)
{
    const QString dir = qEnvironmentVariable("QEL_DXF_EZDXF_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "the table is written by ezdxf-now.sh";
    QFile list(dir + QStringLiteral("/writers.json"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QJsonArray writers = QJsonDocument::fromJson(list.readAll()).array();
    // 30 writers of one routine, 18 of several.
    ASSERT_EQ(writers.size(), 48);
    // (writer class, kind, written) -> rule -> outcome -> count; and the
    // classes of cases in which the rules differ.
    QMap<QString, QMap<int, QMap<Read, int>>> counts;
    QMap<QString, int> differ;
    // (writer class, fault) -> rule -> count: what each rule gets wrong of
    // what the generator drew, where the angle routine's texts can tell it.
    QMap<QString, QMap<int, int>> faults;
    // Writer class -> cases the import reads against what the generator
    // drew where an earlier rule reads them right (a loss).
    QMap<QString, int> losses, untold;
    // Writer class -> turns written, read as turns by the writer, by the
    // import.
    QMap<QString, std::array<int, 3>> witness;
    for (const QJsonValue& w : writers) {
        QStringList small;
        const QList<Row> rows = readWriter(dir, w.toString(), &small);
        SCOPED_TRACE(w.toString().toStdString());
        // A circle of a few millimetres is never named as smaller than a
        // cell of a board.
        for (const Row& r : rows) {
            if (r.c.written == QLatin1String("turn"))
                EXPECT_FALSE(small.contains(r.name)) << r.c.trace().toStdString();
        }
        for (const Row& r : rows) {
            expectWhatTheTextsTell(r);
            const QString key = QStringLiteral("%1 %2 %3").arg(r.c.writerClass(), r.c.kind, r.c.written);
            if (r.c.written == QLatin1String("turn") && r.c.kind != QLatin1String("BULGE")) {
                std::array<int, 3>& w = witness[r.c.writerClass() + QLatin1Char(' ') + r.c.kind];
                ++w[0];
                w[1] += r.c.writerTurn() ? 1 : 0;
                w[2] += r.rules[3].read == Read::Full ? 1 : 0;
            }
            bool earlierRight = false;
            for (int rule = 0; rule < 4; ++rule) {
                ++counts[key][rule][r.rules[rule].read];
                const QString f = faultOf(r.c, r.rules[rule].read);
                if (!f.isEmpty())
                    ++faults[r.c.writerClass() + QLatin1Char(' ') + r.c.kind + QLatin1Char(' ') + f][rule];
                earlierRight = earlierRight || (rule < 3 && f.isEmpty());
            }
            if (earlierRight && !faultOf(r.c, r.rules[3].read).isEmpty()) {
                ++losses[r.c.writerClass()];
                ADD_FAILURE() << "an earlier rule reads it right: " << r.c.trace().toStdString();
            }
            // Read otherwise than drawn where an earlier rule reads the kind
            // drawn: only where the texts cannot tell (a loss where they can).
            const Read drawnKind = r.c.written == QLatin1String("turn") ? Read::Full
                : r.c.written == QLatin1String("gap")                  ? Read::Arc
                                                                       : Read::Sliver;
            if (r.c.kind != QLatin1String("BULGE") && r.rules[3].read != drawnKind
                && (r.rules[0].read == drawnKind || r.rules[1].read == drawnKind || r.rules[2].read == drawnKind))
                ++untold[QStringLiteral("%1 %2 %3 %4").arg(r.c.writerClass(), r.c.kind, r.c.written,
                                                           faultOf(r.c, r.rules[3].read).isEmpty() ? "not told" : "told")];
            if (r.rules[0].read != r.rules[3].read || r.rules[1].read != r.rules[3].read
                || r.rules[2].read != r.rules[3].read)
                ++differ[QStringLiteral("%1 %2 %3 %4 %5 %6: %7 / %8 / %9 / %10")
                             .arg(r.c.writerClass(), r.c.kind, r.c.written, r.c.startClass,
                                  r.c.expressible ? "told" : "not told", r.c.representable ? "" : "(unprintable)",
                                  readName(r.rules[0].read), readName(r.rules[1].read), readName(r.rules[2].read),
                                  readName(r.rules[3].read))];
        }
    }
    std::printf("%-48s %-24s %-24s %-24s %-24s\n", "cases (refused sliver full arc)", "billionth", "pair digits",
                "writer digits", "angles' routine");
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        std::printf("%-48s", qPrintable(it.key()));
        for (int rule = 0; rule < 4; ++rule) {
            QString cell;
            for (Read read : {Read::Refused, Read::Sliver, Read::Full, Read::Arc})
                cell += QStringLiteral("%1 ").arg(it.value()[rule].value(read), 4);
            std::printf(" %-24s", qPrintable(cell));
        }
        std::printf("\n");
    }
    std::printf("\nturns written / read as turns by the writer / by the import:\n");
    for (auto it = witness.cbegin(); it != witness.cend(); ++it)
        std::printf("%-40s %5d %5d %5d\n", qPrintable(it.key()), it.value()[0], it.value()[1], it.value()[2]);
    std::printf("\nfaults (billionth / pair digits / writer digits / angles' routine):\n");
    for (auto it = faults.cbegin(); it != faults.cend(); ++it)
        std::printf("%-60s %5d %5d %5d %5d\n", qPrintable(it.key()), it.value().value(0), it.value().value(1),
                    it.value().value(2), it.value().value(3));
    std::printf("\nlosses (read against the drawing where an earlier rule reads it right):\n");
    for (auto it = losses.cbegin(); it != losses.cend(); ++it)
        std::printf("%-40s %5d\n", qPrintable(it.key()), it.value());
    std::printf("\nread otherwise than drawn where an earlier rule reads the kind drawn:\n");
    for (auto it = untold.cbegin(); it != untold.cend(); ++it)
        std::printf("%5d  %s\n", it.value(), qPrintable(it.key()));
    std::printf("\ndiffering (billionth / pair digits / writer digits / angles' routine):\n");
    for (auto it = differ.cbegin(); it != differ.cend(); ++it)
        std::printf("%5d  %s\n", it.value(), qPrintable(it.key()));
}
