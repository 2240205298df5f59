#pragma once
// One carved element on one face of a board: a relief pattern in a
// rectangle, a vector outline, a circle, the board's edge rout, a drill hole,
// a path taken over from a tool path, or a keyhole slot. A carving owns its
// vertices (the outline points and their helpers), its cut (unless it is a
// linked copy, which uses its master's) and its path spline.
#include "curves/SplineFitTarget.h"
#include "foundation/io/Base32.h"
#include "foundation/math/Dim.h"
#include "foundation/math/Segment.h"
#include "foundation/messages/Notice.h"
#include "geometry/solver/Constraint.h"
#include "geometry/vertex/Vertex.h"
#include "geometry/vertex/VertexOwner.h"
#include "model/board/CarvingNode.h"
#include "model/carving/CarvingKinds.h"
#include "model/carving/CarvingSettings.h"
#include "relief/paths/Path.h"
#include "relief/pattern/KeptResults.h"
#include "relief/pattern/Pattern.h"
#include "relief/surface/Surface.h"
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class Board;
class CarvingRegion;
class Cut;
class Envelope;
class Path;
class PatternTrajectory;
class PathSpline;
struct RenderPass;
class SmCurve;
class SmPath;

class Carving : public CarvingNode,
                public VertexOwner,
                public ConsOutline,
                public SplineFitTarget,
                public CarvingSettings
{
public:
    // The carving's kind (the node's own Type names node kinds).
    using Type = CarvingSettings::Type;

    enum UndoCode {
        AngleDelta = 350,
        HFlipToggled = 351,
        VFlipToggled = 352,
        RegionToggled = 353,
        InvertedToggled = 354,
        CopyAdded = 355,
        CopyRemoved = 356,
        AutoCloseToggled = 357,
        SurfaceChanged = 358,
        FeatherDelta = 359,
        AspectRatioChanged = 360,
        PatternChanged = 361,
        OptLevelDelta = 362,
        VCenteredToggled = 363,
        HCenteredToggled = 364,
        PathSplineChanged = 365,
        CutOutToggled = 366,
        CutInnerToggled = 367,
        CutHiddenToggled = 368,
        CutSizeChanged = 369,
        DraftLevelChanged = 370,
        TabProfileChanged = 371,
        TabHeightChanged = 372,
        TabWidthChanged = 373,
        FeatherFlipToggled = 374,
        TabDepthChanged = 375,
        HTiltChanged = 376,
        VTiltChanged = 377,
        TiltMaskChanged = 378,
        SweepMateChanged = 379,
        EnvelopeChanged = 380,
        DecoratedChanged = 381,
        FloorFeatherToggled = 382,
        FlattenedChanged = 383,
        TrajectoryChanged = 384,
    };

    // A carving of the family and the mirror type that maps the asking
    // carving onto it.
    struct Sibling
    {
        Carving* carving = nullptr;
        MirrorType type = MirrorSlave;
    };

    // ---- construction (every constructor ends by placing the carving first
    // on its face, undoably, when it has a board) ----
    Carving(NodeHost* host, Face face, Type type);
    // A relief pattern at x, y with width, height and depth (0: the
    // pattern's rise).
    Carving(NodeHost* host, Face face, const Pattern& pattern, Dim x, Dim y, Dim width, Dim height,
            Dim depth);
    // A path carving traced from a tool path at x, y with width and height;
    // keepId keeps the reserved identifier.
    Carving(NodeHost* host, Face face, const Path* path, Dim x, Dim y, Dim width, Dim height, bool keepId);
    // A copy of `source` (host null: the source's; face -1: the source's).
    Carving(Carving* source, MirrorType mirror, D<Dim> axis, NodeHost* host = nullptr, Face face = Face(-1));
    // A vector outline built from the curves of an outline, in order (the
    // outline's `loop` flag closes it).
    Carving(NodeHost* host, Face face, const std::vector<const SmCurve*>& curves, bool loop);
    // A vector outline built from a curve path: closed when the path is a
    // loop, and keeping a copy of the path as its outline.
    Carving(NodeHost* host, Face face, const SmPath* path);
    // The offset carving of `source`: its outline runs at `distance` beside
    // the source's (positive toward the normal (dy, -dx) of the direction of
    // travel), the corners that open up joined by `fillet`. It has its own
    // cut and no link to the source. An open outline's offset keeps only
    // what lies at least the distance from the whole outline, and may so
    // fall apart into pieces: `piece` picks one (none past the last).
    Carving(Carving* source, double distance, QelMath::FilletType fillet, int piece = 0);
    ~Carving() override;

    void init(Type type);

    // ---- node ----
    bool undo(UndoEvent* event, bool redo) override;
    void finalize(UndoEvent* event, bool undone) override;
    // A new carving named with one of the base names gets that name numbered.
    void setName(const QString& name) override;
    // The node icon with the badges of the bit or profile, the region or
    // surface and the cut-out appended to its right.
    QImage icon() const override;
    bool canPlaceTabs() const override;
    bool remove(bool undoable) override;

    // ---- record (magic 0x637D) ----
    // Writes the carving; `filter` names the nodes written together (the
    // master link travels only when the master is among them; null: all).
    using CarvingNode::save;
    bool save(Fio* f, const QList<CarvingNode*>* filter) const override;
    // Reads the rest of a record whose magic and version were read. Another
    // magic returns null with no error, so that the caller may try another
    // reader. depth counts the node records this one is nested in.
    static Carving* load(Fio* f, unsigned short magic, unsigned short version, Board* board,
                         Face face, int depth = 0);

    // Readers and writers of the modifier records that nest in a carving's
    // record; the carving modifiers install them. Without them a carving
    // with a modifier is written without it and a record carrying one fails.
    struct ModifierRecords
    {
        std::function<bool(Fio*, const Envelope*)> saveEnvelope;
        // The carving whose record is being read is the modifier's.
        std::function<Envelope*(Fio*, Carving*)> loadEnvelope;
        std::function<bool(Fio*, const PatternTrajectory*)> saveTrajectory;
        std::function<PatternTrajectory*(Fio*, Carving*)> loadTrajectory;
        // Free a modifier once its board closes (Board::adopt).
        void (*destroyEnvelope)(void*) = nullptr;
        void (*destroyTrajectory)(void*) = nullptr;
    };
    static ModifierRecords& modifierRecords();

    // What the update and the render ask of a carving's modifiers; the
    // carving modifiers install them. Geometry a modifier cannot use is
    // logged there and gives an empty pattern, never an exit.
    struct ModifierSteps
    {
        // The envelope's deformed pattern, the start of transformed().
        std::function<Pattern(Envelope*)> envelopePattern;
        // The carving was marked for re-computation.
        std::function<void(Envelope*)> envelopeStale;
        std::function<void(PatternTrajectory*)> trajectoryStale;
        // A dirty trajectory is rebuilt from its owner's present outline
        // and previewed in full (the object stays the same).
        std::function<void(PatternTrajectory*)> renewTrajectory;
        // The combined pattern and the cell at which it lies.
        std::function<Pattern(PatternTrajectory*, int* x, int* y)> trajectoryPattern;
    };
    static ModifierSteps& modifierSteps();

    // A carving made away from any board has no cut until its record is
    // written (a profile a surface saves): this gives it one of its own
    // (the constructors give one with the depth given). Made and freed in
    // CarvingCuts.cpp, above the cut, which reads its carving.
    void giveOwnCut(Dim depth = 0);

    // ---- kinds and flags ----
    bool isCutOut() const { return cutOut; }
    bool isRasterRelief() const;
    Cut* effectiveCut() const { return cut; }
    void setAllDirty();
    void setDirty() override;
    // Carves the change count of the outline cache; the outline itself
    // arrives with the curve outline work.
    void markOutlineStale() { outlineStale = true; }
    // Outline query for the board's path lookup (see CarvingOutlineQueries).
    bool isNear(int x, int y, int tolerance);
    // The length `length` (cells) as a position along the outline, in
    // ten-thousandths of its length.
    int distance(int length);

    // ---- simple undoable setters used by edits of this model ----
    bool setAngleValue(int degrees);
    bool setRegion(bool on);
    bool setTabWidth(Dim w);
    bool setTabHeightValue(Dim h);
    bool setTabDepth(Dim d);
    bool setFeather(int f);
    bool setCutOut(bool on);

    // ---- mirror family ----
    static MirrorType compose(MirrorType a, MirrorType b);
    Sibling masterOf() const;
    QList<Sibling> siblings() const;
    // Every member of the family once: the top master first, then the
    // copies level by level (a copy before the copies made of it).
    QList<Carving*> family() const;
    Carving* getMirror(MirrorType type) const;
    D<Dim> mapToSibling(const Sibling& sibling, Dim x, Dim y) const;
    void mirrorVertices(Carving* source, D<Dim> offset);
    void initVerticesForMCopy(Carving* source);
    void addChild(Carving* copy, bool undoable);
    bool delChild(Carving* copy, bool undoable);
    void initPattern();

    // ---- vertex editing ----
    // Where a new Bezier point puts the control point on its previous side:
    // a third of the way back to the point before (the usual), on the point
    // itself (while the smart Bezier tool draws, which pulls it out
    // afterwards), or nowhere (while the trim tool adds the cut's end).
    enum class BezierStart { Third, OnPoint, Untouched };
    Vertex* addVertex(Dim x, Dim y, Vertex::Type type, Vertex::Form form, Vertex::Intersect join,
                      Vertex* before, BezierStart bezier = BezierStart::Third);
    Vertex* addVertex(Vertex::Type type, int distance);
    // The midpoint vertex of segment a->b, made when missing; null when the
    // segment has none.
    Vertex* makeMidpoint(Vertex* a, Vertex* b);
    bool reorder(Vertex* v);
    bool _reorder(int index);
    void removeConstraints(bool undoable);
    Vertex* first(Vertex::Type type) const;
    Vertex* last(Vertex::Type type) const;
    int lineCount() const;
    bool angleVertices(Vertex** a, Vertex** b) const;
    void dumpVertices() const;
    // The tool path that bounds the carving: the first tool path of a closed
    // one, else its cut-out path (made first when the carving can be cut);
    // null when it has none. The argument is not used.
    const Path* closedPath(int);
    const VertexList& vertices() const { return m_vertices; }

    // ---- curve outline, measures and sizes ----
    // The cached outline, rebuilt first when stale; null when the carving
    // has none.
    SmPath* getSmPath();
    SmPath* setSmPath(const SmPath* path);
    // A vector outline's length as the sum of the straight distances between
    // consecutive outline points (the closing segment not counted).
    double length() const;
    bool singleSegment(Vertex::Form form) const;
    bool setLength(const Dim& length);
    void dimensions(int* x, int* y, int* width, int* height);
    static void dimensions(const QList<Carving*>& list, Dim* x, Dim* y, Dim* width, Dim* height);
    bool setWidth(Dim size, bool keepAspect, Vertex::MoveWhich which = Vertex::MoveParms);
    bool setHeight(Dim size, bool keepAspect, Vertex::MoveWhich which = Vertex::MoveParms);

    // ---- radius and tool-path positions ----
    Dim radius();
    bool setRadius(Dim r);
    bool hasRadius();
    // The point at position (1/10000 of the tool path's length) along the
    // tool path (it, or the carving's own path when null), moved sideways by
    // side, with the vertices of that type around it.
    bool closest(int position, double* x, double* y, Dim side, PathIterator* it, Vertex** before,
                 Vertex** after, Vertex::Type type);
    // The tool-path point closest to (x, y): its position, its signed side
    // distance and the outline point that starts its segment.
    bool closest(Dim x, Dim y, int* position, Dim* side, PathIterator* it, Vertex** before);

    // Builds up to two new vector outlines from this carving's vertices:
    // the part before a cut (first's curves) and the part after it
    // (second's). Answers whether any was made. The trim tool passes
    // BezierStart::Untouched for the points it adds.
    bool split(const SmPath* first, const SmPath* second, BezierStart bezier = BezierStart::Third);

    // ---- placement ----
    enum Alignment {
        CenterGroupHorizontally = 0,
        CenterGroupVertically = 1,
        AlignTops = 2,
        AlignBottoms = 3,
        AlignLefts = 4,
        AlignRights = 5,
        AlignCentersHorizontal = 6,
        AlignCentersVertical = 7,
    };
    bool recenter(bool horizontally, bool vertically);
    bool hCenter(bool on);
    bool vCenter(bool on);
    bool bothCenter(bool on);
    // The angle in degrees: a two-point vector outline's segment angle,
    // else the stored angle.
    int currentAngle() const;
    bool flipVertices(bool horizontal);
    bool hFlip(bool on);
    bool vFlip(bool on);
    // Called on the reference carving.
    bool align(const QList<Carving*>& list, Alignment how);
    static D<Dim> offset(const QList<Carving*>& list, Dim dx, Dim dy);
    static D<Dim> offset(const QList<Carving*>& list, const D<Dim>& d) { return offset(list, d.x, d.y); }

    // ---- tool paths: drawn by CarvingToolPaths (model/outline/ToolPaths.h)
    // from the outline points; an open line's offset first closes it into a
    // region along the face, kept here ----
    std::unique_ptr<Path> extendedPath;

    // ---- lazy update, patterns and tabs ----
    Carving* updateSelf(int scale);
    // The tool paths (updated first when dirty; with a scale, rebuilt when
    // built at another one) and the cut-out paths.
    PathList paths();
    PathList paths(int scale);
    PathList cutList();
    void updateCut();
    void selectCut(int position);
    Pattern transformed();
    Pattern patternize();
    // Replaces the pattern of the carving and of its mirror family, each
    // with its own undo event.
    bool setPattern(const Pattern& p);
    // A region's generated surface made (or taken from the surface when it
    // is current) and placed: sets the working pattern and render rectangle
    // of the carving's render data (RenderPlan).
    void genSurfacePattern();
    // Replaces the surface of the carving and of its mirror family,
    // undoably (a copy hands a valid surface to its master).
    bool setSurface(const QelPtr<Surface>& s);
    // The carving as the region its surface fills (made on first use).
    SurfaceRegion* surfaceRegion();
    // The pattern a rotary board's flattened relief shows once unrolled from
    // the cylinder (see transformed()); the render data's depth becomes the
    // selected cut's.
    Pattern flattenedPattern(const Pattern& p);
    // The sample points of the outline curve, along which a decorated
    // carving lays its text; empty without a curve.
    QList<QelMath::Point2d> outlineSamples();
    bool placeTab(Dim width, Dim height, Dim depth, TabProfile profile);
    void updateTab();

    // ---- rendering into the face maps, within a pass of the board's
    // renderer (which hands down the output the cuts go to); what the render
    // keeps of the carving is in the renderer's plan (RenderPlan) ----
    void render(RenderPass& pass);
    void renderRouts(RenderPass& pass);
    void render(RenderPass& pass, Cut* cut, Bit* bit, PathIterator& path, PathIterator* base, PathIterator* floor,
                double& x, double& y, double& z, double& zAdd, double& floorZ, int end, int lift,
                unsigned short kind);
    void renderPoint(RenderPass& pass, Cut* cut, Bit* bit, Dim x, Dim y, Dim z);
    void renderDrill(RenderPass& pass, Cut* cut, Vertex* v);
    void renderKeyhole(RenderPass& pass);
    void renderEdgeRout(RenderPass& pass);
    void renderCutOut(RenderPass& pass);
    void renderCut(RenderPass& pass, const Path* path, unsigned short kind);

    // ---- VertexOwner ----
    VertexBoard* vertexBoard() const override;
    int ownerFace() const override { return int(m_face); }
    int ownerType() const override { return int(type); }
    VertexList& vertexList() override { return m_vertices; }
    const VertexList& vertexList() const { return m_vertices; }
    bool isFlippedH() const override { return hFlipped; }
    bool isFlippedV() const override { return vFlipped; }
    bool outlineClosed() const override { return closed || autoClose; }
    bool outOfDate() const override { return dirty; }
    bool resizing() const override { return resizeGuard; }
    void setResizing(bool on) override { resizeGuard = on; }
    int tabProfileValue() const override { return tabProfile; }
    VertexOwner* directMaster() const override { return master; }
    VertexSibling topMaster() const override;
    QList<VertexSibling> mirrorSiblings() const override;
    bool isMirror() const override { return master != nullptr; }
    bool isMirrorOf(const VertexOwner* other) const override;
    bool isSiblingOf(const VertexOwner* other) const override;
    D<Dim> mapToSibling(const VertexSibling& sibling, Dim x, Dim y) const override;
    bool pointAtDistance(int position, Dim* x, Dim* y, Vertex** before, Vertex** after,
                         Vertex::Type type) override;
    // The same point in plain numbers (cells).
    bool pointAtDistance(int position, double* x, double* y, Vertex** before, Vertex** after, Vertex::Type type);
    bool distanceAtPoint(Dim x, Dim y, int* position) override;
    bool closestOffset(Dim x, Dim y, int* position) override;
    VertexPath* genSegmentPath(Vertex* v) override;
    void dimensions(Dim* x, Dim* y, Dim* width, Dim* height) override;
    // The locked width-to-height ratio; an unlocked carving locks its
    // current one first (undoably, over its family).
    double aspectRatio() override;
    // The stored ratio as it is (0: not locked), without locking it.
    double lockedAspectRatio() const { return m_aspectRatio; }
    void updateVertices(bool refresh) override;
    void updateCarving(int how) override;
    D<Dim> offset(Dim dx, Dim dy) override;
    D<Dim> offset(const D<Dim>& d) { return offset(d.x, d.y); }
    bool setAspectRatio(double ratio) override;
    bool setDimension(bool width, Dim size, Vertex* v, Vertex::MoveWhich which) override;
    bool setAngle(int degrees) override;
    bool recenter() override;
    bool setAutoClose(bool close) override;
    bool addMidpoint(Vertex* a, Vertex* b) override { return makeMidpoint(a, b) != nullptr; }
    bool rmVertex(Vertex* v) override;
    bool delVertex(Vertex* v) override;
    bool mvVertex(Vertex* v, VertexOwner* target, Vertex* before) override;
    bool removeOwner(bool undoable) override { return remove(undoable); }
    Cut* newCut() override;
    bool saveCut(Fio* f, const Cut* c) const override;
    Cut* loadCut(Fio* f) override;
    void disposeCut(Cut* c) override;

    // ---- ConsOutline ----
    int vertexCount() const override { return int(m_vertices.size()); }
    ConsPoint* vertexAt(int i) const override;
    ConsPoint* arcCenterAt(int i) const override;

    // ---- SplineFitTarget ----
    VertexHandle lastDimensionVertex() override { return last(Vertex::VDimension); }
    VertexHandle addDimensionVertex(const DoublePoint& p, SplineFitTarget::Form form,
                                    SplineFitTarget::Join join) override;
    DoublePoint position(VertexHandle v) const override;
    void setJoin(VertexHandle v, SplineFitTarget::Join join) override;
    void setForm(VertexHandle v, SplineFitTarget::Form form) override;
    DoublePoint prevControl(VertexHandle v) const override;
    void setPrevControl(VertexHandle v, const DoublePoint& p) override;
    void setNextControl(VertexHandle v, const DoublePoint& p) override;

    // ---- capabilities (no side effects beyond rebuilding the cached
    // outline in canRevolve and canCut) ----
    bool pathHasZ() const;
    bool hasBit() const;
    bool canDraft() const;
    bool canFeather() const;
    bool hasRise() const;
    bool canOptimize() const;
    bool canOutline() const;
    bool canLayer() const;
    bool canSurface() const;
    bool canExtrude() const;
    bool hasDepth() const;
    bool canRegion() const;
    bool canConform() const;
    bool isCutThru() const;
    bool canReverseProfile() const;
    bool hasInset() const;
    bool isInnerFeather() const;
    bool isVectorGroupable() const;
    bool canEnvelope() const;
    bool canPatternTrajectory() const;
    bool canDecorate() const;
    bool hasFlatten() const;
    bool canBicubicPatch() const;
    bool canPuff() const;
    bool canReverseBit() const;
    bool canTilt() const;
    bool canRevolve();
    bool canSweep() const;
    bool hasFullDepth() const;
    // Whether its cut, or a segment's, is deeper than its bit reaches or
    // than the board allows (the upload refuses it).
    bool tooDeepToCut() const;
    // What the user is told when a carving is too deep to cut: "Maximum
    // Depth Exceeded".
    static Notice maxDepthNotice();
    // An outline that can be cut out of the board: closed on the top face,
    // or open and running from edge to edge.
    bool canCut();
    bool isTilted() const;
    // The selected cut's bit-reversed flag as seen on the face: inverted
    // when the carving is flipped on exactly one axis.
    bool revBit(const Cut* c) const;
    // Centring as the family sees it: an offset copy follows its master.
    bool isVCentered() const;
    bool isHCentered() const;
    // A mirror in the narrow sense: a copy mirrored on one or both axes.
    bool isMirrorCopy() const;
    void siblingRecurse(QList<Sibling>& list, Carving* node, MirrorType t) const;
    // Rebuilds a linked copy's vertices from its master after loading.
    void refreshMirror();

    // ---- family setters: a call on a linked copy goes to its master, which
    // gives every member of the family its own undo event ----
    bool setOptLevel(int level);
    bool setDraft(DraftLevel level);
    void setFloorFeather(bool on);
    bool setFeatherFlip(bool on);
    bool setInverted(bool on);
    bool setTiltMaskFallThrough(bool on);
    bool setHTiltAngle(float a);
    bool setVTiltAngle(float a);
    // The board takes the modifier (Board::adopt).
    void setEnvelope(Envelope* e);
    void setPatternTrajectory(PatternTrajectory* t, bool undoable);
    bool setCutInner(bool on);
    bool setCutHidden(bool on);
    bool setCutSize(CutSize size);
    void setFlattened(bool on);
    void setDecorated(bool on);
    void setSweepMate(Carving* mate);
    bool setUserTabDepth(Dim d);

    // Makes the offset carving of this one and selects it instead of this
    // one (see the offset constructor); an open outline's offset that fell
    // apart makes a carving of each piece, all selected. An offset with
    // nothing in it (no part of the outline has an offset at that distance:
    // it is wider than the outline's bend or its legs) makes no carving:
    // false, and the board is as it was.
    bool pathOffset(Dim distance, QelMath::FilletType fillet);

    // ---- Bezier control points and outline fitting ----
    // Recomputes the control points the user has not placed.
    void calcBezier();
    // Turns the smooth joins of older records into Bezier segments.
    bool convertISpline();
    // Stretches an open outline horizontally onto [left, right].
    bool fitVertices(double left, double right);

    // ---- fields (what the record stores is in CarvingSettings) ----
    Cut* cut = nullptr;
    Cut* selectedCut = nullptr;
    bool closed = false;
    Carving* master = nullptr;
    QList<Carving*> copies;
    Carving* sweepMate = nullptr;
    // The modifiers, owned by the board (Board::adopt): copies and undo
    // steps share them.
    Envelope* envelope = nullptr;      // the envelope modifier
    Envelope* envelopeFrame = nullptr; // not saved
    PatternTrajectory* trajectory = nullptr;
    PathSpline* pathSpline = nullptr; // owned
    bool outlineStale = true;
    bool dirty = true, updating = false, needsRender = true;
    bool resizeGuard = false;
    PathList toolPaths; // the tool path list
    PathList cutPaths;  // the cut-out paths
    // Set by the tilt setters, read and cleared by the update chain.
    bool tiltChanged = false;

private:
    friend class CarvingRecord;
    void finishConstruction();
    void claimLoadedCut();
    // Gives the board the carving's modifiers to keep (Board::adopt).
    void adoptModifiers(Board* b) const;
    // On removal: a mate sweeping along this carving as its second rail
    // gets an empty surface and loses its region; any other mate forgets
    // this carving as its sweep mate.
    void releaseSweepMate();
    void addCorners(Dim x, Dim y, Dim w, Dim h, bool withRotate);
    Undo* undoStack() const;
    void record(UndoEvent* e);
    void infoChanged();
    void buildFromCurves(const std::vector<const SmCurve*>& curves);
    // Moves a relief's rotate handle (its fifth vertex) to show its angle.
    void placeRotateHandle();
    // The tilt step shared by transformed() and genSurfacePattern().
    Pattern applyTilt(const Pattern& p);
    void offsetCircle(Carving* source, double distance);
    void offsetPathCarving(Carving* source, double distance, QelMath::FilletType fillet);
    void offsetOutline(Carving* source, double distance, QelMath::FilletType fillet, int piece);
    double m_aspectRatio = 0;
    // The cut this carving made and owns (copies may use their source's).
    Cut* m_ownCut = nullptr;
    void dropOwnCut();
    VertexList m_vertices;
    std::vector<PathSpline*> m_retiredSplines;
    std::unique_ptr<SmPath> m_outline;
    std::shared_ptr<CarvingRegion> m_surfaceRegion;
    // The cached maps transformed() made last: turned to another angle (or
    // given other samples), the carving lets them go before it makes the
    // new ones, whose blocks they then become.
    KeptResults m_transformResults;
};

// Appends the pointers of `from` to `to` (no vertex is copied).
void copyVertices(const VertexList& from, VertexList& to);

// Gives the segment a -> b the shape of a cubic Bezier curve (kind 4); other
// curves leave it as it is.
void fixup(SmCurve* curve, Vertex* a, Vertex* b);
