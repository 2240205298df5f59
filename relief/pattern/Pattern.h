#pragma once
// Relief patterns: rectangular maps of 16-bit heights in which 0 marks a cell
// outside the relief and 1 to 16384 are heights (larger is higher). A Pattern
// is a small handle onto a shared, reference-counted Pattern::Data; anything
// that changes samples first detaches onto a private copy, which takes a new
// unique id, so results cached under an id never go stale. Text patterns are
// patterns whose data also carries a text, its font and its glyph outlines.
#include "foundation/runtime/Cache.h"
#include "foundation/runtime/QelPtr.h"
#include "foundation/math/QelMath.h"
#include "relief/pattern/Blender.h"
#include "relief/pattern/CollectionItem.h"
#include "relief/pattern/SampleBuffers.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class Fio;
class PathList;
class SplineData;
class Surface;
class QDataStream;

// The inclusive rectangle (left, top, right, bottom) of the non-zero samples
// of a w x h map; an all-zero map gives the one-cell rectangle (0, 0, 0, 0).
QRect findBounds(const uint16_t* map, int w, int h);
// The first non-zero sample of [from, to), else to.
const uint16_t* firstSet(const uint16_t* from, const uint16_t* to);
// The last non-zero sample of [from, to), else nullptr.
const uint16_t* lastSet(const uint16_t* from, const uint16_t* to);
// min(v, 16384).
uint16_t bounds(uint16_t v);
// low when v < low, else min(v, high).
int bounds(int v, int low, int high);

// A board face as a pattern sees it: signed heights and an owner map (non-zero
// where a carving covers the cell), each one row pointer per grid row.
struct FaceView
{
    int width = 0;
    int height = 0;
    const int16_t* const* heights = nullptr;
    const int16_t* const* owners = nullptr;
    float unitsPerInch = 128.0f;
};

class MapSummary;

class Pattern : public CollectionItem
{
public:
    enum RenderMode { Raster = 0, Vector = 1, Centerline = 2 };
    enum Axis { AxisX = 0, AxisY = 1 };

    // Largest height value.
    static constexpr int MaxHeight = 16384;
    // Outline masks and pictures larger than this many pixels are not drawn
    // (mask, image and samples together would take gigabytes).
    static constexpr qint64 MaxOutlinePixels = qint64(1) << 26;
    // Sample maps read from outside data: each side at most this long, and
    // a side of 0 only when the other is 0 too (checked before allocating).
    static constexpr int MaxStoredSide = 1 << 16;
    // The pattern editor takes patterns of at most this many samples (its
    // size checks and the readers that open a pattern in it refuse more).
    static constexpr qint64 MaxEditorSamples = 6000000;
    // What a pattern record may say of its relief's height in inches (its
    // rise) and of its samples per inch (its resolution; 0 in a record
    // stands for 128): no writer makes a value past these, and a reader
    // refuses one by name (the text; empty when the value is sane).
    static constexpr double MaxRise = 100.0;
    static constexpr int MaxResolution = 1 << 16;
    static QString riseFault(double rise);
    static QString resolutionFault(qint64 resolution);
    static bool storedSizeOk(qint64 w, qint64 h)
    {
        return w >= 0 && h >= 0 && w <= MaxStoredSide && h <= MaxStoredSide && (w == 0) == (h == 0);
    }

    class Data
    {
    public:
        // A bitmap w x h, zero-filled when allocate; resolution comes from
        // `from` when given.
        Data(int w, int h, const Data* from, bool allocate);
        // A text data; with outlines it sets them up through initVdata.
        Data(const QString& text, const QFont& font, int alignment, bool inverted, int arcDegrees,
             RenderMode mode, bool conform, const SplineData* outlines, bool render);
        ~Data();
        Data(const Data&) = delete;
        Data& operator=(const Data&) = delete;

        // Size: for outlines shown as outlines (render mode 1 or 2) the
        // truncated size of their bounding box, else the sample map's.
        int width() const;
        int height() const;
        bool isText() const { return !text.isNull(); }
        bool isVectorMode() const { return renderMode == Vector || renderMode == Centerline; }
        bool hasSamples() const { return bool(heights); }
        size_t sampleCount() const { return size_t(w) * size_t(h); }
        void allocate(bool zero = true);

        // Normalises the map (see the algorithm in Pattern.cpp).
        void fix(bool invert, int percent);

        bool save(Fio* header, Fio* detail, int version) const;
        static Data* load(Data* existing, Fio* f, bool header, bool detail);
        static Data* loadOldVers(Fio* f, unsigned short version, bool header, bool detail);

        // Text data: copies the outlines and, for raster mode, draws the map.
        void initVdata(const SplineData* outlines, RenderMode mode, bool render);
        // The mask image of the outlines; sets w and h to its size.
        QImage drawSplineData();
        bool genThumbnail(QImage& target, int n) const;
        bool genOutlineThumbnail(QImage& target, int n) const;
        // Approximate bytes of the outline segments.
        unsigned outlineListSize() const;

