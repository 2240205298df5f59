/*
 * Checks how a Pattern becomes a picture or a byte stream and how it is built from one. Small maps
 * go through thumbnail, grey image, preview and digest, and pictures come in through importImage,
 * with single pixels compared against the scaling formulas. The exchange tests write with toPtr,
 * read with fromPtr, and feed the reader damaged heads that it must refuse. A drag carries a whole
 * pattern including its name, whereas the plain stream leaves the name to the caller. Sample 0 is
 * background here as well, shown transparent in the thumbnail and the grey image.
 */
#include "relief/pattern/Pattern.h"
#include "relief/pattern/PatternDrag.h"

#include <QBuffer>
#include <QDataStream>
#include <QColor>
#include <QFontMetrics>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Map = std::vector<uint16_t>;

Map samples(const Pattern& p)
{
    return Map(p.data->heights.get(), p.data->heights.get() + p.data->sampleCount());
}

// The base colour of the thumbnail. The factor given to lighter is a percentage: 100 leaves the
// colour alone, and less than that darkens it.
const QColor brown(0x45, 0x2E, 0x16);

} // namespace

TEST(PatternImage, ThumbnailCentresAndShades)
{
    // The temporary map is gone after this statement, so the constructor has to copy the samples.
    Pattern p(QStringLiteral("wide"), 64, 16, Map(64 * 16, 16384).data());
    p.setZ(0, 0, 1); // top-left sample of the map: the darkest brown
    QImage* t = p.thumbnail(false);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->size(), QSize(32, 32));
    for (int y = 0; y < 32; ++y) {
        // 64 x 16 shrinks to 32 x 8, which leaves (32 - 8) / 2 = 12 transparent rows above and
        // below.
        const bool shown = y >= 12 && y < 20;
        EXPECT_EQ(qAlpha(t->pixel(5, y)), shown ? 255 : 0) << y;
    }
    // Normalised for the thumbnail: 1 stays 1 (factor 1), 16384 gives 255.
    EXPECT_EQ(t->pixel(0, 12), brown.lighter(1).rgba());
    EXPECT_EQ(t->pixel(10, 15), brown.lighter(255).rgba());
    // The picture is kept with the data: a second call returns the same pointer, and the caller
    // does not delete it.
    EXPECT_EQ(p.thumbnail(false), t);
    EXPECT_EQ(p.itemThumb(), *t);
}

TEST(PatternImage, ThumbnailLeavesSharedSamplesAlone)
{
    const Map m = {0, 100, 150, 200};
    Pattern a(QStringLiteral("a"), 2, 2, m.data());
    Pattern b(a);
    const int id = a.data->uniqueId;
    ASSERT_NE(a.thumbnail(true), nullptr);
    // Normalising for the thumbnail must work on a copy, because b shares these samples. An
    // unchanged id shows that the data does not count as edited.
    EXPECT_EQ(samples(b), m);
    EXPECT_EQ(a.data->uniqueId, id);
    EXPECT_EQ(a.data->depth, 200);
    // The thumbnail shows the normalised relief nonetheless: 200 became
    // 16383, factor 254.
    EXPECT_EQ(a.data->thumbnail->pixel(20, 20), brown.lighter(254).rgba());

    Pattern none(QStringLiteral("none"));
    EXPECT_EQ(none.thumbnail(true), nullptr);
}

