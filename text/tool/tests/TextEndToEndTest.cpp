// Text as a user makes it, at the program's defaults (a new board's 128
// cells per inch, the default font): outlines from the real font helper,
// the carving placed, saved, reopened, compiled and written to the emulated
// card.
#include "machine/program/ProgramReader.h"
#include "machineroads/upload/tests/RoadFixture.h"
#include "modifiers/centerline/CenterlinePointPath.h"
#include "model/board/Board.h"
#include "model/board/ProjectFile.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "bits/Bit.h"
#include "bits/StandardBits.h"
#include "text/client/tests/ClientTestUtil.h"
#include "text/tool/TextCarving.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <cmath>
#include <unordered_map>

using namespace clienttest;

namespace {

class TextEndToEnd : public ClientFixture
{
protected:
    QString program() const override { return QStringLiteral(RUNELOOM_PATH); }

    // The outlines of `text` in the default font at `pointSize`, centred
    // as the text tool asks for them.
    std::unique_ptr<SplineData> outlines(const QString& text, int pointSize)
    {
        Runeloomerator* c = Runeloomerator::getAndLockInstance();
        std::unique_ptr<SplineData> s(c->genFontGlyphs(text, QList<QPoint>(text.size(), QPoint()),
                                                       QGuiApplication::font().family(), pointSize, 50,
                                                       QString(), false, false, 50, 0));
        EXPECT_TRUE(s) << c->lastError().toStdString();
        Runeloomerator::unlockInstance();
        return s;
    }
};

int count(const cutprogram::Program& p, cutprogram::Kind kind)
{
    int n = 0;
    for (const cutprogram::Command& c : p.commands)
        n += c.kind == kind;
    return n;
}

// Points every 0.05 units or closer along every drawn segment of an
// outline, through its transform: the outline as this test measures it.
std::vector<QelMath::Point2d> densePoints(const SplineData& s, double* length)
{
    std::vector<QelMath::Point2d> out;
    *length = 0;
    const QelMath::Transform3d& t = s.transform();
    for (const VSplineBase* seg : *s.splines()) {
        std::vector<QelMath::Point3d> c{seg->start};
        if (const auto* q = dynamic_cast<const VQuadraticSpline*>(seg))
            c.push_back(q->control);
        else if (const auto* k = dynamic_cast<const VCubicSpline*>(seg))
            c.insert(c.end(), {k->control1, k->control2});
        else if (seg->order() != 1)
            continue;
        c.push_back(seg->end);
        for (auto& p : c)
            p = t.mapped(p);
        double hull = 0;
        for (size_t i = 1; i < c.size(); ++i)
            hull += c[i - 1].distanceTo(c[i]);
        const int n = std::max(1, int(std::ceil(hull / 0.05)));
        QelMath::Point2d last;
        for (int i = 0; i <= n; ++i) {
            std::vector<QelMath::Point3d> b = c;
            const double u = double(i) / n;
            for (size_t m = b.size() - 1; m > 0; --m)
                for (size_t j = 0; j < m; ++j)
                    b[j] = QelMath::Point3d(b[j].x + (b[j + 1].x - b[j].x) * u, b[j].y + (b[j + 1].y - b[j].y) * u, 0);
            const QelMath::Point2d p(b[0].x, b[0].y);
            if (i > 0)
                *length += last.distanceTo(p);
            out.push_back(p);
            last = p;
        }
    }
    return out;
}

// The distance from a point to the nearest of many points, through a grid
// of buckets.
class NearestPoint
{
public:
    explicit NearestPoint(const std::vector<QelMath::Point2d>& points) : m_points(points)
    {
        for (size_t i = 0; i < points.size(); ++i)
            m_buckets[key(cell(points[i].x), cell(points[i].y))].push_back(i);
    }
    double distance(const QelMath::Point2d& p) const
    {
        double best = 1e300;
        const long cx = cell(p.x), cy = cell(p.y);
        for (long ring = 0; ring < 64; ++ring) {
            for (long dy = -ring; dy <= ring; ++dy)
                for (long dx = -ring; dx <= ring; ++dx) {
                    if (std::max(std::labs(dx), std::labs(dy)) != ring)
                        continue;
                    const auto it = m_buckets.find(key(cx + dx, cy + dy));
                    if (it == m_buckets.end())
                        continue;
                    for (size_t i : it->second)
                        best = std::min(best, m_points[i].distanceTo(p));
                }
            if (best <= ring * kSize)
                break;
        }
        return best;
    }

private:
    static constexpr double kSize = 4;
    static long cell(double v) { return long(std::floor(v / kSize)); }
    static long long key(long x, long y) { return (long long)(x) * 1000003LL + y; }
    const std::vector<QelMath::Point2d>& m_points;
    std::unordered_map<long long, std::vector<size_t>> m_buckets;
};

} // namespace

