#pragma once
// The surface kinds generated from profile curves: extrusions, revolutions,
// sweeps along a rail by offsets or normals, and sweeps between two rails.
// They join relief's Surface through its kind registration, so that relief
// itself never needs the curve engine.
#include "curves/SmCompositeCurve.h"
#include "curves/path/SmPath.h"
#include "relief/surface/Surface.h"
#include "model/generated/CurveRegion.h"

#include <QList>
#include <memory>
#include <vector>

class Carving;
class ProgressReporter;

// A profile: a carving drawn on the profile board, away from the boards
// the surfaces fill. The surface that was given it or read it owns it;
// copies of the surface share it. Its outline is the profile's curve.
typedef std::shared_ptr<Carving> ProfilePtr;

// A profile carving with the given outline (lines, arcs, Beziers and
// general curves become its segments).
ProfilePtr makeProfile(const SmPath& outline);

// A region known only by its outline path and a few numbers: a surface built
// away from any board (the surface tool, tests).
class PathRegion : public CurveRegion
{
public:
    explicit PathRegion(std::shared_ptr<SmPath> outline = nullptr, int w = 0, int h = 0)
        : outline(std::move(outline)), w(w), h(h)
    {
    }
    int regionWidth() const override { return w; }
    int regionHeight() const override { return h; }
    int regionX() const override { return x; }
    int regionY() const override { return y; }
    Pattern areaRelief() const override { return Pattern(); }
    bool outlineCurves(SmPath& out) const override
    {
        if (!outline)
            return false;
        out = *outline;
        return out.count() > 0;
    }
    bool isPathCarving() const override { return pathCarving; }
    int boardWidth() const override { return board[0]; }
    int boardHeight() const override { return board[1]; }
    int boardThickness() const override { return board[2]; }

    std::shared_ptr<SmPath> outline;
    int w, h, x = 0, y = 0;
    // The board's width, height and thickness in cells.
    int board[3] = {400, 400, 40};
    bool pathCarving = false;
};

class GeneratedSurface : public Surface
{
public:
    explicit GeneratedSurface(Type type);
    GeneratedSurface(const GeneratedSurface& other);
    ~GeneratedSurface() override;

    bool save(Fio* header, Fio* detail) const override;
    bool load(Fio* f, bool header, bool detail, int version, int flags) override;
    Surface* clone(SurfaceRegion* carving) const override;
    Surface& operator=(const Surface& other) override;
    bool operator==(const Surface& other) const override;

    QList<ProfilePtr> profiles;
    int mapDepth = 0;
    // The highest point of the profiles (cells) as the profile editor
    // clipped it; kept in memory only, never saved nor compared.
    int profileTop = 0;
    // Surface records nest in carving records and hold carving records in
    // turn: a record nested deeper than this fails.
    static constexpr int maxNesting = 4;

    // Called by a fill step; the reporter the next fill uses (null: the
    // application's). Tests hand in one that cancels.
    void setProgress(ProgressReporter* progress) { m_progress = progress; }

    // Registers the makers of every generated kind with Surface (once).
    static void registerKinds();

protected:
    // Reading the carving records of a payload: what they make away from
    // any board, the surface keeps (see GeneratedSurfaces.cpp). Each kind's
    // own part is in a file of its own (ExtrudeSurface.cpp and so on).
    class Reading;
    // The kind's own fields, after the common ones.
    virtual bool savePayload(Fio* f) const = 0;
    virtual bool loadPayload(Fio* f, int flags, Reading& reading) = 0;
    virtual bool sameFields(const GeneratedSurface& other) const = 0;
    virtual void copyFields(const GeneratedSurface& other) = 0;
    virtual GeneratedSurface* makeCopy() const = 0;

    // What a payload read holds until all of it is read: the fields every
    // kind stores, its profiles and its pattern.
    struct CommonFields
    {
        int depth = 0;
        double rise = 0;
        int cut = 0;
        QList<ProfilePtr> profiles;
        bool given = false; // a count of 0 keeps the profiles held before
        Pattern pattern;
    };

