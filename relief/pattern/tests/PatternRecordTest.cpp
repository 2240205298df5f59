#include "foundation/io/EncryptedData.h"
#include "foundation/io/SystemConstants.h"
#include "relief/pattern/Pattern.h"
#include "tests/common/StreamTestUtil.h"
#include "tests/common/TestUtil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>
#include <zlib.h>

using testutil::Reader;
using testutil::written;
using testutil::hex;
using testutil::toHex;

namespace {

Pattern makeBitmap(int w, int h, int seed = 1)
{
    std::vector<uint16_t> map(size_t(w) * h);
    for (size_t i = 0; i < map.size(); ++i)
        map[i] = uint16_t((i * 37 + seed * 11) % 700 == 0 ? 0 : (i * 131 + seed) % 16384 + 1);
    Pattern p(QStringLiteral("relief"), w, h, map.data());
    p.setRise(0.5f);
    return p;
}

std::vector<uint16_t> samples(const Pattern& p)
{
    return std::vector<uint16_t>(p.data->heights.get(), p.data->heights.get() + p.data->sampleCount());
}

QByteArray saved(const Pattern& p, int version = 8)
{
    return written([&](Fio& f) { ASSERT_TRUE(p.save(&f, nullptr, version)); });
}

QByteArray zipped(const QByteArray& raw)
{
    uLongf n = compressBound(uLong(raw.size()));
    QByteArray out(int(n), '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &n,
             reinterpret_cast<const Bytef*>(raw.constData()), uLong(raw.size()));
    out.resize(int(n));
    return out;
}

} // namespace

TEST(PatternRecord, FileRoundTripIsByteIdentical)
{
    QTemporaryDir dir;
    // The second name is 250 bytes long: names near the file system's
    // limit save as well.
    const QString a = dir.filePath("a.ptn"), b = dir.filePath(QString(246, 'b') + ".ptn");
    Pattern p = makeBitmap(37, 23);
    p.data->fullDepth = true;
    ASSERT_TRUE(p.save(a));
    Pattern q;
    ASSERT_TRUE(q.load(a, true));
    EXPECT_EQ(q.name, QStringLiteral("relief"));
    EXPECT_EQ(q.itemName, QStringLiteral("relief"));
    EXPECT_EQ(samples(q), samples(p));
    EXPECT_EQ(q.data->depth, p.data->depth);
    EXPECT_FLOAT_EQ(q.data->rise, 0.5f);
    EXPECT_TRUE(q.data->fullDepth);
    EXPECT_TRUE(q.data->conform); // set on a new bitmap, and kept as stored
    EXPECT_EQ(q.data->recordVersion, 8);
    EXPECT_EQ(q.data->recordKind, 1);
    ASSERT_TRUE(q.save(b));
    QFile fa(a), fb(b);
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
    const QByteArray first = fa.readAll();
    EXPECT_EQ(first, saved(p)); // a file holds the record and nothing else
    EXPECT_EQ(first, fb.readAll());
}

// The layout, field by field, read back with the stream's own primitives.
TEST(PatternRecord, LayoutOfHeaderAndDetailSections)
{
    const uint16_t map[6] = {0, 1, 0x0102, 16384, 7, 0};
    Pattern p(QStringLiteral("ab"), 3, 2, map);
    p.setRise(0.25f);
    const QByteArray bytes = saved(p);
    EXPECT_EQ(toHex(bytes.left(24)),
              toHex(hex("47 FE 00 02 00 02 61 62  77 4F 00 08 00 00 00 00  01 00 0A") + "849WH")); 

    Reader r(bytes);
    Fio& f = r.f;
    unsigned short magic, version;
    QString name, key;
    ASSERT_TRUE(f.readMagic(magic, version) && f.readString(name));
    f.startMd5();
    int tag;
    unsigned char type;
    ASSERT_TRUE(f.readMagic(magic, version) && f.readInt(tag) && f.readByte(type) && f.readString(key));
    EXPECT_EQ(key, QString::fromLatin1(SystemConstants::defaultPatternHeaderKey));
    f.startEncrypt(SystemConstants::defaultPatternHeaderSeed);
    double rise;
    QString detailKey;
    int flags, res, w, h, depth;
    QImage thumb;
    ASSERT_TRUE(f.readFloat(rise) && f.readString(detailKey) && f.readInt(flags) && f.readInt(res)
                && f.readInt(w) && f.readInt(h) && f.readInt(depth) && f.readImage(thumb));
    f.stopEncrypt();
    EXPECT_EQ(rise, 0.25);
    EXPECT_EQ(detailKey, QString::fromLatin1(SystemConstants::defaultPatternDetailKey));
    EXPECT_EQ(flags, 2); // conform set on a new bitmap
    EXPECT_EQ(res, 128);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(depth, 16384);
    EXPECT_EQ(thumb.size(), QSize(32, 32));
    const QString headerSum = Checksum::textOf(f.getMd5());
    QString stored;
    ASSERT_TRUE(f.readString(stored));
    EXPECT_EQ(stored, headerSum);
    EXPECT_GT(stored.size(), 20); // the real digest, not a zero digit

    f.startMd5();
    f.startEncrypt(SystemConstants::defaultPatternDetailSeed);
    int n;
    ASSERT_TRUE(f.readInt(n));
    QByteArray packed(n, '\0');
    ASSERT_TRUE(f.readData(packed.data(), n));
    f.stopEncrypt();
    QByteArray raw(12, '\0');
    uLongf rawSize = 12;
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize,
                         reinterpret_cast<const Bytef*>(packed.constData()), uLong(n)),
              Z_OK);
    EXPECT_EQ(toHex(raw), toHex(hex("0000 0001 0102 4000 0007 0000")));
    const QString detailSum = Checksum::textOf(f.getMd5());
    ASSERT_TRUE(f.readString(stored));
    EXPECT_EQ(stored, detailSum);
    EXPECT_TRUE(f.assertEOF());
}

