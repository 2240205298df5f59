// Artwork files that lie about their layers: every checksum is checked and
// the samples counted before any sample map is decoded, so a file of many
// large layers with a wrong checksum, or one declaring more samples than
// the editor takes or the memory holds, ends at once with a message and
// takes no memory to speak of; a read can be cancelled between layers.
#include "foundation/io/EncryptedData.h"
#include "foundation/io/Fio.h"
#include "patterneditor/canvas/tests/CanvasTestUtil.h"
#include "patterneditor/file/ArtworkFile.h"
#include "patterneditor/file/tests/ArtworkBytes.h"
#include "tests/common/PeakMemory.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <zlib.h>

using namespace canvastest;

namespace {

// The zlib stream of n zero bytes (the zeros are mapped, not written).
QByteArray packedZeros(size_t n)
{
    std::unique_ptr<unsigned char, decltype(&std::free)> zeros(static_cast<unsigned char*>(std::calloc(n, 1)),
                                                               &std::free);
    uLongf size = compressBound(uLong(n));
    QByteArray packed(int(size), Qt::Uninitialized);
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &size, zeros.get(), uLong(n)), Z_OK);
    packed.resize(int(size));
    return packed;
}

// A pattern record as the oldest writers wrote its data (version 3: a byte
// a sample, compressed, no checksum), w x h zero samples: what a file that
// means harm can repeat cheaply. `tag` is the data's number in the stream.
void writeOldPattern(Fio& f, int w, int h, int tag, const QByteArray& packed)
{
    f.writeMagic(0x47FE, 2);
    f.writeString(QStringLiteral("layer"));
    f.writeMagic(0x774F, 3);
    f.writeInt(tag);
    f.writeByte(3); // compressed bitmap
    f.writeFloat(0.25);
    for (int v : {w, h, 255})
        f.writeInt(v);
    QImage thumb(1, 1, QImage::Format_ARGB32);
    thumb.fill(Qt::white);
    f.writeImage(thumb);
    f.writeInt(int(packed.size()));
    f.writeData(packed.constData(), packed.size());
}

// An artwork of `count` zero layers of w x h samples. With `rightChecksum`
// the layers are the pattern writer's and the checksum holds; otherwise
// they are old records and the checksum at the end is wrong.
QByteArray artworkOf(int count, int w, int h, bool rightChecksum)
{
    const std::vector<QPoint> places(size_t(count), QPoint(0, 0));
    if (rightChecksum) {
        Pattern pattern(QStringLiteral("layer"));
        pattern.data = new Pattern::Data(w, h, nullptr, true);
        pattern.data->depth = 16384;
        return artworktest::layersAt(places, pattern);
    }
    const QByteArray packed = packedZeros(size_t(w) * size_t(h));
    QByteArray bytes = artworktest::layersAt(places, std::vector<QSize>(places.size(), QSize(w, h)),
                                             [&](Fio& f, size_t i) { writeOldPattern(f, w, h, int(i), packed); });
    bytes[bytes.size() - 1] = bytes.back() == 'A' ? 'B' : 'A';
    return bytes;
}

