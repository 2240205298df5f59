// links: library
// The preview cache file in the library folder: any bytes are opened as
// the cache (made anew when they are no cache of this version) and every
// table is read; the preview builder starts on it (blacklist and crash
// guard). The same bytes are also read as a stored thumbnail bundle.
#include "fuzz/FuzzCommon.h"

#include "library/preview/PreviewBuilder.h"
#include "library/preview/PreviewDB.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("previewCache"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            return 0;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<QImage> thumbs = library::PreviewBuilder::decodeBundle(bytes);
    fuzz::require(thumbs.size() <= qsizetype(size) / 4, "a bundle holds no more images than its bytes allow");
    {
        library::PreviewBuilder builder(path, false, QString());
        (void)builder.getCompositeSubImage(QStringLiteral("/x.mpn"), 1, QSize(64, 64));
    }
    library::PreviewDB db;
    if (db.openCache(path)) {
        fuzz::require(db.getValues(QStringLiteral("previewInfo"), QStringLiteral("version")).value(0).toInt() == 3,
                      "an open cache is of version 3");
        for (const auto& [table, definitions] : library::PreviewDB::tables())
            (void)db.getValues(table, definitions.first().section(QLatin1Char(' '), 0, 0));
    }
    return 0;
}
