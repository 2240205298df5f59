// Artwork files that lie about their layers: every checksum is checked and
// the samples counted before any sample map is decoded, so a file of many
// large layers with a wrong checksum, or one declaring more samples than
// the editor takes or the memory holds, ends at once with a message and
// takes no memory to speak of; a read can be cancelled between layers.
#include "foundation/io/EncryptedData.h"
#include "foundation/io/Fio.h"
#include "patterneditor/canvas/tests/CanvasTestUtil.h"
#include "patterneditor/file/ArtworkFile.h"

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
    Pattern pattern(QStringLiteral("layer"));
    QByteArray packed;
    if (rightChecksum) {
        pattern.data = new Pattern::Data(w, h, nullptr, true);
        pattern.data->depth = 16384;
    } else {
        packed = packedZeros(size_t(w) * size_t(h));
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Fio f(&buffer, Fio::Write);
    Fio::Header(Fio::FileArtwork, 1).save(&f);
    f.startMd5();
    f.writeMagic(artwork::CanvasMagic, artwork::CanvasVersion);
    f.writeInt(0);
    for (int i = 0; i < 3; ++i)
        f.writeString(QStringLiteral("1"));
    f.writeShort(1);
    f.writeInt(count);
    for (int i = 0; i < count; ++i) {
        f.writeMagic(artwork::LayerMagic, artwork::LayerVersion);
        f.writeShort(0);
        for (int v : {0, 0, 0, w, h})
            f.writeInt(v);
        if (rightChecksum)
            Pattern(pattern, true).save(&f, nullptr);
        else
            writeOldPattern(f, w, h, i, packed);
    }
    Checksum::writeText(&f);
    QByteArray bytes = buffer.data();
    if (!rightChecksum)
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

// The process's peak resident memory in kB since the last reset, where the
// system keeps one (-1 elsewhere).
struct PeakMemory
{
    bool reset()
    {
        QFile f(QStringLiteral("/proc/self/clear_refs"));
        return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
    }
    static qint64 kb(const char* field)
    {
        QFile f(QStringLiteral("/proc/self/status"));
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        for (QByteArray line = f.readLine(); !line.isEmpty(); line = f.readLine())
            if (line.startsWith(field))
                return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
        return -1;
    }
    qint64 now() const { return kb("VmRSS:"); }
    qint64 peak() const { return kb("VmHWM:"); }
};

// Loads path into a fresh canvas, measuring the memory the load took on
// top of what the process held. (How long a refusal takes is a figure of
// bench_pattern_editor, with the load of the machine beside it.)
struct MeasuredLoad
{
    explicit MeasuredLoad(const QString& path)
    {
        Host host;
        CanvasEdit canvas(&host);
        PeakMemory memory;
        const bool measured = memory.reset();
        const qint64 before = memory.now();
        QString warning;
        ok = canvas.load(path, &error, &warning);
        grewKb = measured ? memory.peak() - before : -1;
        layers = canvas.layers().size();
    }
    bool ok = false;
    QString error;
    qint64 grewKb = 0;
    size_t layers = 0;
};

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
    EXPECT_EQ(load.error, QStringLiteral("The artwork's layers hold 33,554,432 samples; the pattern editor takes "
                                         "at most 24,000,000."));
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

