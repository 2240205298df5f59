// links: library
// Collection files of the pattern library. The first byte chooses the
// input's kind: even, a coded blob text (decoded, then read as a surface
// header and a pattern header; any bytes coded and decoded come back the same); odd, the bytes
// of a collection file, opened read-only and every item row read with
// its detail, with the categories and tags.
#include "fuzz/FuzzCommon.h"

#include "relief/surface/Surface.h"
#include "library/collection/Collection.h"
#include "relief/pattern/Pattern.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include "foundation/io/Fio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    if (size < 1)
        return 0;
    const QByteArray input = fuzz::bytes(data + 1, size - 1);
    if ((data[0] & 1) == 0) {
        QByteArray decoded = library::Database::binaryDecode(QString::fromLatin1(input));
        fuzz::require(library::Database::binaryDecode(library::Database::binaryEncode(input)) == input,
                      "coded bytes decode to themselves");
        {
            QBuffer buffer(&decoded);
            Fio f(&buffer, Fio::Read);
            Surface s(Surface::Material);
            (void)s.loadHeader(&f);
        }
        QBuffer buffer(&decoded);
        Fio f(&buffer, Fio::Read);
        Pattern p;
        (void)p.loadHeader(&f);
        return 0;
    }
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.mpn"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(input) != input.size())
            return 0;
    }
    CollectionRef collection(Collection::open(path, false, nullptr, true));
    if (collection) {
        int read = 0;
        for (int id : collection->itemList()) {
            if (++read > 64)
                break;
            if (CollectionItem* item = collection->item(id))
                (void)collection->loadDetail(item);
        }
        for (int id : collection->categoryList())
            (void)collection->findCat(id);
        for (int id : collection->tagList())
            (void)collection->getTag(id);
    }
    collection.reset();
    // Opened for writing, as the browser opens the favourites: a file that
    // fails says which, and reading never changes a byte of it.
    QString error;
    library::DbFault fault = library::DbFault::None;
    CollectionRef writable(Collection::open(QUrl::fromLocalFile(path), false, &error, false, &fault, 50));
    fuzz::require(writable || error.contains(path), "a refused collection names its file");
    if (writable)
        for (int id : writable->itemList().mid(0, 64))
            if (CollectionItem* item = writable->item(id))
                (void)writable->loadDetail(item);
    writable.reset();
    QFile file(path);
    fuzz::require(file.open(QIODevice::ReadOnly) && file.readAll() == input, "reading leaves the file as it was");
    return 0;
}
