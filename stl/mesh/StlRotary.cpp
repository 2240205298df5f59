// The rotary project: every facet facing away from the lathe axis is hit by
// rays cast outwards from the axis, one per cell row and column, and each
// cell keeps the outermost hit.
#include "stl/mesh/StlRotary.h"

#include "bits/StandardBits.h"
#include "foundation/runtime/AppHooks.h"
#include "foundation/undo/Undo.h"
#include "geometry/solver/ConsVar.h"
#include "geometry/solver/Constraint.h"
#include "geometry/vertex/Vertex.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "relief/pattern/Pattern.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace stl {

namespace {

constexpr double Pi = 3.141592653589793;

// Fixes the translation context to StlShape, so each message below is looked up under that name
// whichever function asks for it.
QString tr(const char* text)
{
    return QCoreApplication::translate("StlShape", text);
}

// Four significant digits, not four decimals: 12.3456 becomes 12.35 and 7.0 becomes 7.
QString g4(double v)
{
    return QString::number(v, 'g', 4);
}

using P = Point3d<double>;

// The hit point lies on the facet's side of every edge (edges included).
bool inside(const P& p, const P& a, const P& b, const P& c)
{
    // Each row turns the corners by one, so e[0] to e[1] is the edge under test and e[2] the
    // corner opposite it.
    const P edges[3][3] = {{a, b, c}, {b, c, a}, {c, a, b}};
    for (const auto& e : edges) {
        const P ab = e[1] - e[0];
        // Both cross products are perpendicular to the facet; a negative dot product means p and
        // the opposite corner lie on different sides of the edge. Zero passes, so a ray through an
        // edge shared by two facets is not lost between them.
        if (dot(crossProduct(ab, p - e[0]), crossProduct(ab, e[2] - e[0])) < 0)
            return false;
    }
    return true;
}

} // namespace

