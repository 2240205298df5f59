// links: foundation
// Coded key texts and protected sections. Mode 0: the input is a key text
// (DetailKey seeds, records of any form decoded, check characters). Mode 1:
// the input is a stream holding nested protected sections (head, key text,
// scrambled body, checksum text), read the way records read them.
#include "fuzz/FuzzCommon.h"

#include "foundation/io/EncryptedData.h"
#include "foundation/io/Fio.h"

#include <QString>

namespace {

void keyText(const QByteArray& raw)
{
    const QString text = QString::fromLatin1(raw);
    uint32_t seed = 0;
    (void)DetailKey::seedOf(text, seed);
    (void)EncryptedData::verifyChecksum(text);
    if (std::unique_ptr<EncryptedData> record = EncryptedData::create(text)) {
        (void)record->decrypt();
        const unsigned n = record->getFieldCount();
        for (unsigned i = 0; i < n; ++i) {
            (void)record->getFieldUint(i);
            (void)record->getField32(i);
        }
    }
    Checksum coded(EncryptedData::FormChecksum, text);
    (void)coded.getField32(0);
    (void)Checksum::textOf(text);
    (void)EncryptedData::decryptDecimal(text);
}

// A section: u16 head, key text, then under its scrambler a byte that says
// whether a nested section follows, a byte of data, and its checksum text.
bool section(Fio& f, int depth)
{
    unsigned short magic = 0, version = 0;
    QString key;
    uint32_t seed = 0;
    f.startMd5();
    if (!f.readMagic(magic, version) || !f.readString(key) || !DetailKey::seedOf(key, seed)) {
        (void)f.getMd5();
        return false;
    }
    f.startEncrypt(seed);
    unsigned char nested = 0, value = 0;
    bool ok = f.readByte(nested);
    if (ok && nested && depth < 4)
        ok = section(f, depth + 1);
    ok = ok && f.readByte(value);
    f.stopEncrypt();
    if (!ok) {
        (void)f.getMd5();
        return false;
    }
    return Checksum::verifyText(&f, QStringLiteral("Checksum failed"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    if (size < 1)
        return 0;
    QByteArray rest = fuzz::bytes(data + 1, size - 1);
    if (data[0] & 1) {
        QBuffer buffer(&rest);
        Fio f(&buffer, Fio::Read);
        if (section(f, 0))
            (void)f.assertEOF();
    } else {
        keyText(rest);
    }
    return 0;
}
