#pragma once
// Surfaces: library items that produce a relief instead of storing one.
// Procedural kinds (contours, textures, materials) compute heights for any
// window of the board; generated kinds compute a relief pattern for a region
// carving (extrude, revolve, the sweeps and the puff). Every kind shares one
// record (magic 0x8823) and the base class below; the kinds built from curves
// live in another library and join through registerKind.
#include "foundation/runtime/QelPtr.h"
#include "relief/pattern/CollectionItem.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstddef>
#include <cstdint>

class Fio;
class Material;
class Pattern;
class SurfaceRegion;

class Surface : public CollectionItem
{
public:
    enum Type {
        None = 0,
        Contour = 1,
        Texture = 2,
        Extrude = 3,
        Revolve = 4,
        SweepCorner = 5,
        SweepRound = 6,
        Puff = 7,
        SweepRail = 8,
        Material = 9, // inside this class, the noise class is ::Material
    };

    // Flag bits of the record.
    enum RecordFlag : unsigned int {
        HasInterval = 1,
        NoSweepMate = 2,
        NoPattern = 4,
        HasMaterial = 8,
    };

    // Largest board-data array and map side read from a record.
    static constexpr int MaxBoardData = 1 << 28;
    static constexpr int MaxMapSide = 1 << 15;

    Surface();
    explicit Surface(Type type);
    // A Texture surface of that texture number, named "Unknown".
    explicit Surface(int textureNumber);
    Surface(const Surface& other);
    ~Surface() override;

    // CollectionItem
    const char* itemType() const override;
    QImage itemThumb() const override;
    bool save(Fio* header, Fio* detail) const override;
    bool loadHeader(Fio* f) override;
    bool loadDetail(Fio* f) override;
    bool unloadDetail() override { return false; }
    CollectionItem* itemClone() const override;

    // A copy of the same kind for the carving (null: no carving), which is
    // marked dirty.
    virtual Surface* clone(SurfaceRegion* carving) const;
    virtual Surface& operator=(const Surface& other);
    virtual bool operator==(const Surface& other) const;
    virtual bool operator!=(const Surface& other) const { return !(*this == other); }
    virtual bool isValid() const { return type != None; }
    virtual bool isGeneratedSurface() const;
    // The procedural fill of a w x h window (see SurfaceFill.cpp); where mask
    // is given, a cell whose mask is 0 gets 0 and is not computed.
    virtual void fill(unsigned short* heights, int w, int h, float pixelsPerInch, int xOffset, int yOffset,
        const unsigned short* mask) const;
    // Computes `pattern` for `region`; the base class makes none.
    virtual Pattern* fill(float pixelsPerInch, int w, int h, int* x, int* y);
    virtual void setPatternRise(float rise) { patternRise = rise; }
    virtual float getPatternRise() const { return patternRise; }
    virtual void setRegion(SurfaceRegion* carving, bool regen);
    // Reads a record into this surface: with version -1 the head and tag
    // first. Either everything needed is read or nothing changes.
    virtual bool load(Fio* f, bool header, bool detail, int version, int flags);
    virtual bool hasBoardData() const;

    // Writes the record with extra flag bits.
    bool save(Fio* header, Fio* detail, unsigned int extraFlags) const;

    static const char* typeName(Type type);
    // Reads one surface record and builds the right kind; shared records
    // come back as the surface read first. Null on failure.
    static QelPtr<Surface> load(Fio* f, bool detail);
    // Reads a surface file (".mps"): a "QELS" file with one record, or the
    // old two-line text form. Null when neither reads.
    static QelPtr<Surface> load(const QString& path, bool detail);
    // The same from the file's bytes.
    static QelPtr<Surface> loadFileData(const uint8_t* data, size_t size, bool detail);

    // Turns a real-valued map (-1.0: unreached) into heights.
    static bool fix(double* map, int w, int h, int depth, unsigned short* heights);

    // Kinds made by another library: the maker builds an empty surface of
    // that type. Only the generated kinds 3, 4, 5, 6 and 8 can register; the
    // library that builds them registers its makers once at start-up. Such a
    // kind overrides save(Fio*, Fio*) (saveRecord with flag 4 when it has no
    // pattern, then its payload), load (loadBase on a saved copy, then its
    // payload), fill, clone, operator= and operator==, and a sweep overrides
    // followMirrorOrigin. Until its kind is registered, reading such a
    // record fails with a stream error.
    typedef Surface* (*Maker)(Type type);
    static bool registerKind(Type type, Maker maker);
    // A new empty surface of that type, or null when the type is unknown
    // or its kind is not registered.
    static Surface* create(Type type);

    void setMaterial(::Material* m);
    QImage thumb(bool force) const;
    Pattern* patternFill(float pixelsPerInch, int w, int h, int* x, int* y);

    Type type = None;
    int textureNumber = 0;
    mutable QImage thumbnail;
    float interval = 1.0f;
    bool regenerate = false;
    SurfaceRegion* region = nullptr; // not owned
    QelPtr<QByteArray> boardData;
    Pattern* pattern = nullptr; // owned
    ::Material* material = nullptr; // owned
    float patternRise = 0.0f;
    int cutDepth = 0;

protected:
    void init(Type type, int textureNumber);
    // The record without payload; bodyWritten is false when the stream had
    // already seen this surface and only the head and tag went out.
    bool saveRecord(Fio* header, Fio* detail, unsigned int extraFlags, bool& bodyWritten) const;
    // The base part of load on this surface's base fields only.
    // flags in and out: with version -1 the flags read from the head.
    bool loadBase(Fio* f, bool header, bool detail, int version, int& flags, bool& shared);
    // Copies the base fields (the base operator= without dispatch).
    void assignBase(const Surface& other);
    // After the pattern of a mirrored source is taken over: a sweep places
    // its origin as the source's is placed. Nothing for other kinds.
    virtual void followMirrorOrigin(const Surface& source, int* x, int* y);
    bool hasPatternData() const;
    // Surfaces compare by their own (virtual) rule, so that a browser can
    // find the library row of a surface it was handed.
    bool sameItem(const CollectionItem& other) const override;
};
