// links: foundation
// The object stream's primitives, the file header and the small records
// built on them (dimensions, transform matrices). The first byte gives the
// number of steps, the next bytes choose each step (a primitive read, a tag,
// a digest or scrambler section, a record), and the rest is the stream. A
// real or a font read is written, and that reads and writes again to the
// same text.
#include "fuzz/FuzzCommon.h"

#include "foundation/io/Fio.h"
#include "foundation/math/Dim.h"
#include "foundation/math/Quat.h"
#include "foundation/math/TransformMatrix.h"

#include <QFont>
#include <QImage>
#include <QString>

namespace {

// Writes with `write`, reads that back with `read` and writes again: the
// two texts must be the same.
template <typename T>
void comesBack(const T& value, bool (Fio::*write)(const T&), bool (Fio::*read)(T&), const char* property)
{
    auto save = [&](const T& v) {
        QByteArray out("");
        QBuffer b(&out);
        Fio w(&b, Fio::Write);
        const bool ok = (w.*write)(v);
        w.close();
        return ok ? out : QByteArray();
    };
    const QByteArray first = save(value);
    fuzz::require(!first.isNull(), property, QStringLiteral("no save"));
    QByteArray copy = first;
    QBuffer b(&copy);
    Fio r(&b, Fio::Read);
    T back;
    fuzz::require((r.*read)(back), property, r.errorText());
    fuzz::require(save(back) == first, property, QString::fromLatin1(first.toHex(' ')));
}

void realComesBack(double v)
{
    QByteArray out("");
    QBuffer b(&out);
    Fio w(&b, Fio::Write);
    w.writeFloat(v);
    w.close();
    QByteArray copy = out;
    QBuffer rb(&copy);
    Fio r(&rb, Fio::Read);
    double back = 0;
    fuzz::require(r.readFloat(back), "a real written reads back", QString::fromLatin1(out.toHex(' ')));
}

void fontComesBack(const QFont& font)
{
    comesBack<QFont>(font, &Fio::writeFont, &Fio::readFont, "a font written reads back as itself");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    fuzz::Input in(data, size);
    const unsigned steps = in.byte() % 33;
    unsigned ops[32];
    for (unsigned i = 0; i < steps; ++i)
        ops[i] = in.byte();
    QByteArray stream(reinterpret_cast<const char*>(in.data()), qsizetype(in.size()));
    QBuffer buffer(&stream);
    Fio f(&buffer, Fio::Read);

    if (steps == 0) {
        Fio::Header header;
        if (header.load(&f))
            (void)header.getProperty(1);
        return 0;
    }
    // Objects that tags point at live as long as the stream.
    int objects[4] = {};
    unsigned digests = 0, scramblers = 0;
    for (unsigned i = 0; i < steps; ++i) {
        const unsigned op = ops[i];
        switch (op % 22) {
        case 0: { unsigned char v; f.readByte(v); break; }
        case 1: { short v; f.readShort(v); break; }
        case 2: { unsigned int v; f.readInt(v); break; }
        case 3: { QString s; f.readString(s); break; }
        case 4: { double v; if (f.readFloat(v)) realComesBack(v); break; }
        case 5: { float v; f.readFloat(v); break; }
        case 6: { QFont font; if (f.readFont(font)) fontComesBack(font); break; }
        case 7: { QImage image; f.readImage(image); break; }
        case 8: { Quat q; f.readQuat(q); break; }
        case 9: { unsigned short m, v; f.readMagic(m, v); break; }
        case 10: f.readVerifyMagic(0x1234, op >> 5); break;
        case 11: {
            void* object = nullptr;
            if (f.readTag(0x4242, object) && !object) {
                int id = 0;
                f.setTag(0x4242, &objects[op >> 6], id);
            }
            break;
        }
        case 12: f.checkCount(qint64(op) << (op & 31), 1 + (op >> 6)); break;
        case 13: { char raw[64]; f.readData(raw, qint64(op % 64)); break; }
        case 14:
            if (digests < 4) {
                f.startMd5();
                ++digests;
            }
            break;
        case 15:
            if (digests) {
                (void)f.getMd5();
                --digests;
            }
            break;
        case 16:
            if (scramblers < 4) {
                f.startEncrypt(0x9E3779B9u * op);
                ++scramblers;
            }
            break;
        case 17:
            if (scramblers) {
                f.stopEncrypt();
                --scramblers;
            }
            break;
        case 18: f.seek(long(op) * 3); break;
        case 19: {
            Fio::Header header;
            header.load(&f);
            break;
        }
        case 20: { Dim d; d.load(&f); break; }
        case 21: { TransformMatrix m; TransformMatrix::load(&f, &m); break; }
        }
    }
    (void)f.assertEOF();
    (void)f.tell();
    (void)f.remaining();
    return 0;
}