TEST_F(TextEndToEnd, EachModeIsPlacedSavedReopenedCompiledAndWrittenToTheCard)
{
    initStandardBits();
    Runeloomerator::installGlyphGenerator();
    CenterlinePointPath::install(); // as the program does at its start
    const QString text = QStringLiteral("Hi");
    const std::unique_ptr<SplineData> glyphs = outlines(text, 48);
    ASSERT_TRUE(glyphs);
    for (Pattern::RenderMode mode : {Pattern::Raster, Pattern::Vector, Pattern::Centerline}) {
        SCOPED_TRACE(int(mode));
        // A new 3 x 1.5 inch board, 3/4 inch thick, at the default 128
        // cells per inch.
        Board board(128, 384, 192, 96, Inches, QStringLiteral("sign"));
        board.synchronousRender = true;
        TextToolResult r;
        r.text = text;
        r.font = QGuiApplication::font();
        r.font.setPointSize(48);
        r.spacing = QList<QPoint>(text.size(), QPoint());
        r.mode = mode;
        r.outlines = std::make_unique<SplineData>(*glyphs);
        Carving* carving = addTextCarving(board, TopFace, 192, 96, r);
        ASSERT_NE(carving, nullptr);
        board.render();

        QString error;
        const QByteArray first = board.compile(false, &error);
        ASSERT_FALSE(first.isEmpty()) << error.toStdString();

        const QString path = dir.filePath(QStringLiteral("sign.mpc"));
        ASSERT_TRUE(ProjectFile::save(board, path, &error)) << error.toStdString();
        std::unique_ptr<Board> reopened = ProjectFile::load(path, &error);
        ASSERT_TRUE(reopened) << error.toStdString();
        reopened->synchronousRender = true;
        reopened->render();
        const QByteArray again = reopened->compile(false, &error);
        ASSERT_FALSE(again.isEmpty()) << error.toStdString();

        FormattedCard card;
        ScriptedUser user;
        ModelUploadBoard road(*reopened, path);
        ASSERT_EQ(uploadBoard(road, user), UploadOutcome::Written) << user.log.join('|').toStdString();
        const QByteArray written = cardFile("sign");
        cutprogram::Program p;
        ASSERT_TRUE(cutprogram::readProgram(written, &p, &error)) << error.toStdString();

        if (mode == Pattern::Raster) {
            EXPECT_GE(count(p, cutprogram::Kind::RasterCut), 1);
            continue;
        }
        ASSERT_GE(count(p, cutprogram::Kind::CarvingVectorCut), 1);
        // Every carving point on the bare board: surface depth 0; outlines
        // at the carving's 1/16 inch (8 cells), centrelines no deeper than
        // the V-bit reaches at its full width and never above the surface.
        const int depth = int(0.0625 * 128);
        const int fullDepth = int(std::lround(vg90->findDepth(vg90->width() / 2) * 128));
        int points = 0, deepest = 0;
        for (const cutprogram::VectorBlock& b : p.vectors) {
            if (!b.carving)
                continue;
            for (const cutprogram::VectorPoint& v : b.points) {
                if (v.control)
                    continue;
                ++points;
                EXPECT_EQ(v.surface, 0);
                if (mode == Pattern::Vector)
                    EXPECT_EQ(v.below, depth);
                else
                    EXPECT_GE(v.below, 0);
                deepest = std::max(deepest, v.below);
            }
        }
        EXPECT_GT(points, 20);
        if (mode == Pattern::Centerline) {
            EXPECT_GT(deepest, 2);
            EXPECT_LE(deepest, fullDepth + 1);
        }
    }
}

