// A shallow artwork (its largest height at most 255: under 0.004 in at the
// 0.25 in scale) written as a pattern file by the editor's writer: the
// record holds the same inches per sample and a depth the editor does not
// take for a map of one byte per sample. Save to Library brings the heights
// into the full range before it stores them, so its patterns never were.
#include "foundation/io/EncryptedData.h"
#include "foundation/io/SystemConstants.h"
#include "patterneditor/canvas/tests/CanvasTestUtil.h"
#include "tests/common/StreamTestUtil.h"
#include "tests/common/TestUtil.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace canvastest;
using testutil::hex;
using testutil::toHex;

namespace {

// A 40 x 30 dome of heights 1 to top on a ring of zeros two samples wide.
int shallowDome(int x, int y, int top)
{
    if (x < 2 || y < 2 || x >= 38 || y >= 28)
        return 0;
    const double dx = (x - 19.5) / 18.0, dy = (y - 14.5) / 13.0;
    const double f = std::max(0.0, 1.0 - (dx * dx + dy * dy) / 2.0);
    return 1 + int(std::lround(f * (top - 1)));
}

// The pattern file the editor writes for the canvas (as Save As writes it).
QByteArray patternFileOf(CanvasEdit& c)
{
    return testutil::written([&](Fio& f) { ASSERT_TRUE(c.patternToSave().save(&f, nullptr, 7)); });
}

Pattern readPatternFile(const QByteArray& bytes)
{
    testutil::Reader r(bytes);
    return Pattern::load(&r.f);
}

} // namespace

// Artworks whose largest height runs from 1 to the full range, on a canvas
// at the 0.25 in depth scale: every sample of the file read back stands for
// the inches it stood for in the artwork, its depth is past 255, and its
// heights are the artwork's times one whole factor. Before, a largest height
// of 255 or less was written as the depth, which the editor opens as a map
// of one byte per sample (190 opened 255 / 190 times as deep).
TEST(ShallowPatternFile, EverySampleReadsAsTheInchesItStoodFor)
{
    for (const int top : {1, 2, 3, 64, 127, 128, 163, 190, 254, 255, 256, 300, 4000, 16383, 16384}) {
        Host host;
        CanvasEdit c(&host);
        c.padding = false;
        c.depthScale = 0.25f;
        c.addStoredPattern(0, 0, makePattern(40, 30, [top](int x, int y) { return shallowDome(x, y, top); }));
        const Pattern artwork = c.getPattern(true);
        ASSERT_TRUE(artwork.data && artwork.data->heights) << top;
        const Pattern read = readPatternFile(patternFileOf(c));
        ASSERT_TRUE(read.data && read.data->heights) << top;
        ASSERT_EQ(read.data->w, artwork.data->w) << top;
        ASSERT_EQ(read.data->h, artwork.data->h) << top;
        EXPECT_GT(read.data->depth, CanvasEdit::NarrowDepth) << top;
        // The largest height and the factor that made it so.
        const int largest = *std::max_element(artwork.data->heights.get(),
                                              artwork.data->heights.get() + artwork.data->sampleCount());
        const int factor = largest > CanvasEdit::NarrowDepth ? 1 : CanvasEdit::NarrowDepth / largest + 1;
        EXPECT_EQ(read.data->depth, largest * factor) << top;
        // The rise is the inches of the largest height, at the canvas's scale.
        EXPECT_FLOAT_EQ(read.data->rise, float(largest) * 0.25f / 16384.0f) << top;
        int differing = 0;
        for (size_t i = 0; i < read.data->sampleCount(); ++i) {
            const int was = artwork.data->heights[i], now = read.data->heights[i];
            differing += now != was * factor;
            const double inches = was * 0.25 / 16384.0;
            differing += std::fabs(now * double(read.data->rise) / read.data->depth - inches) > 1e-6 * 0.25 / 16384;
        }
        EXPECT_EQ(differing, 0) << top;
        // Written again, unchanged: a pattern file of the editor's writes
        // the same record.
        EXPECT_EQ(readPatternFile(patternFileOf(c)).data->depth, read.data->depth) << top;
    }
}