TEST(PatternRecord, TwoStreamsCarryHeaderAndDetail)
{
    Pattern p = makeBitmap(20, 10);
    QByteArray header, detail;
    {
        QBuffer hb(&header), db(&detail);
        Fio hf(&hb, Fio::Write), df(&db, Fio::Write);
        ASSERT_TRUE(p.save(&hf, &df, 7));
    }
    // The detail stream opens with its own record head and type byte.
    EXPECT_EQ(toHex(detail.left(5)), toHex(hex("77 4F 00 07 01")));

    // A library item is named by its row: the header takes that name over
    // the one stored in the record.
    Pattern item;
    item.itemName = QStringLiteral("from the library");
    {
        Reader h(header);
        ASSERT_TRUE(item.loadHeader(&h.f));
        EXPECT_TRUE(h.f.assertEOF());
    }
    EXPECT_EQ(item.name, QStringLiteral("from the library"));
    EXPECT_EQ(item.itemName, QStringLiteral("from the library"));
    EXPECT_FALSE(item.data->hasSamples());
    EXPECT_EQ(item.data->w, 20);
    ASSERT_NE(item.itemThumb().size(), QSize());
    {
        Reader d(detail);
        ASSERT_TRUE(item.loadDetail(&d.f));
        EXPECT_TRUE(d.f.assertEOF());
    }
    EXPECT_EQ(samples(item), samples(p));

    // Unloading keeps the size and what the header gave, so the detail
    // loads again; a sharer keeps its samples.
    Pattern sharer(item);
    const int idBefore = item.data->uniqueId;
    EXPECT_TRUE(item.unloadDetail());
    EXPECT_FALSE(item.data->hasSamples());
    EXPECT_NE(item.data->uniqueId, idBefore);
    EXPECT_EQ(item.data->h, 10);
    EXPECT_FLOAT_EQ(item.data->rise, 0.5f);
    EXPECT_EQ(item.data->recordVersion, 7);
    EXPECT_EQ(samples(sharer), samples(p));
    {
        Reader d(detail);
        ASSERT_TRUE(item.loadDetail(&d.f)) << d.f.errorText().toStdString();
    }
    EXPECT_EQ(samples(item), samples(p));
    // A detail of another version is refused.
    QByteArray detail8;
    {
        QByteArray h8;
        QBuffer hb(&h8), db(&detail8);
        Fio hf(&hb, Fio::Write), df(&db, Fio::Write);
        ASSERT_TRUE(p.save(&hf, &df, 8));
    }
    Pattern other;
    {
        Reader h(header);
        ASSERT_TRUE(other.loadHeader(&h.f));
    }
    Reader d(detail8);
    EXPECT_FALSE(other.loadDetail(&d.f));
    EXPECT_EQ(d.f.errorText(), QStringLiteral("Internal error: Detail doesn't match Header"));
}