namespace rotary {

double cylinderRadius()
{
    return CellsPerInch * StlShape::MAX_CYLINDER_RADIUS;
}

int columns()
{
    // Rounded up so that whole columns cover the full turn; a column is therefore at most one cell
    // wide at the largest radius.
    return int(std::ceil(cylinderRadius() * 2 * Pi));
}

int headMargin()
{
    return int(CellsPerInch * (StlShape::HEAD_KEEPOUT_REGION_HEIGHT + StlShape::PARTING_REGION_HEIGHT));
}

int tailMargin()
{
    return int(CellsPerInch * (StlShape::TAIL_KEEPOUT_REGION_HEIGHT + StlShape::PARTING_REGION_HEIGHT));
}

void orient(StlShape& mesh, double zOffset, double tilt, double rotation)
{
    // The matrix is built as the forward turn, degrees made radians, and its inverse is what
    // reaches the mesh. The offset comes last, so it runs along the lathe's z and not along the
    // mesh's own z before turning.
    TransformMatrix m = TransformMatrix::factory(TransformMatrix::MatrixType::EulerAngles, 0, -rotation * Pi / 180, 0);
    m *= TransformMatrix(tilt * Pi / 180, 1, 0, 0);
    mesh.transform(m.inverse());
    mesh.translate(0, 0, zOffset);
}

QString tooLargeTitle()
{
    return tr("Radius Too Large");
}

QString tooLargeText(double radiusInches)
{
    // Radii come in but diameters are shown, hence both doublings: a radius of 3.5 reads as 7
    // inches. Each arg call binds to its own fragment before the fragments are joined.
    return tr("The board diameter required to fit this shape") + tr(" (%1 inches) is larger").arg(g4(2 * radiusInches))
           + tr(" than is supported by the") + tr(" rotary jig (%1 inches).\n").arg(g4(2 * StlShape::MAX_CYLINDER_RADIUS))
           + tr("If you choose to ignore this warning the pattern will be clipped.\n")
           + tr("Do you wish to continue?\n");
}

QString tooLongTitle()
{
    return tr("Too Long");
}

QString tooLongText(double requiredInches)
{
    return tr("The board length required") + tr(" to fit this shape (%1 inches)\n").arg(g4(requiredInches))
           + tr("is larger than is supported") + tr(" by the rotary jig (%1 inches).\n").arg(g4(StlShape::MAX_CYLINDER_LENGTH))
           + tr("Can't continue");
}

double requiredLength(const StlShape& mesh, double unit)
{
    // The unit is model units per inch: a mesh 50.8 units long at 25.4 units per inch counts as 2
    // inches, to which both keepouts and two parting regions are added.
    const double L = (mesh.maxCorner.y - mesh.minCorner.y) / unit;
    return L + StlShape::HEAD_KEEPOUT_REGION_HEIGHT + StlShape::TAIL_KEEPOUT_REGION_HEIGHT
           + 2 * StlShape::PARTING_REGION_HEIGHT;
}

RotaryRaster raster(const StlShape& mesh, double unit, ProgressReporter* progress, bool* cancelled)
{
    if (cancelled)
        *cancelled = false;
    RotaryRaster out;
    const double L = (mesh.maxCorner.y - mesh.minCorner.y) / unit;
    const double R = cylinderRadius();
    const int W = columns();
    // A zero or unknown length, or one far beyond any jig, makes no grid.
    if (mesh.facets.isEmpty() || !(unit > 0) || !(L > 0) || L > 1024)
        return out;
    const int H = int(std::ceil(L * CellsPerInch));
    // Scales a radius in cells to the stored height, with the full radius R landing at 16383. The
    // cap keeps hits beyond R, from a shape the user chose to clip, at that height.
    const double fz = 16383 / R;
    const int cap = int(R * fz);
    out.width = W;
    out.height = H;
    // Zero marks a cell no ray has hit yet; a hit stores at least 1, because of the 1 added to its
    // scaled radius.
    out.grid.assign(size_t(W) * size_t(H), 0);
    out.maxDepth = 0;
    // The two depths start crossed over, least at R and greatest at 0. The first hit uncrosses
    // them, so a minimum still above the maximum tells makeRotaryProject that nothing was hit.
    out.minDepth = R;

    const int count = int(mesh.facets.size());
    // About a hundred progress ticks whatever the size: 1000 facets give a step of 10 and a total
    // of 100, while fewer than 200 facets tick one by one. Cancelling is noticed on a tick.
    const int step = std::max(1, count / 100);
    if (progress) {
        progress->setTotal(count / step);
        progress->setCount(0);
    }
    const double minY = mesh.minCorner.y;
    int done = 0;
    for (const StlFile::Facet& f : mesh.facets) {
        if (++done % step == 0 && progress) {
            progress->setCount(progress->getCount() + 1);
            if (progress->wasCancelled()) {
                if (cancelled)
                    *cancelled = true;
                return RotaryRaster();
            }
        }
        const P* c[3] = {&f.corner1, &f.corner2, &f.corner3};
        double t[3];
        for (int i = 0; i < 3; ++i) {
            // Angle zero points along -z and grows towards -x, the inverse of the ray direction d
            // built below. The two must change together, or facets would be tested against the
            // wrong columns.
            double a = std::atan2(-c[i]->x, -c[i]->z);
            if (a < 0)
                a += 2 * Pi;
            t[i] = a;
        }
        std::sort(t, t + 3);
        double start = t[0], end = t[2];
        // A spread over half a turn means the facet straddles the seam at angle zero. The range
        // then starts at the first angle after the wide gap and ends past a full turn: 10, 350 and
        // 355 degrees become 350 to 370, and so do 5, 10 and 350.
        if (t[2] - t[0] > Pi) {
            if (t[1] - t[0] > Pi) {
                start = t[1];
                end = t[0] + 2 * Pi;
            } else {
                start = t[2];
                end = t[1] + 2 * Pi;
            }
        }
        // Rounded outwards, so the range may hold columns the facet misses; inside() rejects
        // those. The end may pass W: with 1000 columns, 350 to 370 degrees gives 972 to 1028.
        const int k0 = int(std::floor(start / (2 * Pi) * W)), k1 = int(std::ceil(end / (2 * Pi) * W));
        const double fy0 = std::min({c[0]->y, c[1]->y, c[2]->y}), fy1 = std::max({c[0]->y, c[1]->y, c[2]->y});
        const int j0 = std::max(0, int(std::floor((fy0 - minY) / unit * CellsPerInch)));
        const int j1 = std::min(H - 1, int(std::ceil((fy1 - minY) / unit * CellsPerInch)));
        const P n = normalize(f.normal);
        for (int j = j0; j <= j1; ++j) {
            // Rays start on the axis at the middle of the row. The numerator depends on the row
            // alone, so it is worked out once for all its columns.
            const P p0(0, unit * (j + 0.5) / CellsPerInch + minY, 0);
            const double num = dot(n, *c[0] - p0);
            for (int k = k0; k <= k1; ++k) {
                // Brings a column past the seam back into the grid: 1028 of 1000 columns becomes
                // 28.
                const int col = ((k % W) + W) % W;
                const double theta = (col + 0.5) / W * 2 * Pi;
                const P d(-std::sin(theta), 0, -std::cos(theta));
                const double nd = dot(n, d);
                // Skips facets turned towards the axis and those nearly parallel to the ray, where
                // the division below would blow up. The negated test also drops a normal that is
                // not a number.
                if (!(nd > 1e-6))
                    continue;
                const double tt = num / nd;
                const P hit = p0 + d * tt;
                if (!inside(hit, *c[0], *c[1], *c[2]))
                    continue;
                const double r = std::fabs(tt) / unit * CellsPerInch;
                // A hit at half the full radius scales to 8191.5 and is stored as 8192.
                const int v = std::min(cap, int(fz * r + 1));
                uint16_t& cell = out.grid[size_t(j) * size_t(W) + size_t(col)];
                if (v > int(cell))
                    cell = uint16_t(v);
                // Depth is measured inwards from the largest cylinder: R on the axis, 0 on the
                // cylinder, negative beyond it.
                out.maxDepth = std::max(out.maxDepth, R - r);
                out.minDepth = std::min(out.minDepth, R - r);
            }
        }
    }
    for (uint16_t& cell : out.grid)
        if (cell == 0)
            cell = uint16_t(std::clamp(int(out.maxDepth), 0, 65535));
    return out;
}

bool prepare(StlShape& mesh, double unit, double zOffset, double tilt, double rotation, RotaryQuestions* questions)
{
    // Radius and length both depend on the orientation, so turning comes before the checks. The
    // mesh stays turned when the answer is false.
    orient(mesh, zOffset, tilt, rotation);
    if (!(unit > 0))
        return false;
    const double r = mesh.getMaxRadius() / unit;
    if (r > StlShape::MAX_CYLINDER_RADIUS && !(questions && questions->continueTooLarge(tooLargeTitle(), tooLargeText(r))))
        return false;
    const double required = requiredLength(mesh, unit);
    if (required > StlShape::MAX_CYLINDER_LENGTH) {
        if (questions)
            questions->refuseTooLong(tooLongTitle(), tooLongText(required));
        return false;
    }
    return true;
}

std::unique_ptr<Board> makeBoard(const RotaryRaster& raster, const QString& name)
{
    const int W = raster.width, H = raster.height;
    Pattern pattern(QStringLiteral("Rotary"), W, H, raster.grid.data(), 0, 0, 0, 0, 0);
    if (pattern.data)
        pattern.data->fix(false, 0);
    // The factor is 1/128, the inverse of CellsPerInch: a range of 64 cells gives a rise of 0.5.
    pattern.setRise(float((raster.maxDepth - raster.minDepth) * 0.0078125));

    // The board is longer than the raster by both margins, and the carving below starts at the
    // head margin to leave that end free.
    auto board = std::make_unique<Board>(CellsPerInch, W, H + headMargin() + tailMargin(),
                                         int(std::lround(cylinderRadius())), Inches, QString());
    board->rotary = true;
    board->setPatternBit(bn8_long);

    auto* carving = new Carving(board.get(), TopFace, pattern, Dim(0), Dim(headMargin()), Dim(W), Dim(H), Dim(0));
    carving->setOptLevel(100);
    carving->setFeather(0);
    carving->vFlip(true);
    carving->setFloorFeather(false);
    if (carving->cut)
        carving->cut->setDepth(Dim(raster.maxDepth));

    // The relief wraps the whole board: its two side midpoints are held at
    // the two ends of the face's width.
    ConsValue* zero = ConsValue::global(Dim(0), true);
    ConsPoint* left = ConsPoint::global(Dim(0), Dim(0), true);
    ConsPoint* right = ConsPoint::global(Dim(board->faceWidth(TopFace)), Dim(0), true);
    const VertexList& vl = carving->vertices();
    // Index 8 needs nine vertices; a carving with fewer is left without the two constraints.
    if (vl.size() > 8) {
        (new DistanceCons(vl[6], left, zero, Constraint::X, nullptr))->activate(SolveFull, nullptr);
        (new DistanceCons(vl[8], right, zero, Constraint::X, nullptr))->activate(SolveFull, nullptr);
    }
    board->name = name;
    return board;
}

} // namespace rotary

std::unique_ptr<Board> StlShape::makeRotaryProject(double unit, double zOffset, double tilt, double rotation,
                                                   ProgressReporter* progress, RotaryQuestions* questions)
{
    if (!rotary::prepare(*this, unit, zOffset, tilt, rotation, questions))
        return nullptr;
    bool cancelled = false;
    const RotaryRaster raster = rotary::raster(*this, unit, progress, &cancelled);
    // Nothing faces away from the axis: there is no surface to carve.
    if (cancelled || raster.grid.empty() || raster.minDepth > raster.maxDepth)
        return nullptr;
    return rotary::makeBoard(raster, name);
}

} // namespace stl
