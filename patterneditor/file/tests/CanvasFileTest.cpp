// The artwork file: the bytes of a one-layer file spelled out here field by
// field (the layer's pattern record is the pattern writer's own format,
// tested with the patterns), a save-load-save round trip, and bad files
// that fail with their message and leave the canvas as it was.
#include "foundation/io/Base32.h"
#include "foundation/io/EncryptedData.h"
#include "foundation/io/Fio.h"
#include "patterneditor/canvas/tests/CanvasTestUtil.h"
#include "patterneditor/file/tests/ArtworkBytes.h"

#include "tests/common/Fixture.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace canvastest;

namespace {

QByteArray savedBytes(const CanvasEdit& canvas)
{
    const QByteArray bytes = artworktest::saved(canvas);
    EXPECT_FALSE(bytes.isEmpty());
    return bytes;
}

QByteArray str(const char* s)
{
    const QByteArray b(s);
    return QByteArray::fromHex(QByteArray::number(b.size(), 16).rightJustified(4, '0')) + b;
}

QByteArray patternRecord(const Pattern& p)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Fio f(&buffer, Fio::Write);
    EXPECT_TRUE(p.save(&f, nullptr));
    return buffer.data();
}

// A canvas of one 3 x 2 layer at (5, -3), without padding.
void fillSmallCanvas(CanvasEdit& c)
{
    c.padding = false;
    c.name = QStringLiteral("Leaf");
    c.description = QString(""); // empty, not null
    c.widthInches = 2.5f;
    c.heightInches = 1.25f;
    c.depthScale = 0.25f;
    c.firstId = c.secondId = QStringLiteral("3");
    c.artworkId = QStringLiteral("4");
    c.addPattern(5, -3, makePattern(3, 2, [](int x, int y) { return 1 + x + 3 * y; }));
}

QString writeTemp(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

} // namespace

TEST(CanvasFile, BytesSpelledOutField)
{
    ASSERT_EQ(Base32(QStringLiteral("3")).toString(), QStringLiteral("3"));
    Host host;
    CanvasEdit canvas(&host);
    fillSmallCanvas(canvas);
    const Pattern& layerPattern = canvas.firstPattern()->pattern();

    const QByteArray header = QByteArray("QELW") + QByteArray::fromHex("0001" "00");
    // The size in inches is written as a reader takes it, from the last
    // layer: 3 and 2 samples at 128 a inch (the canvas's own 2.5 x 1.25 is
    // not what a reader would find).
    QByteArray record = QByteArray::fromHex("7723" "0002" "00000001") + str("Leaf") + str("") + str("0.0234375") +
                        str("0.015625") + str("0.25") + str("3") + str("3") + str("4") +
                        QByteArray::fromHex("0001" "00000001");
    record += QByteArray::fromHex("3994" "0001" "0000" "00000000" "00000005" "fffffffd" "00000003" "00000002");
    // The last layer's pattern is written under the artwork's name, which
    // a reader gives it.
    Pattern named(layerPattern);
    named.name = QStringLiteral("Leaf");
    record += patternRecord(named);
    // Last the checksum text: a string of Base32 digits. Its value is the
    // section digest of the record as the stream sees it (before the
    // pattern's scrambled sections are scrambled), which the stream's own
    // tests check; here it must be one string ending the file, and changing
    // any byte before it must fail the load (below).
    const QByteArray written = savedBytes(canvas);
    const QByteArray expected = header + record;
    EXPECT_TRUE(fixture::sameBytes(expected, written.left(expected.size())));
    const QByteArray checksum = written.mid(expected.size());
    ASSERT_GE(checksum.size(), 2);
    EXPECT_EQ((uchar(checksum[0]) << 8) | uchar(checksum[1]), checksum.size() - 2);
    for (char ch : checksum.mid(2))
        EXPECT_TRUE(Base32(QString(QLatin1Char(ch))).toString().size() == 1) << ch;
    fixture::writeIfAsked("artwork", "one-layer.mpw", written);
    const QByteArray stored = fixture::read("artwork", "one-layer.mpw");
    EXPECT_TRUE(fixture::sameBytes(written, stored));

    // The stored file loads into the same canvas and saves to the same bytes.
    QTemporaryDir dir;
    Host host2;
    CanvasEdit loaded(&host2);
    loaded.padding = false;
    QString error, warning;
    ASSERT_TRUE(loaded.load(fixture::path("artwork", "one-layer.mpw"), &error, &warning)) << error.toStdString();
    EXPECT_TRUE(warning.isEmpty());
    ASSERT_EQ(loaded.layers().size(), 1u);
    EXPECT_EQ(loaded.layers()[0]->rect(), QRect(5, -3, 3, 2));
    EXPECT_EQ(loaded.name, QStringLiteral("Leaf"));
    EXPECT_EQ(loaded.artworkId, QStringLiteral("4"));
    const auto* p = loaded.firstPattern();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(p->samples()[i], layerPattern.data->heights[size_t(i)]) << i;
}

