/*
 * Implements what all surface kinds share: ownership and copying of the base fields, the stream
 * record, the old text file form, the cached thumbnail and the scaling of a computed map into
 * heights. A file's bytes go through loadFileData to the stream load, which reads the head, lets
 * create pick the class for the kind byte and hands the rest to that object's virtual load.
 * loadBase reads into a temporary surface and takes it over after everything has been read. Saving
 * mirrors this order field by field, so saveRecord and loadBase have to change together. Kinds
 * built elsewhere come from g_makers, which must be filled through registerKind before create is
 * asked for them.
 */
#include "relief/surface/Surface.h"

#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"
#include "relief/pattern/Pattern.h"
#include "relief/surface/Material.h"
#include "relief/surface/NewPuffSurface.h"

#include <QBuffer>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const char* const unrecognized = "Unrecognized surface or texture!";

// Makers of the kinds that other libraries build, by type.
std::atomic<Surface::Maker> g_makers[10];

// Also guards the index into g_makers: the kinds accepted here run from 3 to 8, within the ten
// slots. Puff is left out because create builds it directly.
bool isRegistrable(Surface::Type t)
{
    return t == Surface::Extrude || t == Surface::Revolve || t == Surface::SweepCorner
        || t == Surface::SweepRound || t == Surface::SweepRail;
}

} // namespace

// ---- construction ----

Surface::Surface()
{
    init(None, 0);
}

Surface::Surface(Type t)
{
    init(t, 0);
}

Surface::Surface(int number)
{
    init(Texture, number);
    itemName = QStringLiteral("Unknown");
}

Surface::Surface(const Surface& other) : CollectionItem()
{
    // init gives the new object its own empty pattern first. The qualified call that follows keeps
    // to the base assignment, since a derived part does not exist yet during construction.
    init(None, 0);
    Surface::operator=(other);
}

Surface::~Surface()
{
    delete pattern;
    delete material;
}

// Can be run again on a live surface: the old pattern and material are freed, which is why both
// pointers must be null or valid on entry. The CollectionItem fields, such as the name, are left
// alone. Afterwards pattern is never null, though it may hold no samples.
void Surface::init(Type t, int number)
{
    type = t;
    textureNumber = number;
    thumbnail = QImage();
    interval = 1.0f;
    regenerate = false;
    boardData = QelPtr<QByteArray>();
    region = nullptr;
    patternRise = 0.0f;
    cutDepth = 0;
    delete pattern;
    pattern = new Pattern();
    delete material;
    material = nullptr;
}

void Surface::assignBase(const Surface& other)
{
    if (&other == this)
        return;
    CollectionItem::operator=(other);
    type = other.type;
    textureNumber = other.textureNumber;
    thumbnail = other.thumbnail;
    interval = other.interval;
    regenerate = other.regenerate;
    // The carving is not owned, so both surfaces now point to the same one, and neither deletes
    // it.
    region = other.region;
    patternRise = other.patternRise;
    cutDepth = other.cutDepth;
    boardData = other.boardData;
    // A new handle sharing the other's samples: a later detach of either
    // leaves the other alone.
    Pattern* p = new Pattern(other.pattern ? *other.pattern : Pattern());
    delete pattern;
    pattern = p;
    ::Material* m = other.material ? new ::Material(*other.material) : nullptr;
    delete material;
    material = m;
}

Surface& Surface::operator=(const Surface& other)
{
    assignBase(other);
    return *this;
}

CollectionItem* Surface::itemClone() const
{
    return clone(nullptr);
}

bool Surface::sameItem(const CollectionItem& other) const
{
    const auto* theirs = dynamic_cast<const Surface*>(&other);
    // An item that is not a surface fails the cast and compares as different.
    return theirs && *this == *theirs;
}

// Compares what defines the surface, so thumbnail, region, regenerate and the computed pattern do
// not count.
bool Surface::operator==(const Surface& other) const
{
    if (type != other.type || textureNumber != other.textureNumber)
        return false;
    const QByteArray* a = boardData.data();
    const QByteArray* b = other.boardData.data();
    // The same array, or null on both sides, is equal without comparing bytes. A null handle and
    // an empty array count as different.
    if (a != b && (!a || !b || *a != *b))
        return false;
    if (interval != other.interval || patternRise != other.patternRise || cutDepth != other.cutDepth)
        return false;
    if (!material && !other.material)
        return true;
    // Names matter just for surfaces with materials: two surfaces without one have already
    // compared equal above, whatever they are called.
    return material && other.material && *material == *other.material && itemName == other.itemName;
}

