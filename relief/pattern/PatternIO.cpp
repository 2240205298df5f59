// The two records of a pattern: the Pattern record with the pattern's name,
// followed by the Data record of its shared data. The Data record has a header
// section (what a library browser needs) and a detail section (the samples or
// the glyph outlines), each digested and mostly scrambled.
#include "relief/pattern/Pattern.h"

#include "foundation/runtime/AppHooks.h"
#include "foundation/io/EncryptedData.h"
#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"
#include "foundation/io/SafeFile.h"
#include "relief/pattern/FontCheck.h"
#include "relief/pattern/GlyphGenerator.h"

#include <QBuffer>
#include <QLocale>
#include <cmath>
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>
#include <zlib.h>

namespace {

const char* const newerVersionText =
    "File was written by a newer version of this software.\n"
    "Select 'Check For Updates' from the Help menu to upgrade.";

// Sample maps read from files larger than this are refused before anything
// is allocated (2^28 samples: 512 MiB of heights).
constexpr qint64 maxSamples = qint64(1) << 28;
// zlib never inflates one byte into more than 1032.
constexpr qint64 maxInflateRatio = 1032;

// Ends the digests and scramblers a record started, on every path out.
class Filters
{
public:
    explicit Filters(Fio* f) : m_f(f) {}
    ~Filters()
    {
        while (m_scramblers-- > 0)
            m_f->stopEncrypt();
        while (m_digests-- > 0)
            m_f->getMd5();
    }
    Filters(const Filters&) = delete;
    Filters& operator=(const Filters&) = delete;

    void digestOn()
    {
        m_f->startMd5();
        ++m_digests;
    }
    bool digestRunning() const { return m_digests > 0; }
    // Ends the digest and writes its checksum text.
    bool writeChecksum()
    {
        --m_digests;
        return Checksum::writeText(m_f);
    }
    bool verifyChecksum(const char* failText)
    {
        --m_digests;
        return Checksum::verifyText(m_f, QString::fromLatin1(failText));
    }
    void discardDigest()
    {
        --m_digests;
        m_f->getMd5();
    }
    void scramblerOn(uint32_t seed)
    {
        m_f->startEncrypt(seed);
        ++m_scramblers;
    }
    void scramblerOff()
    {
        --m_scramblers;
        m_f->stopEncrypt();
    }

private:
    Fio* m_f;
    int m_digests = 0;
    int m_scramblers = 0;
};

bool checkSize(Fio* f, int w, int h)
{
    if (!Pattern::storedSizeOk(w, h) || qint64(w) * h > maxSamples) {
        f->setError(QString::fromLatin1(badMagic));
        return false;
    }
    return true;
}

// The depth a record of one byte per sample (versions 1 to 5) stores is
// taken as it is up to the largest depth a pattern can have; above that it
// is that largest depth. Its samples (at most 255) need no rescaling, and
// the pattern then saves as it reads again: a larger depth would be
// rescaled, samples and all, by every later reading of the newer record.
int storedNarrowDepth(int depth)
{
    return std::min(depth, int(Pattern::MaxHeight));
}

bool fail(Fio* f, const char* text)
{
    f->setError(QString::fromLatin1(text));
    return false;
}

// The rise and resolution a record states, refused by name when no writer
// makes them.
bool checkRise(Fio* f, double rise)
{
    const QString fault = Pattern::riseFault(rise);
    if (!fault.isEmpty())
        f->setError(fault);
    return fault.isEmpty();
}

bool checkResolution(Fio* f, int resolution)
{
    const QString fault = resolution == 0 ? QString() : Pattern::resolutionFault(resolution);
    if (!fault.isEmpty())
        f->setError(fault);
    return fault.isEmpty();
}

// Registers d under the next tag and hands the stream a reference to it, so
// that a later back-reference in the same stream finds it alive even when
// every pattern that read it is gone by then.
bool registerData(Fio* f, Pattern::Data* d)
{
    int id;
    if (!f->setTag(Magic::PatternData, d, id))
        return false;
    ++d->refCount;
    f->own(std::shared_ptr<void>(d, [](void* p) {
        auto* data = static_cast<Pattern::Data*>(p);
        if (--data->refCount == 0)
            delete data;
    }));
    return true;
}

// A text relief whose font is missing here or no vector font: said once in
// the stream's notices (the window shows them when the read is done). Only
// where the program's window runs, as the window is who tells the user.
void noteFont(Fio* f, const Pattern::Data* d)
{
    if (!d->isText() || !mainForm())
        return;
    const Notice n = fontNotice(d->font);
    if (!n.title.isEmpty())
        f->addNotice(n);
}

} // namespace