TEST(PatternRecord, ChangedBytesAreCaught)
{
    const Pattern p = makeBitmap(40, 30);
    const QByteArray good = saved(p);
    // The low byte of the stored depth lies in the scrambled header: after
    // the Pattern record (12 bytes), head, tag, type and key (21), rise "0.5"
    // (5), detail key (12), flags, resolution, width and height (16).
    const int headerByte = 12 + 21 + 5 + 12 + 16 + 3;
    struct Case { const char* what; int offset; QStringList errors; };
    // The detail checksum string ends the file; the byte before its length
    // is the last compressed byte.
    const int checksumLength = [&] {
        for (int len = 1; len < 38; ++len) {
            const int at = good.size() - len - 2;
            if ((uchar(good[at]) << 8 | uchar(good[at + 1])) == len)
                return len;
        }
        return -1;
    }();
    ASSERT_GT(checksumLength, 0);
    const int lastSample = good.size() - checksumLength - 3;
    const Case cases[] = {
        {"header", headerByte, {"Header checksum failed on Pattern::Data load"}},
        {"samples", lastSample,
         {"Decompression Failure", "Detail checksum failed on Pattern::Data load"}},
        {"sample start", lastSample - 50,
         {"Decompression Failure", "Detail checksum failed on Pattern::Data load"}},
    };
    for (const Case& c : cases) {
        QByteArray bad = good;
        bad[c.offset] = char(bad[c.offset] ^ 0x10);
        Reader r(bad);
        Pattern q = Pattern::load(&r.f);
        EXPECT_EQ(q.data, nullptr) << c.what;
        EXPECT_TRUE(c.errors.contains(r.f.errorText())) << c.what << ": "
                                                        << r.f.errorText().toStdString();
    }
}

TEST(PatternRecord, SharedDataIsWrittenOnceAndSharedAgain)
{
    Pattern a = makeBitmap(5, 4);
    Pattern b(a);
    b.name = QStringLiteral("second");
    const QByteArray bytes = written([&](Fio& f) {
        ASSERT_TRUE(a.save(&f, nullptr));
        ASSERT_TRUE(b.save(&f, nullptr));
    });
    const QByteArray tail = hex("47 FE 00 02 00 06") + "second" + hex("77 4F 00 08 00 00 00 00");
    EXPECT_TRUE(bytes.endsWith(tail)) << toHex(bytes.right(30));

    Reader r(bytes);
    Pattern x = Pattern::load(&r.f);
    Pattern y = Pattern::load(&r.f);
    ASSERT_NE(x.data, nullptr);
    EXPECT_EQ(x.data, y.data);
    EXPECT_EQ(y.name, QStringLiteral("second"));
    EXPECT_TRUE(r.f.assertEOF());
    EXPECT_FALSE(r.f.filtersActive());

    // Two loads of one file give distinct data that compare unequal.
    Reader r2(bytes);
    Pattern z = Pattern::load(&r2.f);
    EXPECT_TRUE(x == Pattern(x));
    EXPECT_FALSE(x == z);
}

namespace {

// Writes a protected Data record of versions 4 to 8 by hand: header fields
// through writeHeader, samples as given (one or two bytes each).
QByteArray handRecord(int version, int w, int h, int depth, const QByteArray& sampleBytes,
                      bool flags)
{
    return written([&](Fio& f) {
        f.writeMagic(0x47FE, 2);
        f.writeString(QStringLiteral("old"));
        f.startMd5();
        f.writeMagic(0x774F, version);
        f.writeInt(0);
        f.writeByte(1);
        f.writeString(QString::fromLatin1(SystemConstants::defaultPatternHeaderKey));
        f.startEncrypt(SystemConstants::defaultPatternHeaderSeed);
        f.writeFloat(0.75);
        f.writeString(QString::fromLatin1(SystemConstants::defaultPatternDetailKey));
        if (flags)
            f.writeInt(1);
        f.writeInt(0); // resolution 0 reads as 128
        f.writeInt(w);
        f.writeInt(h);
        f.writeInt(depth);
        QImage thumb(32, 32, QImage::Format_ARGB32);
        thumb.fill(0);
        f.writeImage(thumb);
        f.stopEncrypt();
        Checksum::writeText(&f);
        f.startMd5();
        f.startEncrypt(SystemConstants::defaultPatternDetailSeed);
        const QByteArray packed = zipped(sampleBytes);
        f.writeInt(packed.size());
        f.writeData(packed.constData(), packed.size());
        f.stopEncrypt();
        Checksum::writeText(&f);
    });
}

} // namespace