bool Surface::isGeneratedSurface() const
{
    // Relies on the enum order: the values 3 to 8 are the generated kinds, Puff (7) among them. A
    // new kind placed within that range would count as generated too.
    return type >= Extrude && type <= SweepRail;
}

bool Surface::hasBoardData() const
{
    // saveRecord and loadBase both ask this before touching the board data, so a change here
    // changes the stream layout. A Puff record has no length field for it.
    return isGeneratedSurface() && type != Puff;
}

void Surface::setRegion(SurfaceRegion* carving, bool regen)
{
    region = carving;
    regenerate = regen;
}

// Takes ownership of m, which may be null.
void Surface::setMaterial(::Material* m)
{
    // Without this test, setting the present material again would delete it and keep a dangling
    // pointer.
    if (m == material)
        return;
    delete material;
    material = m;
}

bool Surface::hasPatternData() const
{
    return pattern && pattern->data && pattern->data->hasSamples();
}

const char* Surface::typeName(Type t)
{
    switch (t) {
    case Contour:
        return "Contour";
    case Texture:
        return "Texture";
    case Extrude:
        return "Extrude";
    case Revolve:
        return "Revolve";
    case SweepCorner:
        return "SweepCorner";
    case SweepRound:
        return "SweepRound";
    case Puff:
        return "Puff";
    case SweepRail:
        return "SweepRail";
    case Material:
        return "Material";
    // None ends up here too, so itemType can return null and its callers have to allow for that.
    default:
        return nullptr;
    }
}

const char* Surface::itemType() const
{
    return typeName(type);
}

QImage Surface::itemThumb() const
{
    QImage image = thumb(false);
    return image.isNull() ? CollectionItem::itemThumb() : image;
}

// Draws through the virtual fill and caches the result in a mutable field, so this const method,
// and saving through it, can change the object. With force the image is drawn anew; if that fails,
// the earlier thumbnail stays and is returned.
QImage Surface::thumb(bool force) const
{
    if (thumbnail.isNull() || force) {
        // The thumbnail shows three inches of the procedural fill.
        const int n = 128;
        std::vector<unsigned short> heights(size_t(n) * n);
        // 128 cells at 128 / 3, about 42.7 cells per inch, cover the three inches.
        fill(heights.data(), n, n, n / 3.0f, 0, 0, nullptr);
        Pattern p(QString(), n, n, heights.data());
        QImage image(32, 32, QImage::Format_ARGB32);
        if (p.data && p.data->genThumbnail(image, 32))
            thumbnail = image;
    }
    return thumbnail;
}

// ---- kinds ----

bool Surface::registerKind(Type t, Maker maker)
{
    if (!isRegistrable(t))
        return false;
    // A second registration of the same kind replaces the first. A slot never filled holds null,
    // and create then returns null.
    g_makers[t].store(maker);
    return true;
}

Surface* Surface::create(Type t)
{
    switch (t) {
    case Contour:
    case Texture:
    case Material:
        return new Surface(t);
    case Puff:
        return newPuffSurface();
    default:
        break;
    }
    if (!isRegistrable(t))
        return nullptr;
    Maker maker = g_makers[t].load();
    Surface* s = maker ? maker(t) : nullptr;
    // Makes a sweep report the kind that was asked for, whatever type its maker gave it, so one
    // maker can serve all three sweeps.
    if (s && (t == SweepCorner || t == SweepRound || t == SweepRail))
        s->type = t;
    return s;
}

// ---- records ----

bool Surface::save(Fio* hf, Fio* df) const
{
    return save(hf, df, 0u);
}

bool Surface::save(Fio* hf, Fio* df, unsigned int extraFlags) const
{
    bool body = false;
    return saveRecord(hf, df, extraFlags, body);
}