// ---- writing ----

bool Pattern::Data::save(Fio* hf, Fio* df, int version) const
{
    if (version == 0)
        version = MagicVersion::PatternData;
    if (version != MagicVersion::PatternData && version != MagicVersion::PatternDataOlder)
        return fail(hf, "Internal error: Unknown pattern version");
    uint32_t headerSeed = 0, detailSeed = 0;
    if (!DetailKey::seedOf(headerKey, headerSeed))
        return fail(hf, "Corrupted header key");
    if (!DetailKey::seedOf(detailKey, detailSeed))
        return fail(hf, "Corrupted detail key");
    const bool bitmap = !isText();
    if (bitmap && !hasSamples())
        return fail(hf, "Internal error: NULL pattern data on write");

    {
        Filters filters(hf);
        filters.digestOn();
        bool written = false;
        if (!hf->writeMagic(Magic::PatternData, version)
            || !hf->writeTag(Magic::PatternData, this, written))
            return false;
        if (written)
            return true; // a reference to the copy already in this stream

        QImage thumb;
        if (bitmap) {
            thumb = QImage(32, 32, QImage::Format_ARGB32);
            if (!genThumbnail(thumb, 32))
                thumb.fill(qRgba(255, 255, 255, 0));
        }
        bool ok = hf->writeByte(bitmap ? 1 : 0) && hf->writeString(headerKey);
        filters.scramblerOn(headerSeed);
        ok = ok && hf->writeFloat(rise) && hf->writeString(detailKey);
        if (version >= 7)
            ok = ok && hf->writeInt((fullDepth ? 1 : 0) | (conform ? 2 : 0));
        if (bitmap) {
            ok = ok && hf->writeInt(resolution) && hf->writeInt(w) && hf->writeInt(h)
                 && hf->writeInt(depth) && hf->writeImage(thumb);
        } else {
            ok = ok && hf->writeString(text) && hf->writeFont(font) && hf->writeInt(alignment)
                 && hf->writeInt(0) && hf->writeByte(uint8_t(renderMode)) && hf->writeInt(0)
                 && hf->writeInt(arcDegrees);
        }
        filters.scramblerOff();
        if (!ok || !filters.writeChecksum())
            return false;
    }

    Fio* d = df ? df : hf;
    Filters filters(d);
    filters.digestOn();
    if (df && (!d->writeMagic(Magic::PatternData, version) || !d->writeByte(bitmap ? 1 : 0)))
        return false;
    bool ok = true;
    if (bitmap) {
        const size_t n = sampleCount();
        // High byte first; buffers written in full are not zero-filled.
        std::unique_ptr<uint16_t[]> raw(new uint16_t[std::max<size_t>(n, 1)]);
        const uint16_t* s = heights.get();
        if constexpr (std::endian::native == std::endian::little) {
            for (size_t i = 0; i < n; ++i)
                raw[i] = uint16_t((s[i] >> 8) | (s[i] << 8));
        } else {
            std::memcpy(raw.get(), s, n * sizeof(uint16_t));
        }
        uLongf packedSize = compressBound(uLong(2 * n));
        std::unique_ptr<unsigned char[]> packed(new unsigned char[packedSize]);
        const int rc = compress(packed.get(), &packedSize,
                                reinterpret_cast<const unsigned char*>(raw.get()), uLong(2 * n));
        if (rc != Z_OK) {
            d->setError(QStringLiteral("Compression Failure %1").arg(rc));
            return false;
        }
        filters.scramblerOn(detailSeed);
        ok = d->writeInt(int(packedSize)) && d->writeData(packed.get(), qint64(packedSize));
        filters.scramblerOff();
    } else {
        filters.scramblerOn(detailSeed);
        if (version >= 8)
            ok = writeOutlines(d);
        filters.scramblerOff();
    }
    return ok && filters.writeChecksum();
}

