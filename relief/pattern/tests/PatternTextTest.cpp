#include "foundation/io/EncryptedData.h"
#include "foundation/io/SystemConstants.h"
#include "relief/pattern/GlyphGenerator.h"
#include "relief/paths/Path.h"
#include "relief/pattern/Pattern.h"
#include "relief/pattern/PatternDrag.h"
#include "relief/vector/SplineData.h"
#include "tests/common/StreamTestUtil.h"
#include "tests/common/TestUtil.h"

#include <QFile>
#include <QFont>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using MP = QelMath::Point3d;
using testutil::Reader;
using testutil::toHex;
using testutil::written;

// A closed rectangle of four lines, appended to s.
void addBox(SplineData& s, double x0, double y0, double x1, double y1)
{
    s.append(new VLinearSpline(MP(x0, y0, 0), MP(x1, y0, 0)));
    s.append(new VLinearSpline(MP(x1, y0, 0), MP(x1, y1, 0)));
    s.append(new VLinearSpline(MP(x1, y1, 0), MP(x0, y1, 0)));
    s.append(new VLinearSpline(MP(x0, y1, 0), MP(x0, y0, 0)));
}

// A glyph like the letter O: an 8 x 8 square with a 4 x 4 hole.
SplineData ring()
{
    SplineData s;
    addBox(s, 0, 0, 8, 8);
    addBox(s, 2, 2, 6, 6);
    return s;
}

Pattern text(const SplineData& outlines, Pattern::RenderMode mode)
{
    return Pattern(QStringLiteral("word"), QStringLiteral("O"), &outlines, {QPoint(2, 0)},
                   QFont(QStringLiteral("Sans"), 20), 1, 0, mode, true);
}