// Writes magic, tag, flags, kind byte, texture number, thumbnail and interval, then the material
// block, all to hf; board data goes to df. A derived kind must look at bodyWritten before adding
// its payload, because a reference to a surface already written carries none.
bool Surface::saveRecord(Fio* hf, Fio* df, unsigned int extraFlags, bool& bodyWritten) const
{
    bodyWritten = false;
    bool written = false;
    if (!hf->writeMagic(Magic::Surface, MagicVersion::Surface)
        || !hf->writeTag(Magic::Surface, this, written))
        return false;
    if (written)
        return true;
    // A material read with a surface of another kind is written back too.
    const unsigned int flags = extraFlags | (material ? (HasInterval | HasMaterial) : HasInterval);
    // The flags are 1 without a material and 9 with one; an extra flag of 4 makes these 5 and 13.
    if (!hf->writeInt(int(flags)) || !hf->writeByte(uint8_t(type)) || !hf->writeShort(short(textureNumber))
        || !hf->writeImage(thumb(false)) || !hf->writeFloat(interval))
        return false;
    if (flags & HasMaterial) {
        if (!material->save(hf) || !hf->writeInt(readOnly ? 1 : 0) || !hf->writeString(itemName))
            return false;
    }
    // With a null df the board data is skipped altogether. A missing array is written as length 0,
    // which reads back as a null handle.
    if (df && hasBoardData()) {
        const QByteArray* bytes = boardData.data();
        const int n = bytes ? int(bytes->size()) : 0;
        if (!df->writeInt(n) || (n > 0 && !df->writeData(bytes->constData(), n)))
            return false;
    }
    bodyWritten = true;
    return true;
}

bool Surface::loadHeader(Fio* f)
{
    return load(f, true, false, -1, 0);
}

bool Surface::loadDetail(Fio* f)
{
    // Without the header part and with flags of 0, the base load skips head, tag and material and
    // reads just the length and bytes of the board data.
    return load(f, false, true, -1, 0);
}

bool Surface::load(Fio* f, bool header, bool detail, int version, int flags)
{
    bool shared = false;
    return loadBase(f, header, detail, version, flags, shared);
}

// Reads the base part in one of two ways. With version -1 it starts at the magic and tag; with
// another version the caller has already read everything up to the kind byte and passes the flags
// in. shared tells a derived load that the record was a reference, so no payload follows.
bool Surface::loadBase(Fio* f, bool header, bool detail, int version, int& flags, bool& shared)
{
    shared = false;
    Surface copy;
    copy.assignBase(*this);
    if (header) {
        if (version == -1) {
            version = f->readVerifyMagic(Magic::Surface, MagicVersion::Surface);
            if (!version)
                return false;
            void* known = nullptr;
            if (!f->readTag(Magic::Surface, known))
                return false;
            if (known) {
                // The assignment is virtual, so the derived fields of this object's kind are taken
                // over along with the base ones.
                if (known != this)
                    *this = *static_cast<Surface*>(known);
                shared = true;
                return true;
            }
            if (version == 1) {
                short number;
                if (!f->readShort(number))
                    return false;
                copy.init(Texture, number);
                copy.CollectionItem::operator=(*this);
                if (!copy.isValid()) {
                    f->setError(QString::fromLatin1(unrecognized));
                    return false;
                }
                flags = 0;
            } else {
                unsigned char t;
                if (!f->readInt(flags) || !f->readByte(t))
                    return false;
                // A kind byte beyond every kind names no surface.
                if (t > Material) {
                    f->setError(QString::fromLatin1(unrecognized));
                    return false;
                }
                copy.type = Type(t);
            }
        }
        short number;
        QImage image;
        if (!f->readShort(number) || !f->readImage(image))
            return false;
        copy.textureNumber = number;
        copy.thumbnail = image;
        // A record without the flag keeps the interval this surface had, which is 1.0 on a newly
        // made one.
        if (flags & HasInterval) {
            float v;
            if (!f->readFloat(v))
                return false;
            copy.interval = v;
        }
        int id;
        // Registered as a Surface pointer, because later references cast the stored void pointer
        // straight back to Surface.
        if (!f->setTag(Magic::Surface, this, id))
            return false;
    }
    if (flags & HasMaterial) {
        // Held here until the flag and name have been read too, so a failure in between frees it;
        // setMaterial then takes ownership.
        std::unique_ptr<::Material> m(::Material::load(f));
        int ro;
        QString name;
        if (!m || !f->readInt(ro) || !f->readString(name))
            return false;
        copy.setMaterial(m.release());
        copy.readOnly = ro != 0;
        copy.setItemName(name, true);
        // An empty name equals no name there, but the two are stored apart
        // (00 00 and FF FF): keep the one read.
        copy.itemName = name;
    }
    if (detail && copy.hasBoardData()) {
        int n;
        if (!f->readInt(n))
            return false;
        // The length comes from the stream, so it is bounded before memory is allocated for it: at
        // most 268435456 bytes, and no negative values.
        if (n < 0 || n > MaxBoardData) {
            f->setError(QString::fromLatin1(badMagic));
            return false;
        }
        if (n > 0) {
            if (!f->checkCount(n))
                return false;
            auto* bytes = new QByteArray(n, Qt::Uninitialized);
            QelPtr<QByteArray> held(bytes);
            if (!f->readData(bytes->data(), n))
                return false;
            copy.boardData = held;
        } else {
            copy.boardData = QelPtr<QByteArray>();
        }
    }
    // Not virtual on purpose of scope: the base fields change here, while a derived kind's own
    // fields stay for its own load to set.
    assignBase(copy);
    return true;
}