bool Pattern::save(Fio* header, Fio* detail, int version) const
{
    if (!header->writeMagic(Magic::Pattern, MagicVersion::Pattern) || !header->writeString(name))
        return false;
    if (!data)
        return false;
    return data->save(header, detail, version);
}

bool Pattern::save(Fio* header, Fio* detail) const
{
    return save(header, detail, MagicVersion::PatternData);
}

bool Pattern::save(const QString& fileName) const
{
    return save(fileName, MagicVersion::PatternData);
}

bool Pattern::save(const QString& fileName, int version) const
{
    // Made whole in memory, then written beside the target and renamed over
    // it: a failed save leaves the previous file intact, and no file other
    // than the target is written (no temporary file of a fixed name, which
    // could be there already or be a link elsewhere).
    QByteArray bytes;
    bool ok;
    {
        QBuffer buffer(&bytes);
        Fio f(&buffer, Fio::Write);
        ok = save(&f, nullptr, version);
        ok = f.close() && ok;
    }
    QString error;
    return ok && writeFileSafely(fileName, bytes, &error);
}

// ---- reading ----

bool Pattern::Data::readSamples(Fio* f, unsigned short version, Samples& out) const
{
    const bool wide = version >= 6;
    const qint64 bytes = qint64(sampleCount()) * (wide ? 2 : 1);
    int n;
    if (!f->readInt(n) || !f->checkCount(n))
        return false;
    if (bytes > qint64(n) * maxInflateRatio + 1024)
        return fail(f, "Decompression Failure");
    // Buffers that are written in full are not zero-filled first.
    std::unique_ptr<unsigned char[]> packed(new unsigned char[size_t(n) + 1]);
    if (!f->readData(packed.get(), n))
        return false;
    if (f->measureOnly()) {
        out.reset();
        return true;
    }
    // Wide samples inflate straight into the scratch map (high byte first)
    // and are turned round in place; narrow ones are widened. The caller
    // commits the scratch map only once the section's check sum holds.
    const size_t count = sampleCount();
    out = takeSamples(count, false);
    const bool direct = wide && count > 0;
    std::unique_ptr<unsigned char[]> narrow(direct ? nullptr : new unsigned char[size_t(bytes) + 1]);
    unsigned char* raw = direct ? reinterpret_cast<unsigned char*>(out.get()) : narrow.get();
    uLongf rawSize = uLongf(bytes);
    if (uncompress(raw, &rawSize, packed.get(), uLong(n)) != Z_OK || qint64(rawSize) != bytes)
        return fail(f, "Decompression Failure");
    uint16_t* s = out.get();
    if (direct) {
        if constexpr (std::endian::native == std::endian::little) {
            // Four samples at a time.
            size_t i = 0;
            for (; i + 4 <= count; i += 4) {
                uint64_t w;
                std::memcpy(&w, s + i, sizeof w);
                w = ((w >> 8) & 0x00ff00ff00ff00ffull) | ((w & 0x00ff00ff00ff00ffull) << 8);
                std::memcpy(s + i, &w, sizeof w);
            }
            for (; i < count; ++i)
                s[i] = uint16_t((s[i] >> 8) | (s[i] << 8));
        }
    } else {
        for (size_t i = 0; i < count; ++i)
            s[i] = raw[i];
    }
    if (wide && depth > MaxHeight) {
        const double k = 16383.0 / depth;
        for (size_t i = 0; i < count; ++i) {
            if (!s[i])
                continue;
            const int v = int(k * s[i] + 0.5);
            s[i] = uint16_t(v ? v : 1);
        }
    }
    return true;
}

void Pattern::Data::commitSamples(Samples samples)
{
    // A data without samples takes the decoded map as it is; one whose map
    // others may be reading keeps its buffer.
    if (!heights)
        heights = std::move(samples);
    else
        std::copy(samples.get(), samples.get() + sampleCount(), heights.get());
    if (recordVersion >= 6 && depth > MaxHeight)
        depth = MaxHeight;
    // The samples changed under the same data: results cached for the
    // header-only map must not be served for it any more.
    uniqueId = takeUniqueId();
}

