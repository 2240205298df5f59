// links: shellcore
// Collection files of the pattern library. The first byte chooses the
// input's kind: even, a coded blob text (decoded, then read as a surface
// header; any bytes coded and decoded come back the same); odd, the bytes
// of a collection file, opened read-only and every surface row read with
// its detail.
#include "fuzz/FuzzCommon.h"

#include "relief/surface/Surface.h"
#include "shell/core/library/CollectionFile.h"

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
        QByteArray decoded = CollectionFile::decode(QString::fromLatin1(input));
        fuzz::require(CollectionFile::decode(CollectionFile::encode(input)) == input,
                      "coded bytes decode to themselves");
        QBuffer buffer(&decoded);
        Fio f(&buffer, Fio::Read);
        Surface s(Surface::Material);
        (void)s.loadHeader(&f);
        return 0;
    }
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.mpn"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(input) != input.size())
            return 0;
    }
    CollectionFile collection(path);
    collection.setReadOnly(true);
    if (collection.open(false)) {
        int read = 0;
        for (int id : collection.itemIds()) {
            if (++read > 64)
                break;
            if (Surface* s = collection.surface(id))
                (void)collection.loadDetail(s);
        }
    }
    return 0;
}
