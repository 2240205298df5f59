#include "shell/core/imports/TracingImage.h"

#include "model/board/Board.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString writePng(const QTemporaryDir& dir, const QString& name, int w, int h, int dotsPerMeter)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

} // namespace

// The board is the picture's size in cells at the picture's resolution:
// 3937 dots per metre is 100 dpi (99.9998), not 99.
TEST(TracingImage, ABoardOfThePicturesSizeAtItsResolution)
{
    QTemporaryDir dir;
    TracingImage t;
    ASSERT_TRUE(t.read(writePng(dir, QStringLiteral("a.png"), 300, 200, 3937)).isNull());
    EXPECT_EQ(t.unitsPerInch, 100);
    EXPECT_EQ(t.image.size(), QSize(300, 200));
    const auto board = t.makeBoard();
    EXPECT_EQ(board->upm, 100);
    EXPECT_EQ(board->measureSystem, Inches);
    EXPECT_EQ(board->faceWidth(0), 300);
    EXPECT_EQ(board->faceHeight(0), 200);
    EXPECT_EQ(board->faceThickness(0), 96);
    EXPECT_TRUE(board->name.isNull());

    // The same picture from memory.
    QFile file(dir.filePath(QStringLiteral("a.png")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    TracingImage m;
    ASSERT_TRUE(m.readBytes(file.readAll()).isNull());
    EXPECT_EQ(m.unitsPerInch, 100);
    EXPECT_EQ(m.image, t.image);
}

// Files that cannot become a board say why and leave nothing behind.
TEST(TracingImage, FilesThatCannotBecomeABoardSayWhy)
{
    QTemporaryDir dir;
    QFile junk(dir.filePath(QStringLiteral("junk.png")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("\x89PNG\r\n\x1a\n not really");
    junk.close();
    // A PNG header (with its checksum) claiming 100000 x 100000 pixels, then
    // an empty data chunk: the size is known, the pixels never come.
    QFile huge(dir.filePath(QStringLiteral("huge.png")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    huge.write(QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000186a0000186a0080200000027309c9f"
                                   "000000004944415435af061e"));
    huge.close();
    const struct
    {
        QString path;
        const char* says;
    } cases[] = {
        {dir.filePath(QStringLiteral("missing.png")), "could not be read"},
        {junk.fileName(), "could not be read"},
        {huge.fileName(), "too large for a board (100000 x 100000 pixels)"},
        // 5000 dpi is more than a board's 2048 units per inch.
        {writePng(dir, QStringLiteral("fine.png"), 4, 4, 196850), "resolution of 5000 dots per inch"},
    };
    for (const auto& c : cases) {
        TracingImage t;
        const QString why = t.read(c.path);
        EXPECT_TRUE(why.contains(QLatin1String(c.says))) << c.path.toStdString() << ": " << why.toStdString();
        EXPECT_TRUE(t.image.isNull());
        EXPECT_EQ(t.unitsPerInch, 0);
    }
}
