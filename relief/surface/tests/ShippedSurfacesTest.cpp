// The procedural textures and contours the program ships below its "data"
// folder, as the two-line surface text files: each of the numbered
// textures 1 to 22 exactly once, the repeating ones (whose look follows the
// interval) as textures, the ones that fit their carving as contours; every
// file reads as the surface its own two lines spell.
#include "relief/surface/Surface.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

const QString shipped = QStringLiteral(QEL_TEST_DATA "/../../share/data");

} // namespace

TEST(ShippedSurfaces, EveryNumberedTextureShipsOnceAsTheKindItIs)
{
    // The textures whose phases run with the interval; the rest depend on
    // the window alone.
    const QSet<int> repeating{1, 2, 3, 4, 5, 6, 22};
    QSet<int> numbers;
    QSet<QString> names;
    const struct
    {
        const char* folder;
        const char* keyword;
        Surface::Type type;
    } kinds[] = {{"textures", "QELTEXTURE", Surface::Texture}, {"contours", "QELCONTOUR", Surface::Contour}};
    for (const auto& kind : kinds) {
        const QDir folder(shipped + QLatin1Char('/') + QLatin1String(kind.folder));
        const QStringList files = folder.entryList({QStringLiteral("*.mps")}, QDir::Files);
        ASSERT_FALSE(files.isEmpty()) << kind.folder;
        for (const QString& file : files) {
            SCOPED_TRACE(file.toStdString());
            // The file read by hand: keyword and number, then the name.
            QFile f(folder.filePath(file));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QList<QByteArray> lines = f.readAll().split('\n');
            ASSERT_GE(lines.size(), 2);
            ASSERT_TRUE(lines[0].startsWith(kind.keyword));
            bool ok = false;
            const int n = lines[0].mid(int(qstrlen(kind.keyword))).toInt(&ok);
            ASSERT_TRUE(ok);
            const QString name = QString::fromLatin1(lines[1]).trimmed();
            EXPECT_TRUE(file.startsWith(QStringLiteral("%1-").arg(n, 2, 10, QLatin1Char('0'))));
            EXPECT_EQ(repeating.contains(n), kind.type == Surface::Texture) << n;
            EXPECT_FALSE(numbers.contains(n)) << "texture " << n << " twice";
            EXPECT_FALSE(names.contains(name)) << name.toStdString() << " twice";
            numbers.insert(n);
            names.insert(name);
            // Read by the library's reader: the same surface.
            QelPtr<Surface> s = Surface::load(folder.filePath(file), true);
            ASSERT_TRUE(s);
            EXPECT_EQ(s->type, kind.type);
            EXPECT_EQ(s->textureNumber, n);
            EXPECT_EQ(s->name(), name);
            // Its thumbnail is the relief it makes, not a flat field.
            const QImage thumb = s->itemThumb();
            ASSERT_FALSE(thumb.isNull());
            std::vector<unsigned short> heights(64 * 64);
            s->fill(heights.data(), 64, 64, 64 / 3.0f, 0, 0, nullptr);
            EXPECT_NE(*std::min_element(heights.begin(), heights.end()),
                      *std::max_element(heights.begin(), heights.end()));
        }
    }
    QSet<int> all;
    for (int n = 1; n <= 22; ++n)
        all.insert(n);
    EXPECT_EQ(numbers, all);
}