TEST(PatternRecord, OlderProtectedVersionsLoad)
{
    struct Case { int version; int depth; QByteArray bytes; std::vector<uint16_t> expect; bool fullDepth; };
    const Case cases[] = {
        {4, 200, hex("00 05 C8 01"), {0, 5, 200, 1}, false},
        {5, 200, hex("00 05 C8 01"), {0, 5, 200, 1}, false},
        {6, 300, hex("0000 0005 012C 0001"), {0, 5, 300, 1}, false},
        {7, 300, hex("0000 0005 012C 0001"), {0, 5, 300, 1}, true},
        // A stored depth above 16384 is rescaled; no sample drops to 0.
        {8, 20000, hex("0000 0001 4E20 2710"), {0, 1, 16383, 8192}, true},
    };
    for (const Case& c : cases) {
        Reader r(handRecord(c.version, 2, 2, c.depth, c.bytes, c.version >= 7));
        Pattern p = Pattern::load(&r.f);
        ASSERT_NE(p.data, nullptr) << c.version << r.f.errorText().toStdString();
        EXPECT_EQ(samples(p), c.expect) << c.version;
        EXPECT_EQ(p.data->depth, std::min(c.depth, 16384)) << c.version;
        EXPECT_EQ(p.data->resolution, 128);
        EXPECT_FLOAT_EQ(p.data->rise, 0.75f);
        EXPECT_EQ(p.data->fullDepth, c.fullDepth) << c.version;
        EXPECT_EQ(p.data->recordVersion, c.version);
        EXPECT_TRUE(r.f.assertEOF()) << c.version;
    }
}

namespace {

// A plain old record (versions 1 to 3: no keys or checksums) of a 3 x 1
// bitmap whose samples are the bytes 09 00 04.
QByteArray plainOldRecord(int patternVersion, int version, int kind, int depth = 9)
{
    return written([&](Fio& f) {
        f.writeMagic(0x47FE, patternVersion);
        if (patternVersion == 1) {
            f.writeInt(0); // the pattern's tag
            f.writeInt(99); // ignored
        }
        f.writeString(QStringLiteral("legacy"));
        f.writeMagic(0x774F, version);
        f.writeInt(patternVersion == 1 ? 1 : 0);
        f.writeByte(kind);
        f.writeFloat(0.5);
        if (kind == 2 || kind == 4)
            f.writeInt(12345);
        f.writeInt(3);
        f.writeInt(1);
        f.writeInt(depth);
        if (version >= 2) {
            QImage thumb(32, 32, QImage::Format_ARGB32);
            thumb.fill(0);
            f.writeImage(thumb);
        }
        const QByteArray raw = hex("09 00 04");
        if (kind >= 3) {
            const QByteArray packed = zipped(raw);
            f.writeInt(packed.size());
            f.writeData(packed.constData(), packed.size());
        } else {
            f.writeData(raw.constData(), raw.size());
        }
    });
}

} // namespace

TEST(PatternRecord, PlainOldVersionsLoad)
{
    // Versions 1 to 3 have no keys or checksums; kinds 0 and 2 store one
    // byte per sample, kinds 3 and 4 compress them; kinds 2 and 4 carry an
    // extra int after the rise.
    struct Case { int patternVersion; int version; int kind; };
    const Case cases[] = {{1, 1, 0}, {2, 2, 2}, {2, 3, 3}, {2, 3, 4}};
    for (const Case& c : cases) {
        Reader r(plainOldRecord(c.patternVersion, c.version, c.kind));
        Pattern p = Pattern::load(&r.f);
        ASSERT_NE(p.data, nullptr) << c.kind << r.f.errorText().toStdString();
        EXPECT_EQ(p.name, QStringLiteral("legacy"));
        EXPECT_EQ(samples(p), (std::vector<uint16_t>{9, 0, 4})) << c.kind;
        EXPECT_EQ(p.data->depth, 9);
        EXPECT_EQ(p.data->recordKind, c.kind);
        EXPECT_FALSE(p.data->conform);
        EXPECT_TRUE(r.f.assertEOF()) << c.kind;
    }
}