namespace {

// The outlines of a text data, made by the generator (locked by the caller).
SplineData* glyphsOf(GlyphGenerator* gen, const Pattern::Data& d)
{
    const int weight = d.font.weight() <= QFont::Normal ? 50 : 75;
    return gen->genFontGlyphs(d.text, d.spacing, d.font.family(), d.font.pointSize(), weight,
                              d.font.italic() ? QStringLiteral("Italic") : QString(), d.font.underline(),
                              d.font.strikeOut(), d.alignment, d.arcDegrees);
}

// Makes the outlines of a text data once the glyph generator is free. The
// job keeps the data alive; a data that nobody else holds any more is let
// go without a job.
class DeferredGlyphs : public GlyphGenerator::DeferredJob
{
public:
    explicit DeferredGlyphs(Pattern::Data* data) : m_data(data) { ++m_data->refCount; }
    ~DeferredGlyphs() override
    {
        if (--m_data->refCount == 0)
            delete m_data;
    }
    void run(GlyphGenerator* gen) override
    {
        if (m_data->refCount <= 1 || !m_data->glyphsPending)
            return;
        m_data->applyGlyphs(glyphsOf(gen, *m_data));
    }

private:
    Pattern::Data* m_data;
};

} // namespace

bool Pattern::Data::makeGlyphs(Fio* f)
{
    spacing.clear();
    for (int i = 0; i < text.size(); ++i)
        spacing.append(QPoint(charSpacing, 0));
    // Never wait for the generator: whoever holds it may be waiting for
    // this very read (the text tool's dialog runs a nested event loop).
    GlyphGenerator::LockResult state;
    GlyphGenerator* gen = GlyphGenerator::tryLockInstance(&state);
    if (state == GlyphGenerator::NoGenerator)
        return fail(f, "Failed to get instance of Runeloomerator");
    if (state == GlyphGenerator::Busy) {
        glyphsPending = true;
        GlyphGenerator::defer(std::make_unique<DeferredGlyphs>(this));
        qWarning("%s", qPrintable(GlyphGenerator::deferredMessage(text)));
        return true;
    }
    SplineData* made = glyphsOf(gen, *this);
    GlyphGenerator::unlockInstance();
    setOutlines(made);
    return true;
}

