#pragma once
// A pattern trajectory repeats one or two relief patterns (bundles) along
// its owner carving's outline and gives the owner one combined relief in
// place of its own.
//
// The trajectory keeps an editing board of its own: on it lie a copy of the
// owner's outline (the path carving, along which copies are placed), one
// hidden carving per bundle that carries the bundle's size, angle, flips,
// depth and finish, and after a preview one relief carving per placed copy.
// Placement works on outlines: each placed copy is the bundle's outline
// with a rotation and a translation. Only a preview turns the copies into
// carvings, and a full preview renders the editing board and cuts the
// combined pattern out of its top face.
#include "model/board/Face.h"
#include "relief/pattern/Pattern.h"

#include <QString>

#include <memory>
#include <vector>

class Board;
class Carving;
class Fio;
class SmPath;
class SplineData;

class PatternBundle
{
public:
    PatternBundle() = default;
    // Shares the pattern's data and takes over the outline.
    PatternBundle(const Pattern& pattern, SplineData* outline, Carving* carving);
    // Shares the pattern and the outline's segments; no carving, no
    // placements.
    PatternBundle(const PatternBundle& other);
    PatternBundle& operator=(const PatternBundle&) = delete;
    ~PatternBundle();

    bool save(Fio* f) const;
    // Null when the record fails, its pattern has no samples, or its
    // outline or carving cannot be read; the carving must lie on `board`.
    static PatternBundle* load(Fio* f, Board* board);
    void clearPlacements();

    Pattern pattern;
    SplineData* outline = nullptr; // owned
    int angle = 0;
    int width = 0;  // negative when the carving is flipped horizontally
    int height = 0; // negative when flipped vertically
    int count = 1;
    double spacing = 0;      // measure units
    int spacingFixed = 0;    // non-zero: the spacing was entered
    int hTilt = 0, vTilt = 0; // tenths of a degree
    double tangentOffset = 0; // measure units along the path
    double normalOffset = 0;  // measure units across it
    bool centered = false;
    bool offsetFirst = true;
    Carving* carving = nullptr; // on the editing board, not owned
    std::vector<SplineData*> placements; // owned
};

class PatternTrajectory
{
public:
    static const QString TRAJECTORY_NAME;

    // A new trajectory for an owner carving, without bundles.
    explicit PatternTrajectory(Carving* owner);
    // The same owner and copies of the bundles, on an editing board rebuilt
    // from the owner's present outline; everything is placed anew.
    PatternTrajectory(const PatternTrajectory& other);
    // An empty one for the reader.
    PatternTrajectory();
    PatternTrajectory& operator=(const PatternTrajectory&) = delete;
    ~PatternTrajectory();

    PatternBundle* addBundle(Carving* carving);
    bool removeBundle(PatternBundle* bundle);
    PatternBundle* getBundle(Carving* carving) const;
    PatternBundle* getWritableBundle(Carving* carving);
    // The closed outlines of a pattern's non-zero cells (the caller owns
    // them).
    static SplineData* outlineSplines(const Pattern& pattern);

    // Inside the owner's record: the owner (a reference), the editing
    // board, the path carving (a reference), the combined pattern, origin,
    // depth, the dirty flag and the bundles.
    bool save(Fio* f) const;
    // Null when the record fails. The owner must be `carving`, the carving
    // whose record holds the trajectory.
    static PatternTrajectory* load(Fio* f, Carving* carving);

    // ---- placement ----
    // A new path (the caller owns it) beside `path` at a signed distance
    // along its normal, or null when no offset matches.
    SmPath* getOffset(SmPath* path, double distance);
    // Places the copies of every bundle when dirty; a preview places one
    // copy per bundle.
    void update(bool preview);
    // Sets a bundle's indent and offset from an editing-board cell.
    bool moveBundle(PatternBundle* bundle, int x, int y);
    // Makes a relief carving of every placed copy on the editing board;
    // `full` also renders it and builds the combined pattern.
    void genPreview(bool full);
    // The combined pattern, with the placements brought up to date.
    Pattern getPattern();
    // When dirty: rebuilt as a copy of itself (the editing board made anew
    // from the owner's present outline) and previewed in full. The object
    // stays the one its owner and the owner's undo steps know.
    void renew();
    // Whether the next render renews it: dirty, its owner changed since the
    // preview, or read without a preview (a stored one that carved nothing).
    bool needsRenewal() const { return dirty || stale || !pattern.data; }

    // The editing board shown as its editor drew it: a bundle whose carving
    // no longer has the bundle's angle, size and flips, or a bundle without
    // a pattern, makes the trajectory dirty.
    void checkBundles(Face face);
    // The trajectory whose editing board `board` is; null for any other.
    static PatternTrajectory* ofBoard(const Board* board);

    // Why the last update placed no copies of a bundle; empty otherwise.
    const QString& warning() const { return m_warning; }

    Carving* owner = nullptr;
    Carving* pathCarving = nullptr; // on the editing board
    Board* board = nullptr;         // owned
    Pattern pattern;
    int originX = 0, originY = 0;
    int maxDepth = 0;
    bool dirty = true;
    // Not saved: the owner carving changed (opening the project counts), so
    // the preview is made again; the saved dirty flag stays as it was.
    bool stale = false;
    std::vector<std::unique_ptr<PatternBundle>> bundles;
    bool offsetSide = false;

private:
    void build(Carving* owner, bool offsetSideValue, const PatternTrajectory* source);
    // Makes `board` known as this trajectory's editing board (ofBoard).
    void claimBoard();
    int unitsPerMeasure() const;
    void placeBundle(PatternBundle& b, Carving* c, bool preview);

    QString m_warning;
};