QString writeTemp(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    const QString path = dir.filePath(QLatin1String(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// Loads path into a fresh canvas, measuring the memory the load took on
// top of what the process held. (How long a refusal takes is a figure of
// bench_pattern_editor, with the load of the machine beside it.)
struct MeasuredLoad
{
    explicit MeasuredLoad(const QString& path)
    {
        Host host;
        CanvasEdit canvas(&host);
        testutil::MemoryGrowth memory;
        QString warning;
        ok = canvas.load(path, &error, &warning);
        grewKb = memory.kb();
        layers = canvas.layers().size();
        if (ok)
            canvasSize = canvas.canvasRect().size();
    }
    bool ok = false;
    QString error;
    qint64 grewKb = 0;
    size_t layers = 0;
    QSize canvasSize;
};

QString regression(const char* name)
{
    return QStringLiteral(QEL_TEST_DATA "/../../fuzz/regressions/artwork/") + QLatin1String(name);
}

} // namespace

TEST(ArtworkLimits, ManyLargeLayersWithAWrongChecksumEndAtOnce)
{
    // 300 layers of 4096 x 4096 samples: 5 billion samples, 10 GB once
    // decoded, in a file of a few megabytes.
    QTemporaryDir dir;
    const QString path = writeTemp(dir, "layers.mpw", artworkOf(300, 4096, 4096, false));
    const MeasuredLoad load(path);
    EXPECT_FALSE(load.ok);
    EXPECT_EQ(load.error, QStringLiteral("Checksum failed on CanvasEdit::load"));
    EXPECT_EQ(load.layers, 0u);
    if (load.grewKb >= 0) {
        EXPECT_LT(load.grewKb, 64 * 1024) << "kB";
    }

}

TEST(ArtworkLimits, MoreSamplesThanTheEditorTakesOrTheMemoryHoldsAreRefusedNamingWhy)
{
    QTemporaryDir dir;
    // Two layers of 4096 x 4096 with a right checksum: 33,554,432 samples.
    const QString large = writeTemp(dir, "two.mpw", artworkOf(2, 4096, 4096, true));
    const MeasuredLoad load(large);
    EXPECT_FALSE(load.ok);
    EXPECT_EQ(load.error, QStringLiteral("The artwork's layers hold 33,554,432 samples together; the layers of the "
                                         "pattern editor's canvas hold at most 24,000,000."));
    if (load.grewKb >= 0) {
        EXPECT_LT(load.grewKb, 64 * 1024) << "kB";
    }


    // A small artwork reads; with less memory free than it needs it does not.
    const QString small = writeTemp(dir, "small.mpw", artworkOf(2, 300, 200, true));
    artwork::Record record;
    QString error;
    ASSERT_TRUE(artwork::readFile(small, record, &error, nullptr)) << error.toStdString();
    ASSERT_EQ(record.layers.size(), 2u);
    EXPECT_EQ(record.layers[1].pattern.data->w, 300);
    EXPECT_TRUE(record.layers[1].pattern.data->hasSamples());
    artwork::ReadControl tight;
    tight.freeMemory = 1 << 20;
    EXPECT_FALSE(artwork::readFile(small, record, &error, nullptr, tight));
    // 120,000 samples at 10 bytes each: 1.14 MB.
    EXPECT_EQ(error, QStringLiteral("Not enough memory to open the artwork: it needs 2 MB, 1 MB are free."));
}

TEST(ArtworkLimits, AReadStopsWhenCancelledAndReportsItsProgress)
{
    QTemporaryDir dir;
    const QString path = writeTemp(dir, "four.mpw", artworkOf(4, 200, 100, true));
    // Counts what it is told; cancelled when asked.
    struct Progress : ProgressReporter
    {
        void setTotal(int t) override { total = t; }
        void setCount(int c) override { seen << c; }
        bool wasCancelled() const override { return cancel; }
        int total = 0;
        QList<int> seen;
        bool cancel = false;
    } progress;
    artwork::ReadControl control;
    control.progress = &progress;
    artwork::Record record;
    QString error;
    ASSERT_TRUE(artwork::readFile(path, record, &error, nullptr, control));
    // Four layers measured (up to half), four read, then the whole.
    EXPECT_EQ(progress.total, 1000);
    ASSERT_EQ(progress.seen.size(), 9);
    EXPECT_TRUE(std::is_sorted(progress.seen.begin(), progress.seen.end()));
    EXPECT_LE(progress.seen[3], 500);
    EXPECT_EQ(progress.seen.last(), 1000);
    progress.cancel = true;
    EXPECT_FALSE(artwork::readFile(path, record, &error, nullptr, control));
    EXPECT_EQ(error, QString::fromLatin1(artwork::cancelledText));
}


// Layers placed far apart, or far from the origin, in files of a few
// hundred bytes with right checksums: the canvas they would make is
// measured before anything is decoded or allocated, and the file is
// refused naming its span. Before, two 10 x 10 layers 2147483600 samples
// apart ended the program with std::bad_alloc, 60000 apart took gigabytes.
TEST(ArtworkLimits, LayersPlacedFarApartOrFarAwayAreRefusedBeforeAnythingIsMade)
{
    const struct
    {
        const char* file;
        const char* reason;
    } cases[] = {
        {"layers-2147483600-apart.mpw",
         "The artwork's layers span 2,147,483,610 x 2,147,483,610 samples; the pattern editor's canvas holds at most "
         "24,000,000 samples, 65,536 on a side."},
        {"layers-at-both-ends-of-int.mpw",
         "The artwork's layers span 4,294,967,296 x 4,294,967,296 samples; the pattern editor's canvas holds at most "
         "24,000,000 samples, 65,536 on a side."},
        {"layers-60000-apart.mpw",
         "The artwork's layers span 60,010 x 60,010 samples; the pattern editor's canvas holds at most 24,000,000 "
         "samples, 65,536 on a side."},
        {"layers-20000-apart.mpw",
         "The artwork's layers span 20,010 x 20,010 samples; the pattern editor's canvas holds at most 24,000,000 "
         "samples, 65,536 on a side."},
        {"layer-far-from-the-origin.mpw",
         "The artwork's layers lie at (2147483600, -2147483600), beyond the pattern editor's canvas."},
    };
    for (const auto& c : cases) {
        const MeasuredLoad load(regression(c.file));
        EXPECT_FALSE(load.ok) << c.file;
        EXPECT_EQ(load.error, QLatin1String(c.reason)) << c.file;
        EXPECT_EQ(load.layers, 0u) << c.file;
        if (load.grewKb >= 0) {
            EXPECT_LT(load.grewKb, 16 * 1024) << c.file << ": kB";
        }
    }

    // The first file, checked apart from the writer that made it: 439
    // bytes, its second layer record placed at 2147483600 (7F FF FF D0)
    // both ways, after its type (0) and a reserved 0.
    QFile first(regression("layers-2147483600-apart.mpw"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray bytes = first.readAll();
    EXPECT_EQ(bytes.size(), 439);
    EXPECT_TRUE(bytes.contains(QByteArray::fromHex("39940001" "0000" "00000000" "7fffffd0" "7fffffd0" "0000000a"
                                                    "0000000a")));
}

namespace {

// A relief of w x h samples, each one above the floor.
Pattern fullRelief(int w, int h)
{
    Pattern p = makePattern(w, h, [](int x, int y) { return 1 + (x + y) % 16000; });
    p.name = QStringLiteral("full");
    p.data->depth = 16384;
    return p;
}

} // namespace

// One limit for what the editor opens: the relief of an artwork (the
// bounds of its layers' non-zero samples together) is held to the samples
// a pattern file is held to and refused in the same words; the empty
// margin the editor keeps around a relief does not count, so a pattern at
// the limit, opened as the editor opens it and saved as an artwork, opens
// again.
TEST(ArtworkLimits, AReliefIsHeldToThePatternLimitAndTheEditorsMarginDoesNotCount)
{
    QTemporaryDir dir;
    // One layer of 6000 x 4000: before, it opened (8 s, 350 MB).
    const Pattern large = fullRelief(6000, 4000);
    const QString artworkPath = writeTemp(dir, "large.mpw", artworktest::layersAt({QPoint(0, 0)}, large));
    const MeasuredLoad load(artworkPath);
    EXPECT_FALSE(load.ok);
    EXPECT_EQ(load.layers, 0u);
    // The same relief as a pattern file is refused in the same words.
    const QString patternPath = dir.filePath(QStringLiteral("large.ptn"));
    ASSERT_TRUE(Pattern(large, true).save(patternPath));
    QString asPattern;
    EXPECT_FALSE(Pattern().loadForEditing(patternPath, Pattern::MaxEditorSamples, &asPattern));
    EXPECT_EQ(load.error.toStdString(),
              "The pattern has 24,000,000 samples (6000 x 4000); the pattern editor takes at most 6,000,000.");
    EXPECT_EQ(load.error, asPattern);
    if (load.grewKb >= 0) {
        EXPECT_LT(load.grewKb, 96 * 1024) << "kB"; // the layer's 48 MB, decoded once
    }

    // Two layers of 10 x 10 whose reliefs lie 3000 x 1990 apart: together
    // one more column than the limit.
    const QByteArray spread = artworktest::layersAt({QPoint(0, 0), QPoint(2991, 1990)}, fullRelief(10, 10));
    const MeasuredLoad apart(writeTemp(dir, "apart.mpw", spread));
    EXPECT_EQ(apart.error.toStdString(),
              "The pattern has 6,002,000 samples (3001 x 2000); the pattern editor takes at most 6,000,000.");

    // A relief of 3000 x 2000 opened as the editor opens a pattern (padded
    // to 3399 x 2399) and saved: it opens again.
    Host host;
    CanvasEdit editor(&host);
    editor.addPattern(0, 0, fullRelief(3000, 2000));
    ASSERT_EQ(editor.canvasRect().size(), QSize(3399, 2399));
    const QString saved = dir.filePath(QStringLiteral("at-limit.mpw"));
    QString error;
    ASSERT_TRUE(editor.save(saved, &error)) << error.toStdString();
    const MeasuredLoad again(saved);
    EXPECT_TRUE(again.ok) << again.error.toStdString();
    EXPECT_EQ(again.canvasSize, QSize(3399, 2399));
}