TEST(CanvasFile, SaveLoadSaveIsByteIdentical)
{
    QTemporaryDir dir;
    Host host;
    CanvasEdit canvas(&host);
    canvas.name = QStringLiteral("Two layers");
    canvas.description = QStringLiteral("über");
    canvas.addPattern(0, 0, makePattern(40, 30, [](int x, int y) { return (x * y) % 900; }));
    canvas.addPattern(-20, 15, makePattern(10, 10, [](int x, int) { return 100 + x; }));
    // A stroke, so the samples are the editor's own and not only normalised.
    host.options.tool = EditorTool::Paint;
    host.options.toolHeight = 16384;
    CanvasViewport v;
    v.width = v.height = 2000;
    v.panX = v.panY = -1000;
    canvas.setViewport(v);
    int mode = canvas.mousePress({QPoint(210, 210), Qt::LeftButton, {}});
    canvas.mouseRelease({QPoint(210, 210), Qt::LeftButton, {}}, mode);
    canvas.takeSizeFromLastLayer();

    const QString path = dir.filePath("art.mpw");
    QString error;
    ASSERT_TRUE(canvas.save(path, &error)) << error.toStdString();
    EXPECT_EQ(canvas.fileName, path);
    EXPECT_FALSE(canvas.undoStack().isModified());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray first = file.readAll();

    Host host2;
    CanvasEdit loaded(&host2);
    QString warning;
    ASSERT_TRUE(loaded.load(path, &error, &warning)) << error.toStdString();
    EXPECT_EQ(loaded.fileName, path);
    ASSERT_EQ(loaded.layers().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(loaded.layers()[i]->rect(), canvas.layers()[i]->rect());
        const auto* a = static_cast<CanvasEdit::PatternObj*>(canvas.layers()[i]);
        const auto* b = static_cast<CanvasEdit::PatternObj*>(loaded.layers()[i]);
        EXPECT_TRUE(std::equal(a->samples(), a->samples() + size_t(a->width()) * a->height(), b->samples()));
    }
    EXPECT_EQ(loaded.description, canvas.description);
    EXPECT_EQ(loaded.artworkId, canvas.artworkId);
    EXPECT_EQ(loaded.canvasRect(), canvas.canvasRect());
    EXPECT_TRUE(fixture::sameBytes(first, savedBytes(loaded)));
}