TEST(PatternImage, GreyImageAndPreview)
{
    const Map m = {0, 1, 16384, 8000};
    Pattern p(QStringLiteral("g"), 2, 2, m.data());
    const QImage img = p.getImage();
    ASSERT_EQ(img.format(), QImage::Format_Indexed8);
    EXPECT_EQ(img.pixelIndex(0, 0), 0);
    // The grey image swaps rows and columns: pixel (1, 0) shows the first sample of the second
    // row. Samples 1 to 16384 map to 1 to 255, which keeps index 0 free for the transparent
    // background.
    EXPECT_EQ(img.pixelIndex(1, 0), (16384 - 1) * 254 / 16383 + 1);
    EXPECT_EQ(img.pixelIndex(0, 1), 1);
    EXPECT_EQ(img.color(0), qRgba(0, 0, 0, 0));
    EXPECT_EQ(img.color(7), qRgb(7, 7, 7));

    const QImage prev = p.getPreview();
    EXPECT_EQ(prev.size(), QSize(640, 640));
    EXPECT_EQ(prev.pixelIndex(0, 0), 0);
    // Each sample covers 320 x 320 pixels, so the corner shows 8000. Unlike the grey image, the
    // preview scales without an offset: 8000 * 255 / 16384 gives 124.
    EXPECT_EQ(prev.pixelIndex(639, 639), int(8000 * 255.0 / 16384));
    Pattern wide(QStringLiteral("w"), 4, 1, Map{1, 2, 3, 4}.data());
    // The longer side takes 640 and the other follows in proportion: 640 / 4 = 160.
    EXPECT_EQ(wide.getPreview().size(), QSize(640, 160));

    // An empty map has no preview, and a flat one is all black.
    Pattern empty(QStringLiteral("e"), 0, 0, nullptr);
    EXPECT_TRUE(empty.getPreview().isNull());
    Pattern flat(QStringLiteral("f"), 2, 2, Map(4, 9).data());
    EXPECT_EQ(flat.getPreview().pixelIndex(100, 100), 0);
}

TEST(PatternImage, ContentSum)
{
    Pattern a(QStringLiteral("a"), 2, 1, Map{1, 0x0203}.data());
    Pattern b(QStringLiteral("b"), 2, 1, Map{1, 0x0203}.data());
    Pattern c(QStringLiteral("c"), 2, 1, Map{1, 0x0302}.data());
    // Each sample high byte first: the section digest (bit count at block
    // bytes 55 to 62) of 00 01 02 03, in lower case.
    EXPECT_EQ(a.md5Sum(), QStringLiteral("411b7158f86819f922ba7362b94c3393"));
    // The names differ, so the sum covers the content only. In c the last two bytes are swapped,
    // which the sum must notice.
    EXPECT_EQ(a.md5Sum(), b.md5Sum());
    EXPECT_NE(a.md5Sum(), c.md5Sum());
    Pattern none(QStringLiteral("n"));
    EXPECT_TRUE(none.md5Sum().isEmpty());
}

TEST(PatternImage, ImportFromPicture)
{
    QImage img(4, 1, QImage::Format_ARGB32);
    img.setPixel(0, 0, qRgba(0, 0, 0, 255));       // black: 255 before normalising
    img.setPixel(1, 0, qRgba(255, 255, 255, 255)); // white: 1
    img.setPixel(2, 0, qRgba(0, 0, 0, 128));       // half transparent
    img.setPixel(3, 0, qRgba(0, 0, 0, 0));         // transparent

    Pattern p(QStringLiteral("old"));
    ASSERT_TRUE(p.importImage(img, QStringLiteral("pic"), true));
    EXPECT_EQ(p.name, QStringLiteral("pic"));
    // With true, the half transparent pixel is dropped to background. White ends at 1, not 0, so
    // that it stays apart from transparent.
    EXPECT_EQ(samples(p), (Map{16383, 1, 0, 0}));

    Pattern q;
    q.importImage(img, QString(), false);
    // 255, 1 and (255 * 128 + 127) / 255 = 128, then normalised over 1..255.
    EXPECT_EQ(samples(q), (Map{16383, 1, uint16_t(int((128 - 1) * (16383.0 / 254))), 0}));

    QImage opaque(2, 1, QImage::Format_RGB32);
    opaque.setPixel(0, 0, qRgb(0, 0, 0));
    opaque.setPixel(1, 0, qRgb(255, 255, 255));
    Pattern r(QStringLiteral("keep"));
    // A picture without an alpha channel counts as fully opaque, and an empty name keeps the one
    // the pattern has.
    r.importImage(opaque, QString(), true);
    EXPECT_EQ(r.name, QStringLiteral("keep"));
    EXPECT_EQ(samples(r), (Map{16383, 1}));
    EXPECT_EQ(Pattern::rgbToGrey(100, 200, 50), int(0.3f * 100 + 0.59f * 200 + 0.11f * 50));
}

