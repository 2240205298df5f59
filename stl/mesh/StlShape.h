#pragma once
// The triangle mesh of the STL import: facets with their bounding box, a
// name and the accumulated orientation. Meshes are values: copies share
// their facet list until one of them changes it.
#include "foundation/math/RotaryJig.h"
#include "foundation/math/TransformMatrix.h"
#include "stl/file/StlFile.h"

#include <QList>
#include <QString>
#include <limits>
#include <memory>

class Board;
class Fio;
class Pattern;
class ProgressReporter;

namespace stl {

class ProgressShare;
class RotaryQuestions;

// Why a mesh makes no relief, in words the user is told after the piece's
// name ("Slice1 makes no relief: it is flat: it has no depth").
struct ReliefRefusal
{
    enum Kind { None, Flat, TooLarge, NoSurface, Cancelled };
    Kind kind = None;
    QString text;
};

class StlShape
{
public:
    // Which side of the mesh becomes a relief: the numbers of the board
    // faces they are meant for.
    enum PatternFace { Front = 0, Back = 3 };

    static constexpr double MAX_CYLINDER_RADIUS = rotaryjig::MAX_CYLINDER_RADIUS;
    static constexpr double MAX_CYLINDER_LENGTH = rotaryjig::MAX_CYLINDER_LENGTH;
    static constexpr double HEAD_KEEPOUT_REGION_HEIGHT = rotaryjig::HEAD_KEEPOUT_REGION_HEIGHT;
    static constexpr double TAIL_KEEPOUT_REGION_HEIGHT = rotaryjig::TAIL_KEEPOUT_REGION_HEIGHT;
    static constexpr double PARTING_REGION_HEIGHT = rotaryjig::PARTING_REGION_HEIGHT;

    Point3d<double> minCorner;
    Point3d<double> maxCorner;
    QList<StlFile::Facet> facets;
    QString name;
    TransformMatrix matrix;

    StlShape();
    // Every facet of an open reader (a null reader gives an empty mesh);
    // the normals are then recomputed from the corners. A cancel through
    // the progress empties the mesh.
    StlShape(StlFile* file, ProgressReporter* progress);
    virtual ~StlShape();
    StlShape(const StlShape&) = default;
    StlShape& operator=(const StlShape&) = default;
    // A mesh moved keeps its facets to itself: turning it then works in
    // place instead of copying facets still shared with the moved-from one.
    StlShape(StlShape&&) noexcept = default;
    StlShape& operator=(StlShape&&) noexcept = default;

    void append(const StlFile::Facet& facet);
    void updateExtents();
    StlShape& translate(double dx, double dy, double dz);
    // Maps every corner through m (no translation), recomputes the box and
    // the unit normals from the corners and records m after the matrix.
    void transform(const TransformMatrix& m);
    // Puts the centre of the bounding box at the origin.
    StlShape& centerObject();
    // The largest distance of a corner from the y axis.
    double getMaxRadius() const;
    // The facets of a, then those of b, without the ones carrying tag.
    static StlShape combine(const StlShape& a, const StlShape& b, unsigned tag);

    // The record "STLs". load gives null on any failure or a cancel.
    bool save(Fio* f, ProgressReporter* progress) const;
    static StlShape* load(Fio* f, ProgressReporter* progress);

    // Binary and text STL files, written whole or not at all. A failed
    // binary write says why in *why (when given): "No space left on
    // device", "it is a folder" ... The binary file holds the corners in
    // single precision; a facet two of whose corners become one point
    // there has no area and is left out (*written, when given, counts the
    // facets written).
    bool saveBinary(const QString& path, ProgressReporter* progress, QString* why = nullptr,
                    qsizetype* written = nullptr) const;
    bool saveAscii(const QString& path) const;
    // Whether two corners of a facet are one point in single precision.
    static bool vanishesInFile(const StlFile::Facet& f);