TEST_F(TextEndToEnd, ALongSignIsVCarvedAlongItsWholeLength)
{
    // A sign of 84 letters, 3 inches high (216 points): far more outline
    // than one sampling budget for a whole outline ever covered. Its
    // centreline is carved along the whole line: every tenth of its length
    // holds carving, and no point is cut deeper than its distance to the
    // outline (measured here), which a 90 degree V-bit turns into depth:
    // nothing is cut outside the letters.
    initStandardBits();
    QString text;
    while (text.size() < 84)
        text += QStringLiteral("CarvedSigns");
    text.truncate(84);
    const std::unique_ptr<SplineData> glyphs = outlines(text, 216);
    ASSERT_TRUE(glyphs);
    double length = 0;
    const std::vector<QelMath::Point2d> outline = densePoints(*glyphs, &length);
    EXPECT_GT(length, 60000.0);
    double left = 1e300, right = -1e300;
    for (const auto& p : outline) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
    }

    CenterlinePointPath engine(glyphs.get(), vg90);
    ASSERT_TRUE(engine.isComplete());
    const PathList paths = engine.getPaths(4);
    const NearestPoint nearest(outline);
    int carved[10] = {};
    int points = 0;
    for (int i = 0; i < paths.count(); ++i) {
        PathIterator it(paths.at(i));
        double x, y, z;
        if (!it.first(x, y, z))
            continue;
        do {
            ++points;
            if (z > 1.0)
                ++carved[std::clamp(int((x - left) / (right - left) * 10), 0, 9)];
            if (points % 7 == 0) {
                const double d = nearest.distance(QelMath::Point2d(x, y));
                // Depths run straight between a centreline piece's ends,
                // a little above the true distance in its middle.
                EXPECT_LE(z, std::max(d, 0.5) + 1.5) << "at " << x << ", " << y;
            }
        } while (it.next(x, y, z));
    }
    for (int k = 0; k < 10; ++k)
        EXPECT_GT(carved[k], 100) << "tenth " << k << " of the sign";
}

TEST_F(TextEndToEnd, CentrelineGroovesStayInsideTheirLetters)
{
    // Centreline text at the defaults, rendered: a cell carved deeper than
    // half a cell lies inside the letters as the font draws them (the
    // toolkit's own even-odd test of the outline placed on the board), or
    // within a cell of their edge, and few lie past the edge at all.
    initStandardBits();
    CenterlinePointPath::install();
    const QString text = QStringLiteral("Sow");
    TextToolResult r;
    r.text = text;
    r.font = QGuiApplication::font();
    r.font.setPointSize(96);
    r.spacing = QList<QPoint>(text.size(), QPoint());
    r.mode = Pattern::Centerline;
    r.outlines = outlines(text, 96);
    ASSERT_TRUE(r.outlines);
    Board board(128, 512, 256, 96, Inches, QStringLiteral("sow"));
    board.synchronousRender = true;
    Carving* carving = addTextCarving(board, TopFace, 256, 128, r);
    ASSERT_NE(carving, nullptr);
    board.render();

    const Pattern placed = carving->transformed();
    ASSERT_TRUE(placed.data && placed.data->splines);
    const SplineData& s = *placed.data->splines;
    QPainterPath letters;
    letters.setFillRule(Qt::OddEvenFill);
    double length = 0;
    const std::vector<QelMath::Point2d> edge = densePoints(s, &length);
    const NearestPoint nearest(edge);
    QelMath::Point3d last(NAN, NAN, NAN);
    for (const VSplineBase* seg : *s.splines()) {
        if (seg->order() < 1 || seg->order() > 3)
            continue;
        const QelMath::Point3d a = s.transform().mapped(seg->start), b = s.transform().mapped(seg->end);
        if (!(a == last))
            letters.moveTo(a.x, a.y);
        if (const auto* q = dynamic_cast<const VQuadraticSpline*>(seg)) {
            const QelMath::Point3d c = s.transform().mapped(q->control);
            letters.quadTo(c.x, c.y, b.x, b.y);
        } else if (const auto* k = dynamic_cast<const VCubicSpline*>(seg)) {
            const QelMath::Point3d c1 = s.transform().mapped(k->control1), c2 = s.transform().mapped(k->control2);
            letters.cubicTo(c1.x, c1.y, c2.x, c2.y, b.x, b.y);
        } else {
            letters.lineTo(b.x, b.y);
        }
        last = b;
    }
    int carved = 0, justOutside = 0, outside = 0;
    for (int j = 0; j < 256; ++j)
        for (int i = 0; i < 512; ++i) {
            if (board.depthRow(TopFace, j)[i] <= 8) // half a cell, in sixteenths
                continue;
            ++carved;
            const QelMath::Point2d cell(i, j);
            if (letters.contains(QPointF(i, j)))
                continue;
            ++justOutside;
            if (nearest.distance(cell) > 1.0)
                ++outside;
        }
    EXPECT_GT(carved, 500);
    EXPECT_EQ(outside, 0) << "of " << carved << " carved cells";
    // Cells whose centres lie just past the edge: some 2.5 % of those
    // carved (grooves half a cell off their strokes carve 4 %).
    EXPECT_LT(justOutside * 30, carved) << justOutside << " of " << carved << " carved cells";
}