TEST(PatternExchange, RoundTripTrimsAndRoundsRise)
{
    // The covered samples are columns 1 and 2 of rows 1 and 2. The writer sends the full 4 x 3
    // map, and the reader turns the rows back and trims it to 2 x 2. A rise of 0.3 * 128 = 38.4 is
    // sent as 38, hex 26, so 0.296875 comes back.
    Pattern p(QStringLiteral("p"), 4, 3, Map{0, 0, 0, 0, 0, 5, 6, 0, 0, 7, 8, 0}.data());
    p.setRise(0.3f);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        p.toPtr(out);
    }
    // Head, then rows from the last to the first.
    EXPECT_EQ(bytes.left(16).toHex(' '), QByteArray("00 00 00 01 00 00 00 04 00 00 00 03 00 00 00 26"));
    EXPECT_EQ(bytes.mid(16, 8).toHex(' '), QByteArray("00 00 00 07 00 08 00 00"));
    EXPECT_EQ(bytes.mid(24, 8).toHex(' '), QByteArray("00 00 00 05 00 06 00 00"));
    EXPECT_EQ(bytes.size(), 16 + 3 * 8);
    QDataStream in(bytes);
    std::unique_ptr<Pattern> q(Pattern::fromPtr(in, QStringLiteral("back")));
    ASSERT_TRUE(q);
    EXPECT_EQ(q->name, QStringLiteral("back"));
    EXPECT_EQ(q->data->w, 2);
    EXPECT_EQ(q->data->h, 2);
    EXPECT_EQ(samples(*q), (Map{5, 6, 7, 8}));
    EXPECT_FLOAT_EQ(q->data->rise, 38 / 128.0f);
    EXPECT_EQ(q->data->depth, 8);
}

TEST(PatternExchange, BadStreamsAreRefused)
{
    auto head = [](qint32 version, qint32 w, qint32 h, qint32 rise, int sampleBytes) {
        QByteArray b;
        QDataStream out(&b, QIODevice::WriteOnly);
        out << version << w << h << rise;
        // The sample bytes are appended behind the stream's back, which works because nothing is
        // streamed after them.
        b.append(QByteArray(sampleBytes, '\1'));
        return b;
    };
    struct Case { const char* what; QByteArray bytes; };
    // Each case fails on its own ground. With 0 columns or rows the product is 0, so a test of the
    // sample count alone would let these through. The very long row brings all its 2^18 bytes and
    // is refused for its length, while the 10 x 10 map needs 200 bytes and has 20.
    const Case cases[] = {
        {"version 2", head(2, 1, 1, 0, 2)},
        {"negative version", head(-1, 1, 1, 0, 2)},
        {"negative width", head(1, -1, 1, 0, 2)},
        {"negative rise", head(1, 1, 1, -5, 2)},
        {"rise past what comes back", head(1, 1, 1, (1 << 24) + 1, 2)},
        {"largest rise", head(1, 1, 1, 0x7fffffff, 2)},
        {"huge map", head(1, 1 << 20, 1 << 20, 0, 2)},
        {"no columns, many rows", head(1, 0, 1 << 20, 0, 2)},
        {"many columns, no rows", head(1, 1 << 24, 0, 0, 2)},
        {"one very long row", head(1, 1 << 17, 1, 0, 1 << 18)},
        {"short samples", head(1, 10, 10, 0, 20)},
        {"short head", QByteArray(6, '\0')},
    };
    for (const Case& c : cases) {
        QDataStream in(c.bytes);
        EXPECT_EQ(Pattern::fromPtr(in, QStringLiteral("x")), nullptr) << c.what;
    }
    // Version 0 and a rise of 0 are the lower ends of what the reader accepts.
    QDataStream zero(head(0, 1, 1, 0, 2));
    std::unique_ptr<Pattern> ok(Pattern::fromPtr(zero, QStringLiteral("v0")));
    EXPECT_TRUE(ok);

    // The largest rise the stream takes comes back as it was: 2^24 / 128
    // inches, written again as 00 00 01 00 00 00.
    const QByteArray largest = head(1, 1, 1, 1 << 24, 2);
    QDataStream in(largest);
    std::unique_ptr<Pattern> high(Pattern::fromPtr(in, QStringLiteral("high")));
    ASSERT_TRUE(high);
    EXPECT_FLOAT_EQ(high->data->rise, 131072.0f);
    QByteArray back;
    QDataStream out(&back, QIODevice::WriteOnly);
    high->toPtr(out);
    EXPECT_EQ(back.mid(12, 4).toHex(' '), QByteArray("01 00 00 00"));
    // A rise set elsewhere beyond it is written as the largest, never as
    // an overflowed number.
    high->data->rise = 3e9f;
    QByteArray clamped;
    QDataStream out2(&clamped, QIODevice::WriteOnly);
    // 3e9 * 128 = 3.84e11 does not fit in 32 bits, so the limit has to apply before the conversion
    // to an integer.
    high->toPtr(out2);
    EXPECT_EQ(clamped.mid(12, 4).toHex(' '), QByteArray("01 00 00 00"));
}

