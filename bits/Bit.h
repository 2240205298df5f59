#pragma once
// A cutting bit of the carving machine: its kind, size and angle, the shape
// of its tip as a footprint of tip heights on a grid, its thumbnail and its
// record. Every bit ever constructed joins one process-wide list; bits read
// from files are mapped back onto the bits of that list.
#include <QImage>
#include <QMutex>
#include <QPixmap>
#include <QString>
#include <memory>
#include <vector>

class Fio;
class QPainter;
struct Notice;

class Bit
{
public:
    enum BitType {
        Straight = 0,
        Ballnose = 1,
        VGroove = 2,
        Custom = 3,
        Composite = 4,
        OgeeTip = 5,
        OgeeEdge = 6,
        RoundoverTip = 7,
        RoundoverEdge = 8,
        ClassicalTip = 9,
        ClassicalEdge = 10,
        CoveTip = 11,
        CoveEdge = 12,
        Keyhole = 13,
        KeyholeNeck = 14,
    };

    // One bit of a composite: its axis sits x inches sideways and its tip z
    // inches above the composite's lowest point.
    struct Member
    {
        Bit* bit = nullptr; // not owned
        float x = 0;
        float z = 0;
    };

    // Footprints larger than this many cells from the axis are refused.
    static constexpr int maxFootprintRadius = 4096;

    Bit();
    Bit(const QString& name, BitType type, float size, int angle, float offset = 0);
    ~Bit();
    Bit(const Bit&) = delete;
    Bit& operator=(const Bit&) = delete;

    // Every bit in construction order (a snapshot; the list may grow on a
    // loading thread meanwhile).
    static std::vector<Bit*> bits();

    static bool isEdgeType(int type);
    bool isEdge() const { return isEdgeType(type); }

    // The footprint (non-edge types: (2r+1)² values, row-major) or the edge
    // profile (r+1 values) for a grid of `scale` cells per inch; r is stored
    // through radius. Null for a composite (radius untouched) or a footprint
    // beyond maxFootprintRadius. The bit keeps the few footprints used
    // last; a buffer stays valid, on any thread, until some sixteen other
    // scales or factors have been asked for since.
    const short* getData(float scale, int* radius, float factor);
    // Footprints the bit holds (in use and retired).
    size_t footprintsHeld() const;

    float width() const;
    int unitWidth(float scale) const;
    float width(float depth);
    float findDepth(double distance);
    float defaultDepth() const;
    float defaultInset() const { return 0; }
    float maxDepth() const;

    void addMember(Bit* bit, float x, float z);
    Member* findMember(const Bit* bit, float x);
    bool delMember(const Bit* bit, float x);

    // Makes the bit a custom one with a copy of the (2·radius+1)² kernel.
    void setData(float scale, int radius, const short* values);

    // The thumbnail: a picture of the groove the bit cuts in wood, built once.
    // The image may be asked for on any thread; the pixmap only on the GUI
    // thread.
    QImage thumbImage();
    QPixmap thumb();
    void apply(QPainter* painter, int width, int height, float inches, float x, float z);

    Bit* match() const;

    bool save(Fio* f) const;
    // Reads a bit record and maps it onto a known bit. A bit nobody knows
    // raises the "Unknown Bit" question on the stream (Fio::notices): the
    // answer the stream's caller set is taken, else "Convert" (to the
    // nearest bit of its kind), its default.
    static Bit* load(Fio* f);
    static Notice unknownBitQuestion(const QString& name, const QString& candidate);
    // How the body of a kind's record is written, read and compared: a
    // size and an angle, a custom kernel, or a composite's members.
    class RecordBody;

    QString name;
    bool hidden = false;
    int type = Custom;
    float size = 0;
    int angle = 0;
    float offset = 0;
    float kernelScale = 0;
    int kernelRadius = 0;
    std::vector<short> kernel;     // (2·kernelRadius+1)² values, custom bits only
    std::vector<Member> members;   // composite bits only

private:
    struct Footprint
    {
        float scale;
        float factor;
        int radius;
        std::vector<short> data;
    };

    std::vector<short> build(float scale, float factor, int& radius) const;
    // Moves a footprint out of use, freeing the oldest retired one beyond
    // the limit. Call with m_mutex held.
    void retire(std::unique_ptr<Footprint> fp);
    static Bit* load(Fio* f, int depth);
    static const RecordBody& recordBody(int type);
    // The bit of the list a record just read stands for: an equal one, else
    // the nearest of its kind when the stream's answer is to convert (the
    // question goes with the stream); null keeps the record's own bit.
    Bit* knownOrConverted(Fio* f) const;
    QImage makeThumb();
    bool sameAs(const Bit& other) const;

    mutable QMutex m_mutex; // guards the footprints and the thumbnail
    std::vector<std::unique_ptr<Footprint>> m_footprints;
    std::vector<std::unique_ptr<Footprint>> m_retired; // out of use, kept a while for readers
    QImage m_thumbnail;
};

// Process-wide preferences of the bits.
struct Prefs
{
    Bit* patternBit = nullptr; // the bit new boards carve relief patterns with
};

extern Prefs prefs;