TEST(CanvasFile, BadFilesFailAndChangeNothing)
{
    Host host;
    CanvasEdit source(&host);
    fillSmallCanvas(source);
    const QByteArray good = savedBytes(source);
    const int recordStart = 7, layerStart = good.indexOf(QByteArray::fromHex("3994"));
    const QByteArray lastDigit = good.right(1) == "2" ? "3" : "2";
    auto flipped = [&](int at) {
        QByteArray b = good;
        b[at] = char(b[at] ^ 0x20);
        return b;
    };
    auto replaced = [&](int at, const QByteArray& with) { return good.left(at) + with + good.mid(at + with.size()); };
    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* error; // null: any message
    } cases[] = {
        {"empty", QByteArray(), nullptr},
        {"project header", replaced(0, "QELB"), "Not a recognized project file"},
        {"record magic", replaced(recordStart, QByteArray::fromHex("7724")), nullptr},
        {"newer record", replaced(recordStart, QByteArray::fromHex("77230003")), nullptr},
        {"layer type 1", replaced(layerStart + 4, QByteArray::fromHex("0001")), "Unknown EditObj type!"},
        {"layer count huge", replaced(layerStart - 4, QByteArray::fromHex("7fffffff")), nullptr},
        {"name changed", flipped(recordStart + 10), "Checksum failed on CanvasEdit::load"},
        {"layer x changed", flipped(layerStart + 13), "Checksum failed on CanvasEdit::load"},
        {"checksum changed", good.left(good.size() - 1) + lastDigit, "Checksum failed on CanvasEdit::load"},
        {"pattern byte changed", flipped(layerStart + 40), nullptr},
    };
    QTemporaryDir dir;
    std::vector<std::pair<const char*, QByteArray>> all;
    for (const auto& c : cases)
        all.emplace_back(c.name, c.bytes);
    for (int cut : {1, 6, 9, recordStart + 20, layerStart + 10, layerStart + 60, int(good.size()) - 1})
        all.emplace_back("truncated", good.left(cut));
    for (size_t i = 0; i < all.size(); ++i) {
        const QString path = writeTemp(dir, QStringLiteral("bad%1.mpw").arg(i), all[i].second);
        CanvasEdit canvas(&host);
        canvas.name = QStringLiteral("untouched");
        QString error, warning;
        EXPECT_FALSE(canvas.load(path, &error, &warning)) << all[i].first;
        EXPECT_FALSE(error.isEmpty()) << all[i].first;
        EXPECT_TRUE(canvas.layers().empty()) << all[i].first;
        EXPECT_EQ(canvas.name, QStringLiteral("untouched")) << all[i].first;
        EXPECT_TRUE(canvas.fileName.isEmpty()) << all[i].first;
        if (i < std::size(cases) && cases[i].error) {
            EXPECT_EQ(error, QString::fromLatin1(cases[i].error)) << all[i].first;
        }
    }
}

TEST(CanvasFile, ExtraDataWarnsAndOldRecordsLoad)
{
    Host host;
    CanvasEdit source(&host);
    fillSmallCanvas(source);
    QTemporaryDir dir;
    const QString extra = writeTemp(dir, "extra.mpw", savedBytes(source) + "x");
    CanvasEdit canvas(&host);
    canvas.padding = false;
    QString error, warning;
    ASSERT_TRUE(canvas.load(extra, &error, &warning));
    EXPECT_EQ(warning, extra + ": (Warning) File contains unknown extra data -- read may not be complete");
    EXPECT_TRUE(canvas.fileName.isEmpty());
    EXPECT_EQ(canvas.layers().size(), 1u);

    // A version 1 record (no settings, identifiers or checksum) may hold only
    // patterns of the older data versions; this one holds a current one.
    QByteArray v1 = QByteArray("QELW") + QByteArray::fromHex("0001" "00" "7723" "0001" "00000000" "00000001");
    v1 += QByteArray::fromHex("3994" "0001" "0000" "00000000" "00000002" "00000003" "00000063" "00000063");
    v1 += patternRecord(source.firstPattern()->pattern());
    CanvasEdit old(&host);
    EXPECT_FALSE(old.load(writeTemp(dir, "v1.mpw", v1), &error, &warning));
    EXPECT_EQ(error, QStringLiteral("Invalid Pattern::Data version for CanvasVersion 2"));
    EXPECT_TRUE(old.layers().empty());
}

TEST(CanvasFile, SaveToABadPlaceLeavesNothing)
{
    Host host;
    CanvasEdit canvas(&host);
    fillSmallCanvas(canvas);
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(canvas.save(dir.path(), &error)); // a folder
    EXPECT_TRUE(error.startsWith(dir.path() + ": ")) << error.toStdString();
    const QString missing = dir.filePath("no/such/folder/a.mpw");
    EXPECT_FALSE(canvas.save(missing, &error));
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_TRUE(canvas.fileName.isEmpty());
}