// Records of one byte per sample may carry a depth far above any sample;
// it is kept only up to the largest depth, so that such a file saves as it
// reads, again and again (a larger depth was rescaled, samples and all, by
// every reading of the newer record written for it).
TEST(PatternRecord, ANarrowRecordWithAHugeDepthSavesAsItReads)
{
    const struct
    {
        const char* what;
        QByteArray bytes;
        std::vector<uint16_t> expect;
    } cases[] = {
        {"plain version 1", plainOldRecord(1, 1, 0, 40000), {9, 0, 4}},
        {"plain version 3, packed", plainOldRecord(2, 3, 3, 2000000000), {9, 0, 4}},
        {"protected version 4", handRecord(4, 2, 2, 40000, hex("00 05 C8 01"), false), {0, 5, 200, 1}},
        {"protected version 5", handRecord(5, 2, 2, 16385, hex("00 05 C8 01"), false), {0, 5, 200, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reader r(c.bytes);
        Pattern p = Pattern::load(&r.f);
        ASSERT_NE(p.data, nullptr) << r.f.errorText().toStdString();
        EXPECT_EQ(p.data->depth, 16384);
        EXPECT_EQ(samples(p), c.expect);
        const QByteArray first = saved(p);
        Reader again(first);
        Pattern q = Pattern::load(&again.f);
        ASSERT_NE(q.data, nullptr) << again.f.errorText().toStdString();
        EXPECT_EQ(samples(q), c.expect) << "the samples were rescaled";
        EXPECT_EQ(q.data->depth, 16384);
        EXPECT_EQ(saved(q), first);
    }
}

TEST(PatternRecord, BadSizesFailWithStreamError)
{
    struct Case { const char* what; int w; int h; int n; const char* error; };
    const Case cases[] = {
        {"negative width", -3, 2, 10, "Corrupted or not a recognized format."},
        {"overflowing size", 1 << 20, 1 << 20, 10, "Corrupted or not a recognized format."},
        {"count past the end", 100, 100, 1 << 30, "Corrupted or not a recognized format."},
        {"map far larger than its data", 15000, 15000, 4, "Decompression Failure"},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = written([&](Fio& f) {
            f.writeMagic(0x774F, 3);
            f.writeInt(0);
            f.writeByte(3);
            f.writeFloat(0.5);
            f.writeInt(c.w);
            f.writeInt(c.h);
            f.writeInt(9);
            QImage thumb(2, 2, QImage::Format_ARGB32);
            thumb.fill(0);
            f.writeImage(thumb);
            f.writeInt(c.n);
            f.writeData("abcd", 4);
        });
        Reader r(bytes);
        EXPECT_EQ(Pattern::Data::load(nullptr, &r.f, true, true), nullptr) << c.what;
        EXPECT_EQ(r.f.errorText(), QString::fromLatin1(c.error)) << c.what;
    }
}

TEST(PatternRecord, SaveRefusesBadKeysAndMissingData)
{
    Pattern p = makeBitmap(3, 3);
    p.detach();
    p.data->detailKey = QStringLiteral("XYZ");
    QByteArray bytes;
    QBuffer buf(&bytes);
    Fio f(&buf, Fio::Write);
    EXPECT_FALSE(p.save(&f, nullptr));
    EXPECT_EQ(f.errorText(), QStringLiteral("Corrupted detail key"));

    Pattern empty(QStringLiteral("none"));
    const QByteArray head = written([&](Fio& g) { EXPECT_FALSE(empty.save(&g, nullptr)); });
    EXPECT_EQ(toHex(head), toHex(hex("47 FE 00 02 00 04") + "none"));
}

// A pattern file read for the editor: a map larger than the editor takes
// is refused from its header with its size and the limit named, before
// its samples are decoded (the shipped regression is a 16384 x 16384 map
// of the oldest, unchecked kind); a map of exactly the limit reads.
TEST(PatternRecord, AMapBeyondTheEditorsLimitIsRefusedFromItsHeader)
{
    QTemporaryDir dir;
    const struct
    {
        int w, h;
        bool reads;
    } cases[] = {{3000, 2000, true}, {2449, 2450, false}};
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("map.ptn"));
        Pattern(QStringLiteral("map"), c.w, c.h, nullptr).save(path);
        Pattern p;
        QString why;
        EXPECT_EQ(p.loadForEditing(path, Pattern::MaxEditorSamples, &why), c.reads) << c.w;
        if (c.reads) {
            EXPECT_TRUE(why.isEmpty());
            EXPECT_EQ(p.data->w, c.w);
        } else {
            EXPECT_EQ(why, "The pattern has 6,000,050 samples (2449 x 2450); the pattern editor takes at most "
                           "6,000,000.");
        }
    }
    Pattern huge;
    QString why;
    EXPECT_FALSE(huge.loadForEditing(QStringLiteral(QEL_TEST_DATA "/../../fuzz/regressions/projectopen/"
                                                    "pattern-16384-square.ptn"),
                                     Pattern::MaxEditorSamples, &why));
    EXPECT_EQ(why, "The pattern has 268,435,456 samples (16384 x 16384); the pattern editor takes at most 6,000,000.");
    EXPECT_TRUE(!huge.data || !huge.data->hasSamples());
    // Any other failure says nothing: the caller tries the file as a picture.
    why.clear();
    EXPECT_FALSE(huge.loadForEditing(dir.filePath(QStringLiteral("none.ptn")), Pattern::MaxEditorSamples, &why));
    EXPECT_TRUE(why.isEmpty());
}