TEST(PatternExchange, DragCarriesTheRecords)
{
    Pattern p(QStringLiteral("dragged"), 3, 2, Map{1, 2, 3, 4, 5, 6}.data());
    PatternDrag drag(p);
    EXPECT_STREQ(drag.format(0), "application/vnd.qeltech.pat");
    // A null pointer ends the list of formats.
    EXPECT_EQ(drag.format(1), nullptr);
    EXPECT_TRUE(drag.encodedData("text/plain").isEmpty());
    const QByteArray payload = drag.encodedData("application/vnd.qeltech.pat");
    // The payload opens with the same head as a saved pattern record.
    EXPECT_EQ(payload.left(4).toHex(), QByteArray("47fe0002"));
    EXPECT_TRUE(PatternDrag::canDecode(&drag));

    Pattern target(QStringLiteral("t"));
    ASSERT_TRUE(PatternDrag::decode(&drag, &target));
    EXPECT_EQ(target.name, QStringLiteral("dragged"));
    EXPECT_EQ(samples(target), (Map{1, 2, 3, 4, 5, 6}));

    QMimeData other;
    other.setText(QStringLiteral("nope"));
    EXPECT_FALSE(PatternDrag::canDecode(&other));
    EXPECT_FALSE(PatternDrag::decode(&other, &target));

    // The temporary pattern is gone after this line, so the drag must take what it needs while it
    // is constructed. Without data the payload stays empty and decoding fails.
    PatternDrag empty{Pattern(QStringLiteral("no data"))};
    EXPECT_TRUE(empty.encodedData("application/vnd.qeltech.pat").isEmpty());
    EXPECT_FALSE(PatternDrag::decode(&empty, &target));
}

TEST(PatternImage, DrawTextSizes)
{
    QFont font(QStringLiteral("Sans"), 20);
    const QImage one = Pattern::drawText(QStringLiteral("\nAB\r\n"), font, 1, 0, 0, 0);
    // Measured with the same font object, so the expected sizes hold whichever installed font
    // stands in for Sans.
    const QFontMetrics fm(font);
    ASSERT_FALSE(one.isNull());
    // Line breaks at the start and end add no height; the picture is the text's size plus 4 pixels
    // each way.
    EXPECT_EQ(one.size(), fm.size(0, QStringLiteral("AB")) + QSize(4, 4));
    EXPECT_EQ(one.pixel(0, 0), qRgb(0, 0, 0));
    bool white = false;
    for (int y = 0; y < one.height() && !white; ++y)
        for (int x = 0; x < one.width() && !white; ++x)
            white = one.pixel(x, y) == qRgb(255, 255, 255);
    EXPECT_TRUE(white);
    const QImage spaced = Pattern::drawText(QStringLiteral("AB\nC"), font, 68, 5, 3, 0);
    // The spacing counts only between neighbours: one gap of 5 between A and B, one of 3 between
    // the two lines.
    EXPECT_EQ(spaced.size(), fm.size(0, QStringLiteral("AB\nC")) + QSize(4 + 5, 4 + 3));
    EXPECT_FALSE(Pattern::drawText(QStringLiteral("ABC"), font, 1, 0, 0, 90).isNull());
    // A single letter has no gap, so the huge spacing has no effect. With two letters the picture
    // would be over 20000 pixels wide, and a null image comes back.
    EXPECT_FALSE(Pattern::drawText(QStringLiteral("A"), font, 1, 20000, 0, 0).isNull());
    EXPECT_TRUE(Pattern::drawText(QStringLiteral("AB"), font, 1, 20000, 0, 0).isNull());
}