// A 3 x 2 artwork of heights 0 to 5 at the 0.25 in scale, its file read
// field by field with the stream's own primitives: depth 260 (5 times 52,
// the first whole multiple past 255), rise 5 x 0.25 / 16384 in, and the
// samples, high byte first, 0 52 104 156 208 260.
TEST(ShallowPatternFile, TheRecordOfASmallArtworkSpelledOut)
{
    Host host;
    CanvasEdit c(&host);
    c.padding = false;
    c.depthScale = 0.25f;
    const int map[6] = {0, 1, 2, 3, 4, 5};
    c.addStoredPattern(0, 0, makePattern(3, 2, [&map](int x, int y) { return map[y * 3 + x]; }));
    c.name = QStringLiteral("ab");
    const QByteArray bytes = patternFileOf(c);
    // The pattern record and its name, then the data record (version 7, a
    // first tag, a bitmap).
    EXPECT_EQ(toHex(bytes.left(19)), toHex(hex("47 FE 00 02 00 02 61 62  77 4F 00 07 00 00 00 00  01 00 0A")));

    testutil::Reader r(bytes);
    Fio& f = r.f;
    unsigned short magic, version;
    QString name, key;
    ASSERT_TRUE(f.readMagic(magic, version) && f.readString(name));
    EXPECT_EQ(name, QStringLiteral("ab"));
    f.startMd5();
    int tag;
    unsigned char type;
    ASSERT_TRUE(f.readMagic(magic, version) && f.readInt(tag) && f.readByte(type) && f.readString(key));
    uint32_t headerSeed = 0;
    ASSERT_TRUE(DetailKey::seedOf(key, headerSeed));
    f.startEncrypt(headerSeed);
    double rise;
    QString detailKey;
    int flags, res, w, h, depth;
    QImage thumb;
    ASSERT_TRUE(f.readFloat(rise) && f.readString(detailKey) && f.readInt(flags) && f.readInt(res) && f.readInt(w) &&
                f.readInt(h) && f.readInt(depth) && f.readImage(thumb));
    f.stopEncrypt();
    EXPECT_FLOAT_EQ(float(rise), 5.0f / 65536.0f);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(depth, 260);
    const QString headerSum = Checksum::textOf(f.getMd5());
    QString stored;
    ASSERT_TRUE(f.readString(stored));
    EXPECT_EQ(stored, headerSum);

    f.startMd5();
    uint32_t detailSeed = 0;
    ASSERT_TRUE(DetailKey::seedOf(detailKey, detailSeed));
    f.startEncrypt(detailSeed);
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
    EXPECT_EQ(toHex(raw), toHex(hex("0000 0034 0068 009C 00D0 0104")));
    const QString detailSum = Checksum::textOf(f.getMd5());
    ASSERT_TRUE(f.readString(stored));
    EXPECT_EQ(stored, detailSum);
    EXPECT_TRUE(f.assertEOF());
}

// Save to Library stores the relief with its heights brought into the full
// range: a shallow artwork's pattern there has a depth past 255 as well, so
// the library needs no lifting of its own.
TEST(ShallowPatternFile, ALibraryPatternOfAShallowArtworkIsPastTheNarrowScale)
{
    for (const int top : {1, 2, 100, 190, 255}) {
        Host host;
        CanvasEdit c(&host);
        c.padding = false;
        c.addStoredPattern(0, 0, makePattern(40, 30, [top](int x, int y) { return shallowDome(x, y, top); }));
        Pattern stored(c.getPattern(true), true);
        stored.data->fix(false, 0);
        EXPECT_GT(stored.data->depth, CanvasEdit::NarrowDepth) << top;
    }
}
