/*
 * Builds a two-sided board from a car model's front and back reliefs and prepares it for upload.
 * halfPattern and axleSlab cut the mesh into height patterns, and buildCarBoard turns such
 * patterns into drills, tabs, outline regions, reliefs and cartridge keepouts. sendCarBoard later
 * adds the matching back drills and hides the two full-face regions while the upload runs. Those
 * regions are shared as plain pointers in CarBoard::regions, so they are usable only while the
 * board lives.
 */
#include "stl/car/CarBoard.h"

#include "bits/StandardBits.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"

#include <QDebug>
#include <algorithm>

namespace stl::car {

namespace {

const double kUnitStep = 1.0 / 128;

::Face boardFace(Face f)
{
    // Every face other than Top maps to board face 3.
    return f == Top ? TopFace : ::Face(3);
}

// The carving is not kept here: it is reached again through the board's node list, which is where
// addThroughDrills looks for it.
void addDrill(Board* b, Face face, QPoint at)
{
    auto* d = new Carving(b, boardFace(face), Carving::DrillHole);
    d->addVertex(Dim(at.x()), Dim(at.y()), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
    d->cut->depth = Dim(kDrillDepth);
    d->cut->diameter = Dim(kDrillDiameter);
    d->cut->bit = bn8;
    d->setDirty();
}

// The points must already form a closed ring, with the first repeated at the end. The carving is
// returned so that the caller can set its merge type or remember it for hiding.
Carving* addRectangle(Board* b, Face face, const QPolygon& points, double depth)
{
    auto* c = new Carving(b, boardFace(face), Carving::VectorOutline);
    for (const QPoint& p : points)
        c->addVertex(Dim(p.x()), Dim(p.y()), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner, nullptr);
    c->selectable = false;
    c->setRegion(true);
    c->cut->depth = Dim(depth);
    c->setDirty();
    return c;
}

// The mask must hold at least w * h cells, since the pattern is given only a bare pointer and the
// size.
void addRegionPattern(Board* b, Face face, const QString& name, const std::vector<uint16_t>& mask, int x, int y,
                      int w, int h, double depth)
{
    const Pattern p(name, w, h, mask.data());
    auto* c = new Carving(b, boardFace(face), p, Dim(x), Dim(y), Dim(w), Dim(h), Dim(depth));
    c->setRegion(true);
    c->selectable = false;
    c->feather = 0;
    c->cut->depth = Dim(depth);
    c->cut->bit = bn8;
    c->setDirty();
}

// Adds nothing when the relief has no samples or no outline is found. Otherwise the region comes
// in two parts: the mask around the shape, and a solid band over the full board width. Both are
// cut to the same depth, reduced by the face's offset.
void addOutline(Board* b, Face face, const Pattern& relief, double offset)
{
    if (!relief.data || !relief.data->hasSamples())
        return;
    OutlineRegion r;
    if (!outlineRegion(face, relief.data->heights.get(), relief.data->w, relief.data->h, &r))
        return;
    const double depth = kRegionDepth - offset;
    addRegionPattern(b, face, face == Top ? QStringLiteral("Front region") : QStringLiteral("Back region"), r.mask,
                     r.x, r.y, r.width, r.height, depth);
    // Every cell of the band holds 257 (both bytes 1).
    const std::vector<uint16_t> band(size_t(kBoardWidth) * size_t(r.bandRows), uint16_t(257));
    addRegionPattern(b, face, face == Top ? QStringLiteral("Front region 2") : QStringLiteral("Back region 2"), band,
                     0, r.bandY, kBoardWidth, r.bandRows, depth);
}

// A missing relief counts as width 0, so the drill and tab placement can still be worked out.
int widthOf(const Pattern& p)
{
    return p.data ? p.data->w : 0;
}

int heightOf(const Pattern& p)
{
    return p.data ? p.data->h : 0;
}

} // namespace

Pattern halfPattern(const StlShape& mesh, Face face, double planeZ, double unitsPerInch,
                    ProgressReporter* progress, double* offset)
{
    double hi = mesh.maxCorner.z + kUnitStep, lo = mesh.minCorner.z - kUnitStep;
    const PlaneOffsets o = planeOffsets(mesh.minCorner.z, mesh.maxCorner.z, planeZ, unitsPerInch);
    if (face == Top) {
        lo = planeZ;
        *offset = o.front;
    } else {
        hi = planeZ;
        *offset = o.back;
    }
    StlShape half = mesh.slice(lo, hi, false, 0);
    return half.makePattern(int(face), kCellsPerInch, unitsPerInch, true, progress, false, false);
}

Pattern axleSlab(const StlShape& mesh, double unitsPerInch)
{
    // The slab reaches one inch and 1/128 below zero, converted to mesh units: at 25.4 units per
    // inch it runs from about -25.6 to 0.
    StlShape slab = mesh.slice(-(1 + kUnitStep) * unitsPerInch, 0, true, 0);
    return slab.makePattern(int(Top), kCellsPerInch, unitsPerInch, true, nullptr, true, false);
}

CarBoard buildCarBoard(const CarBoardInput& in)
{
    // Comes before bn8 is first used, both here and in the helpers.
    initStandardBits();
    CarBoard out;
    out.board = std::make_unique<Board>(kCellsPerInch, kBoardWidth, kBoardHeight, kBoardThickness, MeasureSystem(0),
                                        in.modelName, true);
    Board* b = out.board.get();
    b->setPatternBit(bn8);

    // Axle drills from the holes in the body, or at the default places.
    std::vector<QRect> holes;
    if (in.axleSlab.data && in.axleSlab.data->hasSamples())
        holes = findAxleHoles(in.axleSlab.data->heights.get(), in.axleSlab.data->w, in.axleSlab.data->h);
    // With no holes the default places are used. The same call also fills the warning handed back
    // to the caller.
    for (const QPoint& at : axleDrills(holes, widthOf(in.front), heightOf(in.front), &out.warning))
        addDrill(b, Top, at);

    const Face faces[2] = {Top, Back};
    // Nose tabs: regions of depth 0 whose cells are set to zero.
    for (Face f : faces) {
        Carving* tab = addRectangle(b, f, noseTab(f, widthOf(f == Top ? in.front : in.back)), 0);
        tab->setMergeType(10);
    }
    for (Face f : faces)
        addOutline(b, f, f == Top ? in.front : in.back, f == Top ? in.frontOffset : in.backOffset);
    for (Face f : faces) {
        const QPolygon all({QPoint(0, 0), QPoint(kBoardWidth, 0), QPoint(kBoardWidth, kBoardHeight),
                            QPoint(0, kBoardHeight), QPoint(0, 0)});
        // Kept in the result because sendCarBoard has to hide exactly these two.
        out.regions.append(addRectangle(b, f, all, kRegionDepth - (f == Top ? in.frontOffset : in.backOffset)));
    }
    for (Face f : faces) {
        const Pattern& relief = f == Top ? in.front : in.back;
        if (!relief.data)
            continue;
        const int w = widthOf(relief), h = heightOf(relief);
        const QPoint at = reliefPlace(f, w, h);
        // The relief is lowered by the same offset as the regions of its face, so the two stay in
        // step.
        const double depth = kReliefDepth - (f == Top ? in.frontOffset : in.backOffset);
        auto* c = new Carving(b, boardFace(f), relief, Dim(at.x()), Dim(at.y()), Dim(w), Dim(h), Dim(depth));
        c->setOptLevel(100);
        c->setDraft(0);
        c->selectable = false;
        c->cut->depth = Dim(depth);
        c->setDirty();
    }
    for (Face f : faces) {
        // The pattern made here belongs to the loop, which deletes it at the end of each pass.
        std::unique_ptr<Pattern> keepout(Pattern::createHalfCylinder(kCartridgeRadius, kCartridgeLength, Pattern::AxisX));
        if (!keepout || !keepout->data)
            continue;
        const int w = widthOf(*keepout), h = heightOf(*keepout);
        const QPoint at = cartridgePlace(f, w);
        // Uses the full relief depth: the face offsets do not apply to the cartridge.
        auto* c = new Carving(b, boardFace(f), *keepout, Dim(at.x()), Dim(at.y()), Dim(w), Dim(h), Dim(kReliefDepth));
        c->selectable = false;
        c->cut->depth = Dim(kReliefDepth);
        c->setDirty();
    }
    // Rendered once, after every carving is in place.
    b->render();
    // Returning moves the owning pointer, not the board itself, so the pointers in regions stay
    // valid.
    return out;
}

// Gives every top drill a mirrored partner on the back and returns how many were added. Each call
// adds a new set.
int addThroughDrills(Board& board)
{
    std::vector<QPoint> tops;
    // The face lists its newest carving first: take them in the order made.
    const QList<CarvingNode*>& nodes = board.nodes(TopFace);
    // Drills made as A, B are listed as B, A, so walking backwards restores A, B.
    for (auto it = nodes.crbegin(); it != nodes.crend(); ++it) {
        auto* c = dynamic_cast<Carving*>(*it);
        if (!c || c->type != Carving::DrillHole || c->vertices().isEmpty())
            continue;
        const Vertex* v = c->vertices().first();
        tops.push_back(mirroredDrill(QPoint(int(v->x()), int(v->y()))));
    }
    for (const QPoint& at : tops)
        addDrill(&board, Back, at);
    return int(tops.size());
}

void sendCarBoard(CarBoard& car, const std::function<void(Board&)>& upload)
{
    if (car.board)
        sendCarBoard(*car.board, car.regions, upload);
}

// The drills are added first so that the upload sees them. The regions are hidden only for the
// length of the upload call, so it must finish its work with the board before returning. With an
// empty function the drills are still added and the regions end up shown.
void sendCarBoard(Board& board, const QList<Carving*>& regions, const std::function<void(Board&)>& upload)
{
    addThroughDrills(board);
    for (Carving* c : regions)
        c->hide(true, true);
    if (upload)
        upload(board);
    for (Carving* c : regions)
        c->hide(false, true);
}

} // namespace stl::car