    // The relief of one face at `resolution` pixels per inch, the mesh
    // being in `unit` model units per inch. Orients the mesh in place. A
    // face other than Front and Back, a mesh with no width, length or
    // depth, one too large for a relief (beyond 65536 cells a side, the
    // depth counted at the same resolution, or 2^28 cells in all), one that
    // covers no pixel, or a cancel give a null pattern; *why (when given)
    // says which.
    Pattern makePattern(int face, double resolution, double unit, bool withHeights,
                        ProgressReporter* progress, bool padRim, bool fullDepth, ReliefRefusal* why = nullptr);
    // The same relief of the mesh turned by *turn first (when given), the
    // mesh left as it is: the corners are turned as they are rasterised, so
    // that no turned copy of the facets is held while the relief is made.
    Pattern turnedPattern(const TransformMatrix* turn, int face, double resolution, double unit, bool withHeights,
                          ProgressReporter* progress, bool padRim, bool fullDepth,
                          ReliefRefusal* why = nullptr) const;
    // The grid of the relief of the mesh as it is oriented now; false with
    // *why when it makes none for its size.
    bool reliefSize(double resolution, double unit, int* width, int* height, ReliefRefusal* why) const;

    // A rotary project: the mesh turned by rotation degrees about y and
    // tilt degrees about x (inverted: the given angles are those of the
    // view), moved by zOffset in z, then unrolled around the y axis onto a
    // new rotary board. Orients the mesh in place. Null when the user
    // refuses a too large radius, the mesh is too long or empty, or on a
    // cancel; the questions are asked through the hook (none: a too large
    // radius is refused).
    std::unique_ptr<Board> makeRotaryProject(double unit, double zOffset, double tilt, double rotation,
                                             ProgressReporter* progress, RotaryQuestions* questions);

    // The bounds of slabs open below and above.
    static constexpr double Below = -std::numeric_limits<double>::infinity();
    static constexpr double Above = std::numeric_limits<double>::infinity();
    // The part of the mesh between the heights z1 < z2 (both included),
    // with this mesh's matrix and no name. With patch, each open cut is
    // closed by flat triangles carrying tag. A corner whose height rounds
    // to the plane's in single precision is taken onto the plane, no other;
    // an infinite z1 or z2 (Below, Above) cuts nothing on its side and
    // moves no corner: the bottom and top slabs keep the mesh's own ends.
    StlShape slice(double z1, double z2, bool patch, unsigned tag) const;
    // The same with progress, one step a facet and as many again while the
    // cuts are closed; a cancel in either gives an empty mesh. *openCuts
    // (when given) counts the pieces of cut outline that do not close (a
    // hole in the mesh where it is cut): their part of the cap is left out.
    StlShape slice(double z1, double z2, bool patch, unsigned tag, ProgressReporter* progress,
                   int* openCuts = nullptr) const;
    // The part of one facet between z1 and z2: 0 to 3 triangles wound like
    // the facet, with its normal and tag 0.
    QList<StlFile::Facet> splitFacet(const StlFile::Facet& facet, double z1, double z2) const;
    // Closes the cuts at z1 and z2 from the pieces that touch each plane.
    void patch(double z1, double z2, const QList<StlFile::Facet>& atZ1, const QList<StlFile::Facet>& atZ2,
               unsigned tag);
    // The same with a share of a progress; false after a cancel (the mesh
    // then holds part of its caps). *openCuts adds the pieces of outline
    // left open.
    bool patch(double z1, double z2, const QList<StlFile::Facet>& atZ1, const QList<StlFile::Facet>& atZ2,
               unsigned tag, ProgressShare* share, int* openCuts);

    // Reads a whole STL file; on failure *error (when given) says why,
    // naming the file, and the result is empty (a cancel leaves *error
    // empty). *tooBig (when given) tells a file refused only because the
    // free memory cannot hold its facets. A progress given no total shows
    // the bytes read.
    static StlShape readFile(const QString& path, ProgressReporter* progress, QString* error,
                             bool* tooBig = nullptr);
};

// Coordinates within 1e-9 of each other.
bool eq(const Point3d<double>& a, const Point3d<double>& b);

} // namespace stl