QelPtr<Surface> Surface::load(Fio* f, bool detail)
{
    const unsigned short version = f->readVerifyMagic(Magic::Surface, MagicVersion::Surface);
    if (!version)
        return QelPtr<Surface>();
    void* known = nullptr;
    if (!f->readTag(Magic::Surface, known))
        return QelPtr<Surface>();
    if (known)
        return QelPtr<Surface>(static_cast<Surface*>(known));
    QelPtr<Surface> made;
    // A version 1 record is just a texture number here, so the surface is complete without a call
    // to the member load.
    if (version == 1) {
        short number;
        if (!f->readShort(number))
            return QelPtr<Surface>();
        made = QelPtr<Surface>(new Surface(int(number)));
        if (!made->isValid()) {
            f->setError(QString::fromLatin1(unrecognized));
            return QelPtr<Surface>();
        }
        int id;
        if (!f->setTag(Magic::Surface, made.data(), id))
            return QelPtr<Surface>();
        f->own(std::make_shared<QelPtr<Surface>>(made));
        return made;
    }
    int flags;
    unsigned char t;
    if (!f->readInt(flags) || !f->readByte(t))
        return QelPtr<Surface>();
    // A kind byte beyond every kind is no surface, as an unknown kind within
    // them is not; it is never converted to Type (no such value).
    if (t > Material)
        return QelPtr<Surface>();
    Surface* s = create(Type(t));
    if (!s) {
        // A registrable kind without a maker leaves an error on the stream, while kind 0 gives
        // null without one.
        if (isRegistrable(Type(t)))
            f->setError(QStringLiteral("Surface kind %1 is not available").arg(int(t)));
        return QelPtr<Surface>();
    }
    made = QelPtr<Surface>(s);
    // Later references to this surface in the stream share it; the stream
    // keeps it alive until it closes.
    f->own(std::make_shared<QelPtr<Surface>>(made));
    // The version was checked to be non-zero and is unsigned, so it can never be the -1 that would
    // make loadBase read the head a second time.
    if (!s->load(f, true, detail, version, flags))
        return QelPtr<Surface>();
    return made;
}

// ---- surface files ----

namespace {

// One line as fgets with a buffer of n bytes reads it: at most n - 1 bytes,
// through the newline when it comes first. False at the end of the data.
bool readLine(const char*& p, const char* end, int n, QByteArray& line)
{
    if (p >= end)
        return false;
    const char* start = p;
    // The newline stays in the line. With n = 256, a line of 300 bytes gives 255 bytes now and the
    // remaining 45 on the next call.
    while (p < end && p - start < n - 1) {
        if (*p++ == '\n')
            break;
    }
    line = QByteArray(start, int(p - start));
    return true;
}

// "%d" after a keyword: optional white space, an optional sign and digits.
bool readNumber(const QByteArray& text, int from, int& value)
{
    int i = from;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    int sign = 1;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        sign = text[i++] == '-' ? -1 : 1;
    // A digit must follow the sign directly. On failure value is left as it was.
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return false;
    long long v = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        // Capping after each digit keeps the next multiplication by ten far from overflow, however
        // long the digits run. The clamp below then brings the result into int range, so
        // 99999999999 becomes 2147483647. Text after the digits is ignored.
        v = std::min<long long>(v * 10 + (text[i] - '0'), 1LL << 40);
        ++i;
    }
    v *= sign;
    value = int(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
    return true;
}

} // namespace

