// The materials seed and the user's materials collection made from it: the
// seed holds the default material, read-only, with its parameters as the
// surfacing dialog's defaults spell them; a missing collection becomes a
// byte-for-byte copy of the seed (or an empty collection without one); an
// existing file is never touched.
#include "library/collection/Collection.h"
#include "library/collection/MaterialsSeed.h"
#include "library/tests/LibraryTestUtil.h"
#include "relief/surface/Material.h"
#include "relief/surface/Surface.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(MaterialsSeed, TheSeedHoldsTheDefaultMaterialReadOnly)
{
    QTemporaryDir dir;
    const QString seed = dir.filePath(QString::fromLatin1(library::kMaterialsSeed));
    QString error;
    ASSERT_TRUE(library::writeMaterialsSeed(seed, &error)) << error.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"materials.src"}) << "no scratch file left";
    // Read as a collection of its own kind.
    EXPECT_EQ(libtest::rows(seed, "SELECT Name, Type FROM Item"), QStringList{"Default|Material"});
    CollectionRef c(Collection::open(seed, false));
    ASSERT_TRUE(c);
    const QList<int> ids = c->itemListOfType(QStringLiteral("Material"));
    ASSERT_EQ(ids.size(), 1);
    auto* s = dynamic_cast<Surface*>(c->item(ids[0]));
    ASSERT_TRUE(s && s->material);
    EXPECT_EQ(s->type, Surface::Material);
    EXPECT_EQ(s->name(), QStringLiteral("Default"));
    EXPECT_TRUE(s->readOnly);
    EXPECT_EQ(s->itemCategory(), 0);
    // The defaults, spelled out: 4 noise cells across the 256-sample
    // preview each way, 4 octaves, smoothing, 25 % persistence, no
    // threshold, scale 20, no blur, no cosine filter.
    const ::Material& m = *s->material;
    EXPECT_DOUBLE_EQ(m.hFrequency, 4.0 / 256);
    EXPECT_DOUBLE_EQ(m.vFrequency, 4.0 / 256);
    EXPECT_EQ(m.octaves, 4);
    EXPECT_TRUE(m.smoothing);
    EXPECT_DOUBLE_EQ(m.persistence, 0.25);
    EXPECT_DOUBLE_EQ(m.threshold, 0.0);
    EXPECT_EQ(m.scale, 20);
    EXPECT_EQ(m.blur, 0);
    EXPECT_FALSE(m.cosineFilter);
    EXPECT_FALSE(s->itemThumb().isNull());
}

TEST(MaterialsSeed, AMissingCollectionIsMadeFromTheSeedAndAnExistingOneIsLeftAlone)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    const QString seed = QDir(data).filePath(QString::fromLatin1(library::kMaterialsSeed));
    ASSERT_TRUE(library::writeMaterialsSeed(seed, nullptr));
    const QString materials = dir.filePath(QStringLiteral("materials.mpn"));
    QString error;
    ASSERT_TRUE(library::ensureMaterials(materials, data, &error)) << error.toStdString();
    EXPECT_EQ(libtest::bytesOf(materials), libtest::bytesOf(seed));

    // Existing, readable or not: untouched.
    QFile::remove(materials);
    QFile junk(materials);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a collection at all");
    junk.close();
    EXPECT_TRUE(library::ensureMaterials(materials, data, &error));
    EXPECT_EQ(libtest::bytesOf(materials), QByteArray("not a collection at all"));

    // Without a seed: an empty collection.
    QFile::remove(materials);
    ASSERT_TRUE(library::ensureMaterials(materials, dir.filePath(QStringLiteral("nowhere")), &error));
    CollectionRef c(Collection::open(materials, false));
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->itemList().isEmpty());

    // A folder that cannot take the file: false, with the reason.
    EXPECT_FALSE(library::ensureMaterials(dir.filePath(QStringLiteral("no/such/folder/materials.mpn")), data, &error));
    EXPECT_FALSE(error.isEmpty());
}