Pattern::Data* Pattern::Data::load(Data* existing, Fio* f, bool header, bool detail)
{
    Filters filters(f);
    filters.digestOn();
    const unsigned short version = f->readVerifyMagic(Magic::PatternData, MagicVersion::PatternData);
    if (!version)
        return nullptr;
    if (header) {
        void* known = nullptr;
        if (!f->readTag(Magic::PatternData, known))
            return nullptr;
        if (known) {
            // Written once before in this stream: share it. The digest that
            // covered only the reference ends here, as it did when written.
            Data* d = static_cast<Data*>(known);
            ++d->refCount;
            return d;
        }
    }
    if (version <= 3) {
        filters.discardDigest();
        return loadOldVers(f, version, header, detail);
    }

    uint8_t type;
    if (!f->readByte(type))
        return nullptr;
    Data* d = header ? nullptr : existing;
    std::unique_ptr<Data> made;
    if (header) {
        QString hk, dk;
        uint32_t seed = 0;
        if (!f->readString(hk))
            return nullptr;
        if (!DetailKey::seedOf(hk, seed)) {
            fail(f, "Corrupted header key");
            return nullptr;
        }
        filters.scramblerOn(seed);
        double rise = 0;
        int flags = 0;
        if (!f->readFloat(rise) || !checkRise(f, rise) || !f->readString(dk) ||
            (version >= 7 && !f->readInt(flags)))
            return nullptr;
        int res = 0;
        if (type == 1) {
            int w, h, depth;
            if (!f->readInt(res) || !checkResolution(f, res) || !f->readInt(w) || !f->readInt(h) ||
                !checkSize(f, w, h))
                return nullptr;
            made.reset(new Data(w, h, nullptr, false));
            // As stored (absent before version 7), so that it is saved again
            // as it was read.
            made->conform = flags & 2;
            QImage thumb;
            if (!f->readInt(depth) || !f->readImage(thumb))
                return nullptr;
            made->depth = version >= 6 ? depth : storedNarrowDepth(depth);
            made->thumbnail.reset(new QImage(thumb));
        } else if (type == 0) {
            QString text;
            QFont font;
            int alignment, charSpacing, reserved, arc;
            uint8_t mode;
            if (!f->readString(text) || !f->readFont(font) || !f->readInt(alignment)
                || !f->readInt(charSpacing) || !f->readByte(mode) || !f->readInt(reserved)
                || !f->readInt(arc))
                return nullptr;
            if (mode > 2) {
                fail(f, "Internal error: Unknown RenderMode");
                return nullptr;
            }
            made.reset(new Data(text.isNull() ? QLatin1String("") : text, font, alignment, false,
                                arc, RenderMode(mode), version >= 7 && (flags & 2), nullptr,
                                false));
            made->charSpacing = charSpacing;
        } else {
            fail(f, newerVersionText);
            return nullptr;
        }
        made->recordVersion = version;
        made->recordKind = type;
        made->rise = float(rise);
        made->resolution = (res == 0 || type == 0) ? 128 : res;
        made->fullDepth = flags & 1;
        made->headerKey = hk;
        made->detailKey = dk;
        if (!registerData(f, made.get()))
            return nullptr;
        // From here the stream holds a reference too: drop only ours.
        d = made.release();
        filters.scramblerOff();
        if (!filters.verifyChecksum("Header checksum failed on Pattern::Data load")) {
            --d->refCount;
            return nullptr;
        }
    }
    // Ours, when this call made d: released on every failure below.
    auto dropMade = [&] {
        if (header)
            --d->refCount;
        return nullptr;
    };

    if (detail) {
        if (!d) {
            fail(f, "Internal error: NULL pattern data on read");
            return nullptr;
        }
        if (version != d->recordVersion || type != d->recordKind) {
            fail(f, "Internal error: Detail doesn't match Header");
            return dropMade();
        }
        uint32_t seed = 0;
        if (d->isText() && version < 8) {
            if (!d->makeGlyphs(f))
                return dropMade();
        } else if (!DetailKey::seedOf(d->detailKey, seed)) {
            fail(f, "Internal error: Corrupted detail key");
            return dropMade();
        }
        // The detail section has its own digest; the empty detail of an
        // older text record is checked too, so the stream stays aligned.
        if (!filters.digestRunning())
            filters.digestOn();
        filters.scramblerOn(seed);
        // Samples are decoded aside and reach the (possibly shared) data only
        // once the checksum has vouched for them.
        Samples samples;
        bool ok = true;
        if (!d->isText())
            ok = d->readSamples(f, version, samples);
        else if (version >= 8)
            ok = d->readOutlines(f);
        filters.scramblerOff();
        if (!ok || !filters.verifyChecksum("Detail checksum failed on Pattern::Data load"))
            return dropMade();
        if (!d->isText() && samples)
            d->commitSamples(std::move(samples));
    }
    noteFont(f, d);
    return d;
}

