#include "foundation/io/EncryptedData.h"
#include "foundation/io/Fio.h"

bool Checksum::writeText(Fio* f)
{
    return f->writeString(textOf(f->getMd5()));
}

bool Checksum::verifyText(Fio* f, const QString& failMessage)
{
    // A null expected text (no digest was running) never matches.
    const QString expected = textOf(f->getMd5());
    QString stored;
    if (!f->readString(stored) || expected.isNull() || stored != expected) {
        f->setError(failMessage);
        return false;
    }
    return true;
}