// One character per sample: '.' 0, '1' 1, '#' 16384, '?' anything else.
std::vector<std::string> picture(const Pattern& p)
{
    std::vector<std::string> rows;
    for (int y = 0; y < p.data->h; ++y) {
        std::string row;
        for (int x = 0; x < p.data->w; ++x) {
            const int v = p.data->heights[size_t(y) * p.data->w + x];
            row += v == 0 ? '.' : v == 1 ? '1' : v == Pattern::MaxHeight ? '#' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

QByteArray saved(const Pattern& p, int version = 8)
{
    return written([&](Fio& f) { ASSERT_TRUE(p.save(&f, nullptr, version)); });
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A font helper that hands out copies of one outline and counts its jobs.
struct FakeGlyphs : GlyphGenerator
{
    int jobs = 0;
    QList<QPoint> spacing;
    const SplineData* outlines = nullptr;
    SplineData* genFontGlyphs(const QString&, const QList<QPoint>& s, const QString&, int, int,
                              const QString&, bool, bool, int, int) override
    {
        ++jobs;
        spacing = s;
        return outlines ? new SplineData(*outlines) : nullptr;
    }
};

// The version-8 record of text("O") over an 8 x 4 bar in the given mode,
// written field by field. Its data takes the tag dataTag; with outlineTag
// set, its outline is only a reference to the one written under that tag.
void writeHandText(Fio& f, Pattern::RenderMode mode, int dataTag = 0, int outlineTag = -1)
{
    f.writeMagic(0x47FE, 2);
    f.writeString(QStringLiteral("word"));
    // Header section.
    f.startMd5();
    f.writeMagic(0x774F, 8);
    f.writeInt(dataTag);
    f.writeByte(0); // text
    f.writeString(QString::fromLatin1(SystemConstants::defaultPatternHeaderKey));
    f.startEncrypt(SystemConstants::defaultPatternHeaderSeed);
    f.writeFloat(0.125);
    f.writeString(QString::fromLatin1(SystemConstants::defaultPatternDetailKey));
    f.writeInt(2); // conform
    f.writeString(QStringLiteral("O"));
    f.writeFont(QFont(QStringLiteral("Sans"), 20));
    f.writeInt(1);  // alignment
    f.writeInt(0);  // character spacing
    f.writeByte(uint8_t(mode));
    f.writeInt(0);  // reserved
    f.writeInt(0);  // arc
    f.stopEncrypt();
    Checksum::writeText(&f);
    // Detail section: the outline record, then the spacing.
    f.startMd5();
    f.startEncrypt(SystemConstants::defaultPatternDetailSeed);
    f.writeMagic(0x5344, 3);
    if (outlineTag >= 0) {
        f.writeInt(outlineTag);
    } else {
        f.writeInt(dataTag + 1);                         // tag of the outline
        f.writeInt(mode == Pattern::Centerline ? 1 : 0); // centerline
        f.writeInt(0);                                   // no bit
        f.writeInt(0);                                   // bendGlyphs
        for (double v : {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0})
            f.writeFloat(v); // identity matrix, rotation and translation
        f.writeMagic(0x534C, 2);
        f.writeInt(dataTag + 2); // tag of the segment list
        f.writeInt(4);
        const double corners[5][2] = {{0, 0}, {8, 0}, {8, 4}, {0, 4}, {0, 0}};
        for (int i = 0; i < 4; ++i) {
            f.writeInt(1); // line
            for (double v : {corners[i][0], corners[i][1], 0.0, corners[i + 1][0],
                             corners[i + 1][1], 0.0})
                f.writeFloat(v);
        }
        f.writeInt(0); // no source list
    }
    f.writeInt(1);
    f.writeInt(2);
    f.writeInt(0);
    f.stopEncrypt();
    Checksum::writeText(&f);
}

QByteArray handTextRecord(Pattern::RenderMode mode)
{
    return written([&](Fio& f) { writeHandText(f, mode); });
}

SplineData bar()
{
    SplineData s;
    addBox(s, 0, 0, 8, 4);
    return s;
}

class PatternText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        initCaches();
        renderCache->clear();
    }
};

} // namespace

TEST_F(PatternText, RasterTextIsDrawnFromItsOutlines)
{
    // The mask covers the outline box grown by 1, rounded out and grown by 3:
    // -4..12, so the outline lies on columns and rows 4 and 12 (outer) and
    // 6 and 10 (hole). Glyph cells are raised fully with a rim of 1 outside
    // them, also into the hole; inverted, only the glyph cells are 1.
    const std::vector<std::string> expectRaised = {
        "................", "................", "................", "................",
        ".....1111111....", "....1#######1...", "....1#######1...", "....1##111##1...",
        "....1##1.1##1...", "....1##111##1...", "....1#######1...", "....1#######1...",
        ".....1111111....", "................", "................", "................",
    };
    std::vector<std::string> expectSunk;
    for (const std::string& row : expectRaised) {
        std::string s;
        for (char c : row)
            s += c == '#' ? '1' : '.';
        expectSunk.push_back(s);
    }

    const Pattern p = text(ring(), Pattern::Raster);
    ASSERT_TRUE(p.data->hasSamples());
    EXPECT_EQ(p.data->w, 16);
    EXPECT_EQ(p.data->h, 16);
    EXPECT_EQ(p.data->depth, Pattern::MaxHeight);
    EXPECT_EQ(picture(p), expectRaised);

    const Pattern sunk = p.invert();
    ASSERT_TRUE(sunk.data->isText());
    EXPECT_TRUE(sunk.data->inverted);
    EXPECT_EQ(picture(sunk), expectSunk);
    EXPECT_EQ(picture(sunk.invert()), expectRaised);
}

TEST_F(PatternText, VectorTextHasOnlyOutlines)
{
    struct Case { Pattern::RenderMode mode; int centerline; };
    for (const Case& c : {Case{Pattern::Vector, 0}, Case{Pattern::Centerline, 1}}) {
        const SplineData outlines = ring();
        const Pattern p = text(outlines, c.mode);
        EXPECT_FALSE(p.data->hasSamples());
        EXPECT_TRUE(p.isVector());
        EXPECT_EQ(p.data->width(), 8);
        EXPECT_EQ(p.data->height(), 8);
        // The data holds its own outline object over the same segments.
        ASSERT_NE(p.data->splines, nullptr);
        EXPECT_NE(p.data->splines, &outlines);
        EXPECT_EQ(p.data->splines->splines(), outlines.splines());
        EXPECT_EQ(p.data->splines->centerline(), c.centerline);
        EXPECT_EQ(p.vectorSpacing(), (QList<QPoint>{QPoint(2, 0)}));
    }
    // Without outlines a text pattern has no size and no samples.
    const Pattern none(QStringLiteral("w"), QStringLiteral("O"), nullptr, {}, QFont(), 1, 0,
                       Pattern::Raster, true);
    EXPECT_EQ(none.data->width(), 0);
    EXPECT_EQ(none.data->height(), 0);
    EXPECT_FALSE(none.data->hasSamples());
}

TEST_F(PatternText, OversizedOutlinesAreNotDrawn)
{
    // A mask of 20000 x 20000 pixels is refused; the pattern keeps its
    // outlines and size but has no samples.
    SplineData huge;
    addBox(huge, 0, 0, 20000, 20000);
    const Pattern p = text(huge, Pattern::Raster);
    EXPECT_FALSE(p.data->hasSamples());
    EXPECT_EQ(p.data->w, 20000);
    EXPECT_TRUE(p.invert().data == p.data);
}

TEST_F(PatternText, SetVdataKeepsOrCopiesTheOutlines)
{
    Pattern vec = text(ring(), Pattern::Vector);
    const Pattern sharer = vec;
    const int id = vec.data->uniqueId;
    auto* bent = new SplineData;
    addBox(*bent, 0, 0, 20, 10);
    vec.setVdata(bent);
    EXPECT_EQ(vec.data->splines, bent); // taken as it is
    EXPECT_EQ(sharer.data, vec.data);   // written into the shared data
    EXPECT_EQ(sharer.data->width(), 20);
    EXPECT_NE(vec.data->uniqueId, id);

    Pattern ras = text(ring(), Pattern::Raster);
    auto* wider = new SplineData;
    addBox(*wider, 0, 0, 20, 10);
    ras.setVdata(wider); // copied, drawn again, and the given one deleted
    ASSERT_NE(ras.data->splines, nullptr);
    EXPECT_EQ(ras.data->w, 28);
    EXPECT_EQ(ras.data->h, 18);
    ASSERT_TRUE(ras.data->hasSamples());
    EXPECT_EQ(ras.boundsRect(), QRect(QPoint(4, 4), QPoint(24, 14)));
}

TEST_F(PatternText, DetachCopiesTheSegments)
{
    Pattern a = text(ring(), Pattern::Raster);
    Pattern b = a;
    b.detach();
    ASSERT_NE(b.data, a.data);
    EXPECT_TRUE(b.data->isText());
    EXPECT_NE(b.data->splines->splines(), a.data->splines->splines());
    EXPECT_EQ(b.data->splines->splines()->count(), 8);
    EXPECT_EQ(picture(b), picture(a));
}

TEST_F(PatternText, TransformsRebuildTextFromTheOutlines)
{
    for (Pattern::RenderMode mode : {Pattern::Vector, Pattern::Raster}) {
        Pattern p = text(bar(), mode);
        auto expectText = [&](const Pattern& r) {
            ASSERT_NE(r.data, nullptr);
            EXPECT_NE(r.data, p.data);
            EXPECT_EQ(r.data->text, QStringLiteral("O"));
            EXPECT_EQ(r.data->renderMode, mode);
            EXPECT_EQ(r.vectorSpacing(), p.vectorSpacing());
            EXPECT_EQ(r.name, p.name);
            // Transforms change only the transform; the segments are shared.
            ASSERT_NE(r.data->splines, nullptr);
            EXPECT_EQ(r.data->splines->splines(), p.data->splines->splines());
            EXPECT_EQ(r.data->hasSamples(), mode == Pattern::Raster);
        };
        const Pattern turned = p.rotate(90, false);
        expectText(turned);
        EXPECT_EQ(p.rotateDim(90), QSize(4, 8));
        const Pattern flipped = p.flip(true, false);
        expectText(flipped);
        // Raster sizes are those of the mask (16 x 12), vector sizes those
        // of the outlines (8 x 4): both double.
        const Pattern grown =
            mode == Pattern::Vector ? p.scaleToSize(16, 8) : p.scaleToSize(32, 24);
        expectText(grown);
        if (mode == Pattern::Vector) {
            EXPECT_EQ(turned.data->width(), 4);
            EXPECT_EQ(turned.data->height(), 8);
            EXPECT_EQ(grown.data->width(), 16);
            EXPECT_EQ(grown.data->height(), 8);
            // A cached outline result counts its segments, not a map.
            EXPECT_EQ(PatOpCache(QStringLiteral("k"), 1, turned).size(), 4u * 52 + 192);
        } else {
            // Drawn again at full quality: the relief of the turned bar is
            // the source's relief turned.
            const QSize before = p.boundsRect().size();
            EXPECT_EQ(turned.boundsRect().size(), before.transposed());
            EXPECT_EQ(flipped.boundsRect().size(), before);
            EXPECT_EQ(grown.boundsRect().size(), QSize(16 + 1, 8 + 1));
        }
        EXPECT_EQ(PatOpCache::find(QStringLiteral("rot90"), p).data, turned.data);
    }
}

TEST_F(PatternText, OutlinePictures)
{
    SplineData box;
    addBox(box, 0, 0, 31, 31);
    box.append(new VCubicSpline(MP(4, 16, 0), MP(10, 4, 0), MP(20, 4, 0), MP(26, 16, 0)));
    Pattern p = text(box, Pattern::Vector);
    QImage* thumb = p.thumbnail(false);
    ASSERT_NE(thumb, nullptr);
    ASSERT_EQ(thumb->size(), QSize(32, 32));
    const QRgb sienna = qRgb(0xA0, 0x52, 0x2D);
    // Bounds 0..31: one pixel per unit.
    EXPECT_EQ(thumb->pixel(0, 0), sienna);
    EXPECT_EQ(thumb->pixel(31, 20), sienna);
    EXPECT_EQ(thumb->pixel(4, 16), sienna);  // the curve's ends
    EXPECT_EQ(thumb->pixel(26, 16), sienna);
    EXPECT_EQ(thumb->pixel(15, 7), sienna);  // the curve's top
    EXPECT_EQ(thumb->pixel(15, 20), qRgba(255, 255, 255, 0));

    const QImage img = p.getImage();
    ASSERT_EQ(img.size(), QSize(31, 31));
    EXPECT_EQ(img.pixelIndex(0, 10), 1);
    EXPECT_EQ(img.pixelIndex(15, 7), 1);
    EXPECT_EQ(img.pixelIndex(15, 20), 0);
}

TEST_F(PatternText, DraggedRasterTextIsDrawnAgain)
{
    // The drag carries the text's outlines, not its samples; the receiver
    // draws the height map again.
    const Pattern p = text(ring(), Pattern::Raster);
    PatternDrag drag(p);
    Pattern target;
    ASSERT_TRUE(PatternDrag::decode(&drag, &target));
    EXPECT_NE(target.data, p.data);
    ASSERT_NE(target.data->splines, nullptr);
    EXPECT_EQ(target.data->text, QStringLiteral("O"));
    EXPECT_EQ(picture(target), picture(p));
}

TEST(PatternTrace, OutlinesOfTheRelief)
{
    std::vector<uint16_t> map(25, 0);
    for (int y = 1; y <= 3; ++y)
        for (int x = 1; x <= 3; ++x)
            map[size_t(y) * 5 + x] = 100;
    const Pattern p(QStringLiteral("block"), 5, 5, map.data());
    PathList paths = p.trace(0, 10, 20);
    ASSERT_EQ(paths.count(), 1);
    std::vector<QPoint> points;
    PathIterator it(paths.at(0));
    int x, y;
    for (bool ok = it.first(x, y); ok; ok = it.next(x, y))
        points.push_back(QPoint(x, y));
    const std::vector<QPoint> expect = {{11, 21}, {12, 21}, {13, 21}, {13, 22}, {13, 23},
                                        {12, 23}, {11, 23}, {11, 22}, {11, 21}};
    EXPECT_EQ(points, expect);
    // A pen of radius 1 runs one cell outside the block.
    PathList wide = p.trace(1, 0, 0);
    ASSERT_EQ(wide.count(), 1);
    EXPECT_EQ(wide.at(0)->minX(), 0);
    EXPECT_EQ(wide.at(0)->maxX(), 4);
    EXPECT_TRUE(wide.at(0)->isClosed());
    EXPECT_TRUE(Pattern(QStringLiteral("none")).trace(0, 0, 0).isEmpty());
}

TEST(PatternTextRecord, Version8RecordCarriesTheOutlines)
{
    struct Case { Pattern::RenderMode mode; bool samples; };
    const Case cases[] = {{Pattern::Raster, true}, {Pattern::Vector, false},
                          {Pattern::Centerline, false}};
    for (const Case& c : cases) {
        const QByteArray hand = handTextRecord(c.mode);
        EXPECT_EQ(toHex(saved(text(bar(), c.mode))), toHex(hand)) << c.mode;

        Reader r(hand);
        const Pattern p = Pattern::load(&r.f);
        ASSERT_NE(p.data, nullptr) << c.mode << r.f.errorText().toStdString();
        EXPECT_TRUE(r.f.assertEOF());
        EXPECT_EQ(p.name, QStringLiteral("word"));
        EXPECT_EQ(p.data->text, QStringLiteral("O"));
        EXPECT_EQ(p.data->font.family(), QStringLiteral("Sans"));
        EXPECT_EQ(p.data->renderMode, c.mode);
        EXPECT_TRUE(p.data->conform);
        EXPECT_EQ(p.vectorSpacing(), (QList<QPoint>{QPoint(2, 0)}));
        ASSERT_NE(p.data->splines, nullptr);
        EXPECT_EQ(p.data->splines->splines()->count(), 4);
        // Raster text is drawn again from the outlines; nothing else is.
        EXPECT_EQ(p.data->hasSamples(), c.samples);
        if (c.samples) {
            EXPECT_EQ(p.boundsRect().size(), QSize(9, 5));
        } else {
            EXPECT_EQ(QSize(p.data->width(), p.data->height()), QSize(8, 4));
        }
        EXPECT_EQ(toHex(saved(p)), toHex(hand)) << c.mode;
    }
}

TEST(PatternTextRecord, OutlineReferencedTwiceIsSharedNotOwnedTwice)
{
    // Our writer never refers one data's outline from another, but a stream
    // that does must not leave two owners of one outline object.
    const QByteArray bytes = written([](Fio& f) {
        writeHandText(f, Pattern::Vector);
        writeHandText(f, Pattern::Raster, 3, 1);
    });
    Reader r(bytes);
    auto first = std::make_unique<Pattern>(Pattern::load(&r.f));
    const Pattern second = Pattern::load(&r.f);
    ASSERT_NE(second.data, nullptr) << r.f.errorText().toStdString();
    ASSERT_NE(first->data, nullptr);
    EXPECT_NE(second.data->splines, first->data->splines);
    EXPECT_EQ(second.data->splines->splines(), first->data->splines->splines());
    first.reset();
    EXPECT_EQ(second.boundsRect().size(), QSize(9, 5));
    EXPECT_EQ(second.data->splines->splines()->count(), 4);
}

TEST(PatternTextRecord, FileAndLibraryItemRoundTrips)
{
    QTemporaryDir dir;
    for (Pattern::RenderMode mode : {Pattern::Raster, Pattern::Vector, Pattern::Centerline}) {
        const QString a = dir.filePath("a.ptn"), b = dir.filePath("b.ptn");
        const Pattern p = text(ring(), mode);
        ASSERT_TRUE(p.save(a));
        Pattern q;
        ASSERT_TRUE(q.load(a, true));
        ASSERT_TRUE(q.save(b));
        EXPECT_EQ(fileBytes(a), fileBytes(b)) << mode;
        if (mode == Pattern::Raster) {
            EXPECT_EQ(picture(q), picture(p));
        }

        // A library item: the outlines and spacing come with the detail.
        QByteArray header, detail;
        {
            QBuffer hb(&header), db(&detail);
            Fio hf(&hb, Fio::Write), df(&db, Fio::Write);
            ASSERT_TRUE(p.save(&hf, &df));
        }
        Pattern item;
        Reader h(header), d(detail);
        ASSERT_TRUE(item.loadHeader(&h.f));
        EXPECT_EQ(item.data->splines, nullptr);
        EXPECT_TRUE(item.vectorSpacing().isEmpty());
        ASSERT_TRUE(item.loadDetail(&d.f)) << d.f.errorText().toStdString();
        ASSERT_NE(item.data->splines, nullptr);
        EXPECT_EQ(item.data->splines->splines()->count(), 8);
        EXPECT_EQ(item.vectorSpacing(), p.vectorSpacing());
        EXPECT_EQ(item.data->hasSamples(), mode == Pattern::Raster);

        // Unloaded, the item is still text and takes its detail again.
        ASSERT_TRUE(item.unloadDetail());
        EXPECT_EQ(item.data->splines, nullptr);
        EXPECT_FALSE(item.data->hasSamples());
        EXPECT_EQ(item.data->text, p.data->text);
        EXPECT_EQ(item.data->renderMode, mode);
        Reader again(detail);
        ASSERT_TRUE(item.loadDetail(&again.f)) << again.f.errorText().toStdString();
        ASSERT_NE(item.data->splines, nullptr);
        EXPECT_EQ(item.data->hasSamples(), mode == Pattern::Raster);
    }
}

TEST(PatternTextRecord, TextRecordsBelowVersion8NeedTheGlyphGenerator)
{
    QFont font(QStringLiteral("Sans"), 24);
    for (Pattern::RenderMode mode : {Pattern::Vector, Pattern::Raster}) {
        Pattern t(QStringLiteral("words"), QStringLiteral("Hi"), nullptr, {}, font, 1, 0, mode,
                  true);
        const QByteArray bytes = saved(t, 7);
        {
            Reader r(bytes);
            Pattern q = Pattern::load(&r.f);
            EXPECT_EQ(q.data, nullptr);
            EXPECT_EQ(r.f.errorText(), QStringLiteral("Failed to get instance of Runeloomerator"));
        }
        const SplineData glyphs = bar();
        FakeGlyphs fake;
        fake.outlines = &glyphs;
        GlyphGenerator::install(&fake);
        Reader r(bytes);
        Pattern q = Pattern::load(&r.f);
        GlyphGenerator::install(nullptr);
        ASSERT_NE(q.data, nullptr) << r.f.errorText().toStdString();
        EXPECT_EQ(fake.jobs, 1);
        EXPECT_EQ(fake.spacing, (QList<QPoint>{QPoint(0, 0), QPoint(0, 0)}));
        EXPECT_EQ(q.data->text, QStringLiteral("Hi"));
        EXPECT_EQ(q.data->renderMode, mode);
        EXPECT_TRUE(q.data->conform);
        EXPECT_FLOAT_EQ(q.data->rise, 0.125f);
        // The outlines are made by the generator and drawn when raster.
        ASSERT_NE(q.data->splines, nullptr);
        EXPECT_NE(q.data->splines, &glyphs);
        EXPECT_EQ(q.data->hasSamples(), mode == Pattern::Raster);
        if (mode == Pattern::Raster) {
            EXPECT_EQ(q.boundsRect().size(), QSize(9, 5));
        } else {
            EXPECT_EQ(q.data->width(), 8);
        }
        // The empty detail's checksum is read too: nothing is left behind.
        EXPECT_TRUE(r.f.assertEOF());
    }
}

TEST(PatternTextRecord, PlainOldTextKindsLoad)
{
    // Versions 1 to 3: kind 1 holds text, font and alignment; kinds 5 and 6
    // add the character spacing and the render mode; kind 6 an ignored int
    // and the arc. The outlines come from the glyph generator.
    struct Case { int kind; int spacing; int mode; int arc; };
    const Case cases[] = {{1, 0, 0, 0}, {5, 3, 1, 0}, {6, 4, 2, 30}};
    const SplineData glyphs = bar();
    FakeGlyphs fake;
    fake.outlines = &glyphs;
    GlyphGenerator::install(&fake);
    for (const Case& c : cases) {
        const QByteArray bytes = written([&](Fio& f) {
            f.writeMagic(0x47FE, 2);
            f.writeString(QStringLiteral("old text"));
            f.writeMagic(0x774F, 3);
            f.writeInt(0);
            f.writeByte(uint8_t(c.kind));
            f.writeFloat(0.375);
            f.writeString(QStringLiteral("Ab"));
            f.writeFont(QFont(QStringLiteral("Sans"), 18));
            f.writeInt(68);
            if (c.kind >= 5) {
                f.writeInt(c.spacing);
                f.writeByte(uint8_t(c.mode));
            }
            if (c.kind == 6) {
                f.writeInt(777);
                f.writeInt(c.arc);
            }
        });
        Reader r(bytes);
        Pattern p = Pattern::load(&r.f);
        ASSERT_NE(p.data, nullptr) << c.kind << r.f.errorText().toStdString();
        EXPECT_TRUE(r.f.assertEOF()) << c.kind;
        EXPECT_EQ(p.data->text, QStringLiteral("Ab"));
        EXPECT_EQ(p.data->alignment, 68);
        EXPECT_EQ(p.data->renderMode, Pattern::RenderMode(c.mode)) << c.kind;
        EXPECT_EQ(p.data->arcDegrees, c.arc) << c.kind;
        EXPECT_EQ(p.vectorSpacing(), (QList<QPoint>{QPoint(c.spacing, 0), QPoint(c.spacing, 0)}));
        EXPECT_FLOAT_EQ(p.data->rise, 0.375f);
        EXPECT_EQ(p.data->recordKind, c.kind);
        EXPECT_FALSE(p.data->conform);
        ASSERT_NE(p.data->splines, nullptr);
        EXPECT_EQ(p.data->hasSamples(), c.mode == 0) << c.kind;
    }
    GlyphGenerator::install(nullptr);
    EXPECT_EQ(fake.jobs, 3);
}

TEST(PatternTextRecord, AReadWhileTheGeneratorIsHeldDefersTheOutlines)
{
    // The text tool's dialog holds the generator and runs a nested event
    // loop in which a project may be opened on the same thread: the read
    // must neither wait for the lock (it would never come) nor fail.
    const QFont font(QStringLiteral("Sans"), 24);
    const QByteArray bytes = saved(Pattern(QStringLiteral("words"), QStringLiteral("Hi"), nullptr, {}, font, 1, 0,
                                           Pattern::Raster, true),
                                   7);
    const SplineData glyphs = bar();
    FakeGlyphs fake;
    fake.outlines = &glyphs;
    GlyphGenerator::install(&fake);
    GlyphGenerator::instanceLock().lock();
    Pattern q;
    {
        Reader r(bytes);
        q = Pattern::load(&r.f);
        ASSERT_NE(q.data, nullptr) << r.f.errorText().toStdString();
        EXPECT_TRUE(r.f.assertEOF());
    }
    EXPECT_EQ(fake.jobs, 0);
    EXPECT_TRUE(q.data->glyphsPending);
    EXPECT_EQ(q.data->splines, nullptr);
    EXPECT_EQ(GlyphGenerator::deferredCount(), 1);
    EXPECT_EQ(GlyphGenerator::runDeferred(), 0); // still held
    GlyphGenerator::instanceLock().unlock();

    const int id = q.data->uniqueId;
    EXPECT_EQ(GlyphGenerator::runDeferred(), 1);
    EXPECT_EQ(GlyphGenerator::deferredCount(), 0);
    EXPECT_EQ(fake.jobs, 1);
    EXPECT_EQ(fake.spacing, (QList<QPoint>{QPoint(0, 0), QPoint(0, 0)}));
    EXPECT_FALSE(q.data->glyphsPending);
    ASSERT_NE(q.data->splines, nullptr);
    EXPECT_TRUE(q.data->hasSamples()); // raster text: its map is drawn now
    EXPECT_NE(q.data->uniqueId, id);

    // A deferred text that nobody holds any more is let go without a job.
    GlyphGenerator::instanceLock().lock();
    {
        Reader r(bytes);
        Pattern dropped = Pattern::load(&r.f);
        ASSERT_NE(dropped.data, nullptr);
    }
    GlyphGenerator::instanceLock().unlock();
    EXPECT_EQ(GlyphGenerator::runDeferred(), 1);
    EXPECT_EQ(fake.jobs, 1);
    GlyphGenerator::install(nullptr);
}