Pattern::Data* Pattern::Data::loadOldVers(Fio* f, unsigned short version, bool header, bool detail)
{
    if (!header) {
        fail(f, "Internal error: Detail doesn't match Header");
        return nullptr;
    }
    uint8_t kind;
    double rise;
    if (!f->readByte(kind) || !f->readFloat(rise) || !checkRise(f, rise))
        return nullptr;
    if (kind > 6) {
        fail(f, newerVersionText);
        return nullptr;
    }
    std::unique_ptr<Data> d;
    const bool bitmap = kind == 0 || kind == 2 || kind == 3 || kind == 4;
    if (bitmap) {
        int extra, w, h, depth;
        if ((kind == 2 || kind == 4) && !f->readInt(extra))
            return nullptr;
        if (!f->readInt(w) || !f->readInt(h) || !f->readInt(depth) || !checkSize(f, w, h))
            return nullptr;
        d.reset(new Data(w, h, nullptr, false));
        d->depth = storedNarrowDepth(depth);
        if (version >= 2) {
            QImage thumb;
            if (!f->readImage(thumb))
                return nullptr;
            d->thumbnail.reset(new QImage(thumb));
        }
        std::vector<unsigned char> bytes;
        const qint64 count = qint64(d->sampleCount());
        if (kind == 3 || kind == 4) {
            int n;
            if (!f->readInt(n) || !f->checkCount(n))
                return nullptr;
            if (count > qint64(n) * maxInflateRatio + 1024) {
                fail(f, "Decompression Failure");
                return nullptr;
            }
            std::vector<unsigned char> packed(size_t(n) + 1);
            if (!f->readData(packed.data(), n))
                return nullptr;
            uLongf size = uLongf(count);
            if (f->measureOnly()) {
                detail = false; // read past, not decoded
            } else {
                bytes.resize(size_t(count) + 1);
                if (uncompress(bytes.data(), &size, packed.data(), uLong(n)) != Z_OK || qint64(size) != count) {
                    fail(f, "Decompression Failure");
                    return nullptr;
                }
            }
        } else {
            if (!f->checkCount(count))
                return nullptr;
            bytes.resize(size_t(count) + 1);
            if (!f->readData(bytes.data(), count))
                return nullptr;
        }
        if (detail) {
            d->allocate(false);
            for (qint64 i = 0; i < count; ++i)
                d->heights[i] = bytes[size_t(i)];
        }
    } else {
        QString text;
        QFont font;
        int alignment, charSpacing = 0, extra, arc = 0;
        uint8_t mode = 0;
        if (!f->readString(text) || !f->readFont(font) || !f->readInt(alignment))
            return nullptr;
        if ((kind == 5 || kind == 6) && (!f->readInt(charSpacing) || !f->readByte(mode)))
            return nullptr;
        if (kind == 6 && (!f->readInt(extra) || !f->readInt(arc)))
            return nullptr;
        if (mode > 2) {
            fail(f, "Internal error: Unknown RenderMode");
            return nullptr;
        }
        d.reset(new Data(text.isNull() ? QLatin1String("") : text, font, alignment, false, arc,
                         RenderMode(mode), false, nullptr, false));
        d->charSpacing = charSpacing;
        if (detail) {
            if (!d->makeGlyphs(f))
                return nullptr;
            if (d->splines)
                d->initVdata(d->splines, d->renderMode, detail);
        }
    }
    d->recordVersion = version;
    d->recordKind = kind;
    d->resolution = 128;
    d->rise = float(rise);
    if (!registerData(f, d.get()))
        return nullptr;
    d->conform = false;
    noteFont(f, d.get());
    return d.release();
}

Pattern Pattern::load(Pattern* into, Fio* f, bool header, bool detail)
{
    Pattern local;
    Pattern* p = into;
    std::shared_ptr<Pattern> registered;
    unsigned short version = 0;
    if (header) {
        version = f->readVerifyMagic(Magic::Pattern, MagicVersion::Pattern);
        if (!version)
            return Pattern();
        if (version == 1) {
            void* known = nullptr;
            if (!f->readTag(Magic::Pattern, known))
                return Pattern();
            if (known) {
                const Pattern& same = *static_cast<Pattern*>(known);
                if (into)
                    *into = same;
                return same;
            }
        }
        if (!p)
            p = &local;
        else
            p->release();
        if (version == 1) {
            // Later references to this tag in the stream copy from it; the
            // stream keeps it alive until it is closed.
            registered = std::make_shared<Pattern>();
            f->own(registered);
            int id, ignored;
            if (!f->setTag(Magic::Pattern, registered.get(), id) || !f->readInt(ignored))
                return Pattern();
        }
        if (!f->readString(p->name))
            return Pattern();
    } else if (!p) {
        fail(f, "Internal error: NULL pattern data on read");
        return Pattern();
    }

    Data* d = Data::load(p->data, f, header, detail);
    if (!d)
        return Pattern();
    p->adopt(d);
    if (d->splines)
        d->initVdata(d->splines, d->renderMode, detail);
    if (registered)
        *registered = *p;
    return *p;
}