        std::atomic<int> refCount{1};
        int w = 0; // samples per row
        int h = 0; // rows
        int depth = 1;
        float rise = 0.25f;
        int resolution = 128;
        Samples heights; // large maps from the process's pool (SampleBuffers.h)
        SplineData* splines = nullptr; // owned
        QList<QPoint> spacing;
        int charSpacing = 0;
        std::unique_ptr<QImage> thumbnail;
        QString text; // null for a bitmap
        QFont font;
        int alignment = 0;
        bool inverted = false;
        int arcDegrees = 0;
        RenderMode renderMode = Raster;
        int uniqueId;
        QString headerKey;
        QString detailKey;
        uint16_t recordVersion = 0;
        uint16_t recordKind = 0;
        bool fullDepth = false;
        bool conform = true;
        // The outlines of this text are still to be made: its record was
        // read while the glyph generator was busy (see GlyphGenerator).
        bool glyphsPending = false;

        // Takes new outlines (owned, may be null): vector modes keep them,
        // raster mode draws its map from them; the data gets a new id.
        void applyGlyphs(SplineData* outlines);

    private:
        friend class Pattern;
        QSize outlineSize() const;
        // Copies depth, rise, resolution, record version and kind and the
        // two flags.
        void copyFields(const Data& from);
        // Replaces the outlines by made (taken over; may be null).
        void setOutlines(SplineData* made);
        bool writeOutlines(Fio* f) const;
        bool readOutlines(Fio* f);
        // Decodes the compressed samples of the detail into out, leaving the
        // data alone; commitSamples stores them once the section checked.
        bool readSamples(Fio* f, unsigned short version, Samples& out) const;
        void commitSamples(Samples samples);
        bool makeGlyphs(Fio* f);
        static int takeUniqueId();
    };

    explicit Pattern(const QString& name = QString());
    // A new bitmap w x h, the window of src at (x, y) when given (stride 0
    // means w, limit 0 means no limit on the source index).
    Pattern(const QString& name, int w, int h, const uint16_t* src, int minDepth = 0, int x = 0,
            int y = 0, int stride = 0, int limit = 0);
    // The window (x, y, w, h) of a board face (w, h 0: to the face's edge).
    Pattern(const FaceView& face, int x, int y, int w, int h);
    // A text pattern.
    Pattern(const QString& name, const QString& text, const SplineData* outlines,
            const QList<QPoint>& spacing, const QFont& font, int alignment, int arcDegrees,
            RenderMode mode, bool conform);
    Pattern(const Pattern& other, bool deep = false);
    Pattern& operator=(const Pattern& other);
    ~Pattern() override;

    static Pattern* createHalfCylinder(double diameter, double length, Axis axis);

    // CollectionItem
    const char* itemType() const override { return "Pattern"; }
    QImage itemThumb() const override;
    bool save(Fio* header, Fio* detail) const override;
    bool loadHeader(Fio* f) override;
    bool loadDetail(Fio* f) override;
    bool unloadDetail() override;
    CollectionItem* itemClone() const override;

    // Records and files.
    bool save(Fio* header, Fio* detail, int version) const;
    bool save(const QString& fileName) const;
    bool save(const QString& fileName, int version) const;
    // Reads a pattern file; the questions its readers meet (a vector
    // pattern's unknown bit) take `answers`, else their defaults, and what
    // they raised is added to *notices when given. False with *why the
    // reader's reason (a header value no writer makes, a damaged record)
    // when the file does not read.
    bool load(const QString& fileName, bool detail, const Answers& answers = Answers(), Notices* notices = nullptr,
              QString* why = nullptr);
    // A pattern file read for the pattern editor: a sample map of more than
    // maxSamples is refused from the file's header, before any sample is
    // decoded, with *why naming its size and the limit. A file that begins
    // with a pattern record and does not read gives the reader's reason;
    // a file of another kind leaves *why empty.
    bool loadForEditing(const QString& fileName, qint64 maxSamples, QString* why);
    // The text that refuses a map of w x h samples over maxSamples.
    static QString tooLargeText(qint64 w, qint64 h, qint64 maxSamples);
    static Pattern load(Pattern* into, Fio* f, bool header, bool detail);
    static Pattern load(Fio* f);

    // Copy on write.
    Data* detach();
    Data* setZ(int index, int v);
    Data* setZ(int x, int y, int v);
    void setRise(float rise);
    void setDepth(int depth);
    bool setRenderMode(RenderMode mode);

    QRect boundsRect() const;
    // The outlines of the non-zero region of the map, traced with a pen of
    // the given radius and moved by (x0, y0); empty without samples.
    PathList trace(int radius, int x0, int y0) const;
    bool isVector() const;
    QList<QPoint> vectorSpacing() const;
    void setVdata(SplineData* outlines);
    // Text drawn with the painter, white on black (not used for carving:
    // text patterns come from glyph outlines).
    static QImage drawText(const QString& text, const QFont& font, int alignment, int charSpacing,
                           int lineSpacing, int arcDegrees);