QelPtr<Surface> Surface::loadFileData(const uint8_t* data, size_t size, bool detail)
{
    if (!data && size)
        return QelPtr<Surface>();
    // Refers to the caller's data without copying, so data must stay alive during the call. The
    // buffer below works on a real copy instead.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QByteArray copy(bytes.constData(), bytes.size());
        QBuffer buffer(&copy);
        Fio f(&buffer, Fio::Read);
        Fio::Header header;
        if (f.isOpen() && header.load(&f) && header.type() == Fio::FileSurface) {
            // A failed record is not final: control falls through to the text form, which returns
            // null unless the data begins with one of its two keywords.
            QelPtr<Surface> s = load(&f, detail);
            if (s)
                return s;
        }
    }
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    QByteArray first, second;
    if (!readLine(p, end, 256, first) || !readLine(p, end, 256, second))
        return QelPtr<Surface>();
    Type t;
    if (first.startsWith("QELTEXTURE"))
        t = Texture;
    else if (first.startsWith("QELCONTOUR"))
        t = Contour;
    else
        return QelPtr<Surface>();
    int number;
    // Both keywords are 10 characters long, so the number is looked for from index 10: "QELTEXTURE
    // 12" gives 12.
    if (!readNumber(first, 10, number))
        return QelPtr<Surface>();
    QelPtr<Surface> s(new Surface(t));
    // Narrowed to the 16 bits that saveRecord writes for the number.
    s->textureNumber = short(number);
    s->itemName = QString::fromUtf8(second).trimmed();
    return s;
}

QelPtr<Surface> Surface::load(const QString& path, bool detail)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QelPtr<Surface>();
    // A surface file holds one small record; anything far larger is not one.
    const qint64 limit = qint64(MaxBoardData) + (qint64(1) << 20);
    // Checked before readAll so that a huge file is not pulled into memory. The limit is 268435456
    // + 1048576 = 269484032 bytes.
    if (file.size() > limit)
        return QelPtr<Surface>();
    const QByteArray bytes = file.readAll();
    return loadFileData(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), detail);
}

// ---- generated reliefs ----

Pattern* Surface::fill(float, int, int, int*, int*)
{
    return nullptr;
}

void Surface::followMirrorOrigin(const Surface&, int*, int*) { }

// Works in two passes: the first copies the map to scratch, filling unreached cells from their
// neighbours and finding the range of the reached ones; the second scales scratch into heights.
// The map itself is not changed. Empty or null input returns true with heights untouched.
bool Surface::fix(double* map, int w, int h, int depth, unsigned short* heights)
{
    if (w <= 0 || h <= 0 || !map || !heights)
        return true;
    const size_t n = size_t(w) * size_t(h);
    std::vector<double> scratch(n);
    double minV = 0, maxV = 0;
    bool any = false;
    for (int i = 0; i < h; ++i) {
        for (int j = 0; j < w; ++j) {
            const size_t k = size_t(i) * w + j;
            const double v = map[k];
            if (v != -1.0) {
                scratch[k] = v;
                minV = any ? std::min(minV, v) : v;
                maxV = any ? std::max(maxV, v) : v;
                any = true;
                continue;
            }
            double sum = 0;
            int count = 0;
            // Neighbours are read from map, not scratch, so a filled cell never feeds the next one
            // and the result does not depend on scan order. Gaps therefore close by one cell from
            // each side and no further.
            auto take = [&](size_t at) {
                if (map[at] != -1.0) {
                    sum += map[at];
                    ++count;
                }
            };
            if (j > 0)
                take(k - 1);
            if (j + 1 < w)
                take(k + 1);
            if (i > 0)
                take(k - w);
            if (i + 1 < h)
                take(k + w);
            // Neighbours of 2 and 4 beside two unreached ones give 3. An average lies between the
            // values it is made of, so minV and maxV need no update. With no reached neighbour the
            // cell stays -1.0 and ends at height 0.
            scratch[k] = count ? sum / count : -1.0;
        }
    }
    for (size_t k = 0; k < n; ++k) {
        const double e = scratch[k];
        double f;
        if (minV != maxV)
            f = (e - minV) * 16383.0 / (maxV - minV);
        else if (depth != 0)
            f = e / depth * 16383.0;
        else
            f = 16383.0; // a flat map without a depth: a flat relief at full height
        // The added 1 keeps the lowest positive cell apart from 0, the height of cells at or below
        // zero. For a map from 2 to 6, the value 2 gives 1, 4 gives 8193 and 6 gives 16384, before
        // the cap at MaxHeight. In a flat map of 5 with depth 20, f is 4095.75 and the height
        // 4097.
        double v = e > 0 ? std::round(f + 1.0) : 0.0;
        // Written as a negation so that NaN is caught as well as a negative value, such as a
        // negative depth gives; neither may reach the unsigned conversion.
        if (!(v >= 0))
            v = 0;
        heights[k] = uint16_t(std::min(v, double(Pattern::MaxHeight)));
    }
    return true;
}