    // Helpers for the kinds.
    // The map depth, the pattern's rise and the cut depth, in that order.
    bool saveLevels(Fio* f) const;
    static bool loadLevels(Fio* f, CommonFields& read);
    bool saveProfiles(Fio* f) const;
    bool loadProfiles(Fio* f, Reading& reading, CommonFields& read) const;
    // Takes the common fields of a payload read whole (the pattern unless
    // the record has none).
    void takeCommon(const CommonFields& read, int flags);
    // The next carving record of the payload (a region or second rail).
    static Carving* loadCarving(Reading& reading);
    // The record of a region or second rail: the carving's own when it is a
    // carving, the one read with this surface, else one made from the
    // outline (an empty one without any).
    static bool saveOutlineCarving(Fio* f, const SurfaceRegion* region, const Carving* read, const SmPath& outline);
    bool savePatternIfAny(Fio* f) const;
    bool loadPatternUnlessFlag(Fio* f, int flags, CommonFields& read) const;
    // The region's outline (false when it has none); with fallback, the
    // outline read from a record when no region is set.
    bool regionPath(SmPath& out, const SmPath* fallback = nullptr) const;
    // The end of a fill into map (w x h cells at x, y): the progress
    // hidden, then the pattern of a failed fill, or the map made this
    // surface's pattern (named name) and the surface up to date.
    Pattern* finishFill(bool ok, ProgressReporter* progress, std::vector<double>& map, int w, int h, int x, int y,
                        const QString& name);
    // Called by finishFill between the making of the pattern and its fixing:
    // a kind may clear cells outside its region.
    virtual void clipToRegion(int, int, int, int) { }
    // A fill that failed: an empty pattern (a cancelled one keeps the
    // previous pattern); regenerate stays set.
    Pattern* failed(bool cancelled);
    std::unique_ptr<ProgressReporter> progressFor(const char* caption, ProgressReporter*& use);
    static bool wasCancelled(ProgressReporter* p);
    // The outline curves of a profile, and those of the carving it mirrors
    // when it is a mirror copy (empty when there is none).
    static bool profileOutline(const ProfilePtr& profile, SmPath& out);
    static bool mirroredOutline(const ProfilePtr& profile, SmPath& out);
    // The outline of a carving read with the surface, else the given one.
    static SmPath outlineOf(Carving* read, const SmPath& outline);
    // A region or rail carving read with the surface: a board's becomes
    // region, one read away from any board becomes kept.
    static void takeRegion(Carving* read, SurfaceRegion*& region, Carving*& kept);

    ProgressReporter* m_progress = nullptr;
    // What records read with this surface made and it keeps alive: the
    // carvings its profiles mirror, and a region or second rail read away
    // from any board. Copies share them.
    std::vector<std::shared_ptr<void>> m_kept;
};

class ExtrudeSurface : public GeneratedSurface
{
public:
    ExtrudeSurface();
    Pattern* fill(float pixelsPerInch, int w, int h, int* x, int* y) override;
    // Zeroes the pattern outside the region outline unless it is a rectangle.
    void regionMask(int w, int h, int x, int y);

    double angle = 0.0;

protected:
    void clipToRegion(int w, int h, int x, int y) override { regionMask(w, h, x, y); }
    bool savePayload(Fio* f) const override;
    bool loadPayload(Fio* f, int flags, Reading& reading) override;
    bool sameFields(const GeneratedSurface& other) const override;
    void copyFields(const GeneratedSurface& other) override;
    GeneratedSurface* makeCopy() const override { return new ExtrudeSurface(*this); }
};

class RevolveSurface : public GeneratedSurface
{
public:
    RevolveSurface();
    Pattern* fill(float pixelsPerInch, int w, int h, int* x, int* y) override;

    int patternX = 0; // not saved
    int patternY = 0;

protected:
    bool savePayload(Fio* f) const override;
    bool loadPayload(Fio* f, int flags, Reading& reading) override;
    bool sameFields(const GeneratedSurface& other) const override;
    void copyFields(const GeneratedSurface& other) override;
    GeneratedSurface* makeCopy() const override { return new RevolveSurface(*this); }
};

class SweepSurface : public GeneratedSurface
{
public:
    explicit SweepSurface(Type type = SweepCorner);
    Pattern* fill(float pixelsPerInch, int w, int h, int* x, int* y) override;
    // The extent of the pattern from the rail's board dimensions.
    void getPatternSize();

    double railX = 0.0;
    bool railOrientation = false;
    int patternX = 0, patternY = 0, patternMaxX = 0, patternMaxY = 0;
    int regionX = 0, regionY = 0;
    bool sizeValid = true; // not saved
    // The region's outline while no region is set (a surface built away from
    // a board), and the region carving read with the surface away from any
    // board (kept with the surface).
    SmPath regionOutline;
    Carving* regionRead = nullptr;

protected:
    bool savePayload(Fio* f) const override;
    bool loadPayload(Fio* f, int flags, Reading& reading) override;
    bool sameFields(const GeneratedSurface& other) const override;
    void copyFields(const GeneratedSurface& other) override;
    GeneratedSurface* makeCopy() const override { return new SweepSurface(*this); }
    void followMirrorOrigin(const Surface& source, int* x, int* y) override;
    bool railCurves(SmPath& out) const;
};

class SweepRailSurface : public GeneratedSurface
{
public:
    SweepRailSurface();
    Pattern* fill(float pixelsPerInch, int w, int h, int* x, int* y) override;
    bool save(Fio* header, Fio* detail) const override;

    int patternX = 0, patternY = 0;
    CurveRegion* sweepMate = nullptr; // not owned
    bool reverseMate = false;
    bool scaleByWidth = false;
    // As for SweepSurface: outlines used while no region or mate is set, and
    // the carvings read with the surface away from any board.
    SmPath regionOutline;
    SmPath mateOutline;
    Carving* regionRead = nullptr;
    Carving* mateRead = nullptr;

protected:
    bool savePayload(Fio* f) const override;
    bool loadPayload(Fio* f, int flags, Reading& reading) override;
    bool sameFields(const GeneratedSurface& other) const override;
    void copyFields(const GeneratedSurface& other) override;
    GeneratedSurface* makeCopy() const override { return new SweepRailSurface(*this); }
};