    // Transforms: each returns a new pattern and leaves this one alone.
    Pattern invert() const;
    Pattern flip(bool horizontal, bool vertical) const;
    Pattern trim() const;
    Pattern rotate(int degrees, bool strict);
    QSize rotateDim(int degrees);
    // The cells a rotation of the map works in: as many as its turned map
    // holds at any angle or more; 0 for a pattern without samples.
    size_t turningCells() const;
    Pattern scaleToSize(int width, int height) const;
    // scaleToSize(width, height).floorEdges() of a map, in one pass over the
    // result; a pattern drawn from outlines is only scaled (its edges are
    // floored once it is drawn).
    Pattern scaleToSizeFloored(int width, int height) const;
    // rotate(degrees, strict) fitted to width x height as scaleToSize does
    // it, or scaleToSizeFloored with floored: the turned map is read as it
    // is fitted rather than written out first (with floored and a turn of
    // the box's size, floored as it is written out). Null when the pattern
    // is not a map turned cell by cell, or when nothing is floored and its
    // turn measures (rotateDim) to width x height: rotate() then, and the
    // fit only where the turned map is not that size after all.
    Pattern rotateFitted(int degrees, bool strict, int width, int height, bool floored);
    Pattern scale2(int width, int height, bool twoLevel) const;
    Pattern mirror(int type) const;
    Pattern tilt(double angleX, double angleY, bool clip, double* scale);
    Pattern floorEdges();
    // The area of this bitmap (its non-zero samples) filled with a surface
    // at scale cells per inch, the surface's origin moved by (x, y); rise 0
    // gives the result a rise of 0.1 inch. An invalid surface gives a flat
    // area of 1s. A text pattern, or one without data, returns itself.
    Pattern region(const QelPtrToConst<Surface>& surface, float scale, int& x, int& y, float rise) const;
    Pattern region(const QelPtrToConst<Surface>& surface, float scale, int& x, int& y) const;
    Pattern roundEdges() const;
    // Offered for tools; the program itself does not use them.
    Pattern combine(const Pattern& other, int width, int height, int x1, int y1, int x2, int y2,
                    Blender::BlendType mode, float opacity) const;
    QelMath::Vector3d getNormal(int x, int y) const;

    // Images.
    QImage* thumbnail(bool force);
    QImage getImage() const;
    void dumpImage(const QString& baseName) const;
    QImage getPreview() const;
    QString md5Sum() const;
    bool importImage(const QImage& image, const QString& name, bool maskTransparent);
    void importImg(const QImage& image, int w, int h, float stepX, float stepY);
    static int rgbToGrey(int r, int g, int b);

    // Exchange stream.
    void toPtr(QDataStream& out) const;
    static Pattern* fromPtr(QDataStream& in, const QString& name);

    QString name;
    Data* data = nullptr;

private:
    enum OutlineOp { OutlineFlip, OutlineRotate, OutlineScale };

    void release();
    void adopt(Data* d);
    // A w x h bitmap with this one's depth, rise and resolution; its samples
    // are left unset when the caller writes every one (zero false).
    Pattern bitmapResult(int w, int h, bool zero = true) const;
    // scale2, its result's edges floored as they are written when floored.
    Pattern scaled(int width, int height, bool twoLevel, bool floored) const;
    // The pattern a fit of a sw x sh map to width x height writes into:
    // like's depth, its rise scaled with the area, its resolution; its
    // samples zero unless the fit writes them (sampled, and nothing empty).
    static Pattern fitResult(const Data* like, int sw, int sh, int width, int height, bool sampled);
    // A box a turned map is fitted to, its edges floored or not.
    struct FitAsk
    {
        int width, height;
        bool floored;
    };
    // The rotation of a map with samples; kept: what is known of the map
    // (null: nothing). With fit: the turned map fitted to fit->width x
    // fit->height as it is read (floored with fit->floored), unless it is
    // empty; already of that size, the turned map itself, floored with
    // fit->floored.
    Pattern rotateSamples(int degrees, bool strict, const MapSummary* kept, const FitAsk* fit = nullptr) const;
    // A text pattern built from this one's outlines flipped (a, b: in x, in
    // y), rotated (a radians) or scaled (a, b), with this one's text fields.
    Pattern outlineTransform(OutlineOp op, double a, double b) const;
    QSize rotatedOutlineSize(double radians) const;
    QImage outlineImage() const;

protected:
    // Patterns are equal when they share their data.
    bool sameItem(const CollectionItem& other) const override;
};

// A transform result held by the render cache.
class PatOpCache : public CacheItem
{
public:
    PatOpCache(const QString& key, long long cost, const Pattern& result)
        : CacheItem(key, cost), result(result)
    {
    }
    unsigned int size() const override;

    static QString genKey(const QString& op, const Pattern& source);
    static void insert(const QString& op, const Pattern& source, const Pattern& result,
                       long long cost);
    static Pattern find(const QString& op, const Pattern& source);

    Pattern result;
};