Pattern Pattern::load(Fio* f)
{
    return load(nullptr, f, true, true);
}

namespace {

// Whether the file begins with a pattern record, whatever follows it.
bool startsWithPattern(const QString& fileName)
{
    Fio f;
    unsigned short magic = 0, version = 0;
    return f.open(fileName, Fio::Read) && f.readMagic(magic, version) && magic == Magic::Pattern;
}

} // namespace

bool Pattern::load(const QString& fileName, bool detail, const Answers& answers, Notices* notices, QString* why)
{
    Fio f;
    f.setAnswers(answers);
    const bool read = f.open(fileName, Fio::Read) && load(this, &f, true, detail).data != nullptr;
    if (notices)
        *notices += f.notices();
    if (!read) {
        if (why)
            *why = f.errorText();
        return false;
    }
    setItemName(name);
    return true;
}

QString Pattern::riseFault(double rise)
{
    if (std::isfinite(rise) && rise >= 0 && rise <= MaxRise)
        return QString();
    return QStringLiteral("The pattern's rise, %1, is not a height in inches (0 to %2).")
        .arg(QString::number(rise), QString::number(MaxRise));
}

QString Pattern::resolutionFault(qint64 resolution)
{
    if (resolution >= 1 && resolution <= MaxResolution)
        return QString();
    return QStringLiteral("The pattern's resolution, %1, is not a number of samples per inch (1 to %2).")
        .arg(QString::number(resolution), QLocale(QLocale::English).toString(MaxResolution));
}

QString Pattern::tooLargeText(qint64 w, qint64 h, qint64 maxSamples)
{
    const QLocale english(QLocale::English);
    return QStringLiteral("The pattern has %1 samples (%2 x %3); the pattern editor takes at most %4.")
        .arg(english.toString(w * h), QString::number(w), QString::number(h), english.toString(maxSamples));
}

bool Pattern::loadForEditing(const QString& fileName, qint64 maxSamples, QString* why)
{
    QString reason;
    bool read = false;
    {
        // The header alone, its samples (in the oldest records next to it)
        // read past and not decoded.
        Fio f;
        if (!f.open(fileName, Fio::Read))
            return false;
        f.setMeasureOnly(true);
        Pattern head;
        const Data* d = load(&head, &f, true, false).data;
        if (d && !d->isText() && qint64(d->w) * d->h > maxSamples)
            reason = tooLargeText(d->w, d->h, maxSamples);
        else if (d)
            read = load(fileName, true, Answers(), nullptr, &reason);
        else
            reason = f.errorText();
    }
    if (read)
        return true;
    // The reader's reason, for a file that is a pattern file: one of
    // another kind (a picture, a collection) is no pattern file's fault.
    if (why)
        *why = startsWithPattern(fileName) ? reason : QString();
    return false;
}

bool Pattern::loadHeader(Fio* f)
{
    if (!load(this, f, true, false).data)
        return false;
    // The library row names the item: a rename made in the library outlives
    // the name stored in the record.
    name = itemName;
    return true;
}

bool Pattern::loadDetail(Fio* f)
{
    // A failed read leaves the header's data in place; it is still a failure.
    return load(this, f, false, true).data != nullptr;
}

bool Pattern::unloadDetail()
{
    if (!data)
        return false;
    // A new data without samples or outlines (sharers keep theirs). It keeps
    // what the header gave: a detail is accepted only for the header it
    // belongs to (version, kind, detail key), so the item can load its
    // detail again later.
    const Data* old = data;
    Data* d = old->isText() ? new Data(old->text, old->font, old->alignment, old->inverted,
                                       old->arcDegrees, old->renderMode, old->conform, nullptr,
                                       false)
                            : new Data(0, 0, old, false);
    d->w = old->width();
    d->h = old->height();
    d->copyFields(*old);
    d->charSpacing = old->charSpacing;
    if (old->thumbnail)
        d->thumbnail.reset(new QImage(*old->thumbnail));
    d->headerKey = old->headerKey;
    d->detailKey = old->detailKey;
    adopt(d);
    return true;
}
