#pragma once
// The envelope of a carving: its relief pattern (or its vector text) bent
// into a shape the user draws. The shape is a closed outline with four
// corner vertices on a small board of the envelope's own; the four runs of
// the outline between the corners are the sides, and the pattern's
// rectangle is mapped into the region they bound by blending how far each
// side has moved from the straight rectangle.
//
// The envelope keeps the deformed outline and the deformed pattern as
// caches, recomputed when the carving or the outline changed. Geometry it
// cannot work with (a side without samples, a segment kind it does not
// know) throws a ModifierError.
#include "foundation/math/QelMath.h"
#include "foundation/math/Rect.h"
#include "relief/pattern/Pattern.h"

#include <QString>

#include <array>

class Board;
class Carving;
class Fio;
class SmPath;
class SplineData;
class Vertex;

class Envelope
{
public:
    // The name of the envelope's outline carving.
    static const QString ENVELOPE_NAME;

    // A new envelope for a carving: a board twice the pattern's size with
    // the outline as a rectangle round the pattern's place in its middle.
    explicit Envelope(Carving* carving);
    // An empty envelope for the reader.
    Envelope();
    // A copy for editing, on a board of its own sized to the outline.
    Envelope(const Envelope& other);
    Envelope& operator=(const Envelope&) = delete;
    ~Envelope();

    // Inside a carving's record: the board, then the four corners (which
    // the board holds already, so each is a reference).
    bool save(Fio* f) const;
    // Null when the board, its outline or a corner cannot be read.
    static Envelope* load(Fio* f, Carving* carving);

    bool vertexRequired(const Vertex* v) const;
    static QelMath::Rect2d boundingBox(Carving* carving);

    // The x (or y) of a side's sample at fraction t of its samples.
    double getX(SmPath* side, double t) const;
    double getY(SmPath* side, double t) const;
    // The deformation of a point of the source rectangle, relative to the
    // deformed frame's origin.
    QelMath::Point3d transform(const QelMath::Point3d& p) const;
    QelMath::Vector3d originToCorner() const;

    void setPreviewSplines();
    void updateTransformData();
    // The source outline deformed (kept by the envelope).
    SplineData* getDeformedSplines();
    void updatePattern();
    // The deformed pattern, recomputed first when out of date.
    Pattern pattern();

    // The outline becomes the plain rectangle again (one undo step on the
    // envelope's board).
    void reset();
    // Shows the deformed pattern on the envelope's board.
    void genPreview();

    // Marks every cache out of date (the carving or the outline changed).
    void setStale();

    Board* board() const { return m_board; }
    Carving* outline() const { return m_outline; }
    Carving* carving() const { return m_carving; }
    void setCarving(Carving* c) { m_carving = c; }
    Vertex* corner(int i) const { return m_corners[size_t(i)]; }
    SmPath* side(int i) const { return m_sides[size_t(i)]; }
    SplineData* sourceOutline() const { return m_source; }
    const QelMath::Rect2d& sourceRect() const { return m_sourceRect; }
    const QelMath::Rect2d& placedRect() const { return m_placedRect; }

    bool patternOutOfDate = true;
    bool outlineOutOfDate = true;
    bool applied = false;

    // Sides in the order S12, S23, S43, S14.
    enum Side { S12 = 0, S23 = 1, S43 = 2, S14 = 3 };

private:
    double sample(SmPath* side, double t, bool wantX) const;
    void newBoard(int width, int height);
    void placeRectangle(const QelMath::Rect2d& source);
    void rasterPattern();

    Board* m_board = nullptr;
    Pattern m_pattern;
    QelMath::Rect2d m_placedRect;
    QelMath::Rect2d m_sourceRect;
    Carving* m_outline = nullptr;
    Carving* m_carving = nullptr;
    SplineData* m_source = nullptr;
    SplineData* m_deformed = nullptr;
    std::array<Vertex*, 4> m_corners{};
    std::array<SmPath*, 4> m_sides{};
};
