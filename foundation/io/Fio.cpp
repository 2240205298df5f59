/*
 * Reads and writes a binary stream over a C file or a QBuffer. The typed functions build on
 * readData and writeData, which pass the bytes through the running digests and scramblers, so
 * these see lengths and tags as well as contents. Above them sit records with a magic number and
 * version, and tags that let an object be stored once and referred to later. The first error text
 * is kept until reset() or rewind(). A reader must start and stop digests and scramblers at the
 * same byte positions as the writer did.
 */
#include "foundation/io/Fio.h"
#include "foundation/io/Lfsr.h"
#include "foundation/io/Md5.h"

#include <cmath>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QtDebug>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>

const char* const badMagic = "Corrupted or not a recognized format.";
const char* const badVersion =
    "File was written by a newer version of this software.\n"
    "Select 'Check For Updates' from the Help menu to upgrade.";

namespace {

// What went wrong on a buffer device, for setError(). Qt's buffers carry no
// status of their own, so the stream remembers the kind of the failed call.
enum DeviceStatus { DevOk = 0, DevReadError = 1, DevWriteError = 2, DevOpenError = 5 };

QString systemError(int err)
{
    const char* text = std::strerror(err);
    if (!text || !*text)
        return QStringLiteral("I/O Error");
    return QString::fromLocal8Bit(text);
}

using TagKey = QPair<const void*, unsigned short>;

TagKey idKey(int id, unsigned short magic)
{
    // A reader has only ids to look up, not the writer's addresses, so the id itself takes the
    // pointer's place in the key; it is never dereferenced.
    return TagKey(reinterpret_cast<const void*>(static_cast<intptr_t>(id)), magic);
}

} // namespace

Fio::Fio() = default;

Fio::Fio(const QString& path, Mode mode)
{
    open(path, mode);
}

Fio::Fio(QBuffer* buffer, Mode mode)
{
    open(buffer, mode);
}

Fio::~Fio()
{
    if (isOpen())
        close();
    clearTags();
}

void Fio::reset()
{
    m_error = QString();
    m_warningShown = false;
    m_notices.clear();
    // Ids count from 0 within each stream, so tags left from an earlier one must not remain when a
    // new one is opened.
    clearTags();
    m_owned.clear();
}

bool Fio::open(const QString& path, Mode mode)
{
    if (isOpen()) {
        setError(QStringLiteral("Already open"));
        return false;
    }
    reset();
    const char* fmode = mode == Read ? "rb" : mode == Write ? "wb" : "ab";
    m_file = std::fopen(QFile::encodeName(path).constData(), fmode);
    if (!m_file) {
        setError(systemError(errno));
        return false;
    }
    return true;
}

bool Fio::open(QBuffer* buffer, Mode mode)
{
    if (isOpen()) {
        setError(QStringLiteral("Already open"));
        return false;
    }
    reset();
    if (!buffer)
        return false;
    QIODevice::OpenMode flags = mode == Read    ? QIODevice::ReadOnly
                                : mode == Write ? (QIODevice::WriteOnly | QIODevice::Truncate)
                                                : (QIODevice::WriteOnly | QIODevice::Append);
    if (buffer->isOpen())
        buffer->close();
    if (!buffer->open(flags))
        return false;
    m_device = buffer;
    m_deviceStatus = DevOk;
    return true;
}

bool Fio::close()
{
    bool ok = true;
    if (m_file) {
        // fclose writes out what is still buffered, so a full disk may show up only here. The
        // handle is dropped even on failure, because a stream cannot be used after fclose, and
        // errno is saved before later calls can change it.
        if (std::fclose(m_file) != 0) {
            int err = errno;
            m_file = nullptr;
            setError(systemError(err));
            ok = false;
        }
        m_file = nullptr;
    } else if (m_device) {
        m_device->close();
        m_device = nullptr;
    } else {
        setError(QStringLiteral("File not open"));
        return false;
    }
    return ok;
}

bool Fio::flush()
{
    if (m_file) {
        if (std::fflush(m_file) != 0) {
            setError();
            return false;
        }
        return true;
    }
    if (m_device)
        return true; // a buffer holds everything already
    setError(QStringLiteral("File not open"));
    return false;
}

bool Fio::rewind()
{
    if (m_file) {
        std::rewind(m_file);
    } else if (m_device) {
        m_device->seek(0);
    } else {
        setError(QStringLiteral("File not open"));
        return false;
    }
    m_error = QString();
    return true;
}

long Fio::tell()
{
    if (m_file) {
        long pos = std::ftell(m_file);
        if (pos < 0)
            setError();
        return pos;
    }
    if (m_device)
        return long(m_device->pos());
    setError(QStringLiteral("File not open"));
    return -1;
}

bool Fio::seek(long offset)
{
    // Scramblers and digests depend on having seen the bytes in order, so a jump would put them
    // out of step with the data.
    if (filtersActive()) {
        setError(QStringLiteral("Seek not allowed with LFSR or MD5"));
        return false;
    }
    if (m_file) {
        if (std::fseek(m_file, offset, SEEK_SET) != 0) {
            setError();
            return false;
        }
        return true;
    }
    if (m_device) {
        if (offset < 0 || offset > m_device->size() || !m_device->seek(offset)) {
            setError(QStringLiteral("Invalid offset"));
            return false;
        }
        return true;
    }
    setError(QStringLiteral("File not open"));
    return false;
}

bool Fio::assertEOF()
{
    if (m_file) {
        if (std::fgetc(m_file) == EOF)
            return true;
    } else if (m_device) {
        if (m_device->atEnd())
            return true;
    } else {
        setError(QStringLiteral("File not open"));
        return false;
    }
    setError(QStringLiteral("Extra data at end-of-file"));
    return false;
}

qint64 Fio::remaining()
{
    if (m_file) {
        struct stat st;
        long pos = std::ftell(m_file);
        // A failed position or size query counts as nothing left, which makes checkCount refuse a
        // positive count of elements with a size.
        if (pos < 0 || fstat(fileno(m_file), &st) != 0)
            return 0;
        return st.st_size > pos ? qint64(st.st_size - pos) : 0;
    }
    if (m_device)
        return qMax<qint64>(0, m_device->size() - m_device->pos());
    return 0;
}

bool Fio::checkCount(qint64 count, qint64 elemSize)
{
    // Dividing instead of multiplying keeps a huge count from overflowing. With 10 bytes left and
    // elements of 4 bytes, 10 / 4 = 2, so a count of 3 is refused; an element size of 0 skips the
    // comparison.
    if (count < 0 || elemSize < 0 || (elemSize > 0 && count > remaining() / elemSize)) {
        setError(QString::fromLatin1(badMagic));
        return false;
    }
    return true;
}

bool Fio::readRaw(void* buffer, qint64 n)
{
    if (m_file) {
        // One item of n bytes either arrives whole or not at all: a file
        // that ran out and a file that failed both leave the item unread.
        if (std::fread(buffer, size_t(n), 1, m_file) == 1)
            return true;
        setError(QStringLiteral("Premature end-of-file"));
        return false;
    }
    if (m_device) {
        qint64 got = m_device->read(static_cast<char*>(buffer), n);
        if (got == n)
            return true;
        // A buffer that simply ran out holds a cut-short stream, as a file
        // would; only a failing device reports the device's error.
        if (got < 0 || !m_device->atEnd()) {
            m_deviceStatus = DevReadError;
            setError();
        } else {
            setError(QStringLiteral("Premature end-of-file"));
        }
        return false;
    }
    setError(QStringLiteral("File not open"));
    return false;
}

bool Fio::readData(void* buffer, qint64 n)
{
    if (n < 0) {
        setError(QStringLiteral("Negative read"));
        return false;
    }
    // fread returns 0 for an item size of 0, which readRaw would report as a premature end, so an
    // empty read is settled here without touching the medium.
    if (n == 0)
        return true;
    if (!readRaw(buffer, n))
        return false;
    auto* p = static_cast<unsigned char*>(buffer);
    // Unscrambling comes before the digests, so they cover the plain bytes, the same ones
    // writeData feeds them. Neither moves on when the raw read failed.
    for (auto& lfsr : m_lfsr)
        lfsr->crypt(p, size_t(n));
    for (auto& md5 : m_md5)
        md5->addData(p, size_t(n));
    return true;
}

bool Fio::writeData(const void* buffer, qint64 n)
{
    if (n < 0) {
        setError(QStringLiteral("Negative write"));
        return false;
    }
    if (n == 0)
        return true;
    try {
        // crypt works in place, so the bytes are copied first and the caller's buffer stays as it
        // was.
        m_scratch.assign(static_cast<const unsigned char*>(buffer),
                         static_cast<const unsigned char*>(buffer) + n);
    } catch (const std::bad_alloc&) {
        setError(QStringLiteral("Allocation failed"));
        return false;
    }
    unsigned char* p = m_scratch.data();
    for (auto& md5 : m_md5)
        md5->addData(p, size_t(n));
    // Scramblers run in the reverse of the reading order: with A started before B, writing applies
    // B then A, and reading undoes A then B.
    for (auto it = m_lfsr.rbegin(); it != m_lfsr.rend(); ++it)
        (*it)->crypt(p, size_t(n));
    if (m_file) {
        if (std::fwrite(p, size_t(n), 1, m_file) == 1)
            return true;
        setError();
        return false;
    }
    if (m_device) {
        if (m_device->write(reinterpret_cast<const char*>(p), n) == n)
            return true;
        m_deviceStatus = DevWriteError;
        setError();
        return false;
    }
    setError(QStringLiteral("File not open"));
    return false;
}

// ---- integers ----

bool Fio::writeByte(unsigned char v)
{
    return writeData(&v, 1);
}

bool Fio::writeShort(short v)
{
    // The high byte goes first, whatever the machine's own order: 0x1234 is stored as the bytes 12
    // 34.
    unsigned short u = static_cast<unsigned short>(v);
    unsigned char b[2] = {static_cast<unsigned char>(u >> 8), static_cast<unsigned char>(u)};
    return writeData(b, 2);
}

bool Fio::writeInt(int v)
{
    uint32_t u = static_cast<uint32_t>(v);
    unsigned char b[4] = {static_cast<unsigned char>(u >> 24), static_cast<unsigned char>(u >> 16),
                          static_cast<unsigned char>(u >> 8), static_cast<unsigned char>(u)};
    return writeData(b, 4);
}

bool Fio::readByte(unsigned char& v)
{
    // Reading into a local leaves the caller's variable unchanged when the read fails; the other
    // integer readers do the same.
    unsigned char b;
    if (!readData(&b, 1))
        return false;
    v = b;
    return true;
}

bool Fio::readByte(int& v)
{
    unsigned char b;
    if (!readByte(b))
        return false;
    v = b;
    return true;
}

bool Fio::readByte(unsigned int& v)
{
    unsigned char b;
    if (!readByte(b))
        return false;
    v = b;
    return true;
}

bool Fio::readByte(bool& v)
{
    unsigned char b;
    if (!readByte(b))
        return false;
    v = b != 0;
    return true;
}

bool Fio::readShort(unsigned short& v)
{
    unsigned char b[2];
    if (!readData(b, 2))
        return false;
    v = static_cast<unsigned short>((b[0] << 8) | b[1]);
    return true;
}

bool Fio::readShort(short& v)
{
    unsigned short u;
    if (!readShort(u))
        return false;
    v = static_cast<short>(u);
    return true;
}

bool Fio::readShort(int& v)
{
    unsigned short u;
    if (!readShort(u))
        return false;
    // Passing through short extends the sign: the bytes FF FE give -2 here, while the unsigned
    // overload below gives 65534.
    v = static_cast<short>(u);
    return true;
}

bool Fio::readShort(unsigned int& v)
{
    unsigned short u;
    if (!readShort(u))
        return false;
    v = u;
    return true;
}

bool Fio::readInt(unsigned int& v)
{
    unsigned char b[4];
    if (!readData(b, 4))
        return false;
    v = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
    return true;
}

bool Fio::readInt(int& v)
{
    unsigned int u;
    if (!readInt(u))
        return false;
    v = static_cast<int>(u);
    return true;
}

// ---- values ----

bool Fio::writeString(const QString& s)
{
    // A null string is marked by the length 0xFFFF and an empty one by 0, so the two stay distinct
    // after reading.
    if (s.isNull())
        return writeShort(short(0xFFFF));
    QByteArray utf8 = s.toUtf8();
    qsizetype len = utf8.indexOf('\0');
    if (len < 0)
        len = utf8.size();
    // The length counts UTF-8 bytes, not characters, and may be at most 0xFFFA, or 65530. Values
    // from 0xFFFB up are not lengths: readText takes 0xFFFF as null and the others as a newer
    // format.
    if (len >= 0xFFFB) {
        setError(QStringLiteral("String too long"));
        return false;
    }
    return writeShort(static_cast<short>(len)) && writeData(utf8.constData(), len);
}

bool Fio::readString(QString& s)
{
    QString text;
    if (!readText(text))
        return false;
    // The writer ends a text at its first U+0000, so a stored text holding
    // one was never written by us; taking it would save a shorter text.
    if (text.contains(QChar(0))) {
        setError(QString::fromLatin1(badMagic) + QStringLiteral(" (text holding a zero character)"));
        return false;
    }
    s = text;
    return true;
}

bool Fio::readText(QString& s)
{
    unsigned short len;
    if (!readShort(len))
        return false;
    if (len == 0xFFFF) {
        s = QString();
        return true;
    }
    if (len >= 0xFFFB) {
        setError(QString::fromLatin1(badVersion));
        return false;
    }
    if (len == 0) {
        s = QString(QLatin1String(""));
        return true;
    }
    // The length is at most 65530 at this point, so the allocation stays small even when the
    // stream is damaged.
    QByteArray bytes(len, Qt::Uninitialized);
    if (!readData(bytes.data(), len))
        return false;
    s = QString::fromUtf8(bytes);
    return true;
}

bool Fio::writeFloat(double v)
{
    // Ten significant digits are kept, so 1.0 / 3 comes back as 0.3333333333. The largest double,
    // 1.7976931348623157e+308, would round up to 1.797693135e+308, which is the case handled
    // below.
    QString text = QString::number(v, 'g', 10);
    // Ten digits round the largest doubles above the largest double, which
    // no reader takes: those are written as the largest ten-digit value
    // below it instead.
    if (std::isfinite(v) && !std::isfinite(text.toDouble()))
        text = QLatin1String(v < 0 ? "-1.797693134e+308" : "1.797693134e+308");
    return writeString(text);
}

bool Fio::readFloat(double& v)
{
    QString text;
    if (!readString(text))
        return false;
    bool ok = false;
    double d = text.toDouble(&ok);
    // Null and empty texts fail the conversion as well and are refused here.
    if (!ok) {
        setError(QString::fromLatin1(badMagic) + QStringLiteral(" (float conversion)"));
        return false;
    }
    v = d;
    return true;
}

bool Fio::readFloat(float& v)
{
    double d;
    if (!readFloat(d))
        return false;
    v = static_cast<float>(d);
    return true;
}

namespace {

// Reads a font's text as the toolkit writes it. A stored text ends at a
// character U+0000, so a text holding one was never written by us and is
// refused. A font without a family has an empty first field, which the
// toolkit does not parse by itself.
bool parseFont(const QString& text, QFont* font)
{
    // A text such as ",12,..." is parsed as "x,12,...", and the family x is cleared again
    // afterwards. Both callers pass a temporary font, so a failed parse does not touch the font
    // they were given.
    const bool noFamily = text.startsWith(QLatin1Char(','));
    if (text.isEmpty() || text.contains(QChar(0)) || !font->fromString(noFamily ? QLatin1Char('x') + text : text))
        return false;
    if (noFamily)
        font->setFamily(QString());
    return true;
}

} // namespace

bool Fio::writeFont(const QFont& font)
{
    // Only a text the reader takes is written: the text's fields are split
    // at commas and it ends at a U+0000, so neither is kept in the family or
    // the style name.
    auto plain = [](QString name) { return name.remove(QLatin1Char(',')).remove(QChar(0)); };
    // The copy is changed only where a name holds such a character: a family A,B is stored as AB,
    // and the caller's font keeps its name.
    QFont stored(font);
    if (plain(font.family()) != font.family())
        stored.setFamily(plain(font.family()));
    if (plain(font.styleName()) != font.styleName())
        stored.setStyleName(plain(font.styleName()));
    const QString text = stored.toString();
    // The text is parsed back with the reader's own function before anything is written, so a
    // refused font leaves no bytes in the stream.
    QFont check;
    if (!parseFont(text, &check)) {
        setError(QStringLiteral("Font cannot be stored: ") + text);
        return false;
    }
    return writeString(text);
}

bool Fio::readFont(QFont& font)
{
    QString text;
    // Read as stored: a font text holding a U+0000 is refused below, naming it.
    if (!readText(text))
        return false;
    QFont f;
    if (!parseFont(text, &f)) {
        setError(QStringLiteral("Unknown font: ") + QString(text).replace(QChar(0), QLatin1String("\\0")));
        return false;
    }
    font = f;
    return true;
}

bool Fio::writeImage(const QImage& image)
{
    // The picture is encoded in memory first, because its byte count has to precede the data.
    QByteArray png;
    QBuffer buf(&png);
    if (!buf.open(QIODevice::WriteOnly) || !image.save(&buf, "PNG")) {
        setError(QStringLiteral("Image encoding failure"));
        return false;
    }
    return writeInt(int(png.size())) && writeData(png.constData(), png.size());
}

bool Fio::readImage(QImage& image)
{
    int count;
    if (!readInt(count))
        return false;
    if (count < 0) {
        setError(QStringLiteral("Negative read"));
        return false;
    }
    // A count beyond what the medium still holds is a damaged stream; refuse
    // it before allocating.
    if (!checkCount(count))
        return false;
    QByteArray png(count, Qt::Uninitialized);
    if (!readData(png.data(), count))
        return false;
    QImage img;
    if (!img.loadFromData(png, "PNG")) {
        setError(QStringLiteral("Image decode failure"));
        return false;
    }
    image = img;
    return true;
}

// ---- records and tags ----

bool Fio::writeMagic(unsigned short magic, unsigned short version)
{
    return writeShort(short(magic)) && writeShort(short(version));
}

bool Fio::readMagic(unsigned short& magic, unsigned short& version)
{
    unsigned short m, v;
    if (!readShort(m) || !readShort(v))
        return false;
    magic = m;
    version = v;
    return true;
}

// Returns the stored version, from 1 to maxVersion, which tells the caller which layout follows; 0
// means failure, with the error set.
unsigned short Fio::readVerifyMagic(unsigned short magic, unsigned short maxVersion)
{
    unsigned short m, v;
    if (!readMagic(m, v))
        return 0;
    if (m != magic) {
        qWarning("FIO readVerify: bad magic %04x / %04x", m, magic);
        setError(QString::fromLatin1(badMagic));
        return 0;
    }
    if (v > maxVersion) {
        qWarning("FIO readVerify: bad version %d / %d", v, maxVersion);
        setError(QString::fromLatin1(badVersion));
        return 0;
    }
    // Versions start at 1; a 0 would read as failure without any text.
    if (v == 0) {
        setError(QString::fromLatin1(badMagic));
        return 0;
    }
    return v;
}

// The first tag for an object takes a new id and sets alreadyWritten to false, which tells the
// caller that the contents still have to follow. Later tags for the same address and magic repeat
// the id with alreadyWritten true. Writing A, B, A gives ids 0, 1, 0.
bool Fio::writeTag(unsigned short magic, const void* object, bool& alreadyWritten)
{
    if (!object) {
        setError(QStringLiteral("interal error: getRef null ref"));
        return false;
    }
    TagKey key(object, magic);
    Ref* ref = m_tags.value(key, nullptr);
    if (!ref) {
        // The size is taken before the insertion, so ids run 0, 1, 2 and so on across all magic
        // numbers. m_tags owns the Ref but not the object.
        ref = new Ref{magic, const_cast<void*>(object), int(m_tags.size()), false};
        m_tags.insert(key, ref);
    }
    if (!writeInt(ref->id))
        return false;
    alreadyWritten = ref->written;
    ref->written = true;
    return true;
}

// An id equal to the tag count announces a new object: object comes back null, and the caller has
// to build it and register it with setTag. Registration must follow the order in which the writer
// tagged, so a parent is registered before its children are read; otherwise a child's id 1 would
// meet a count of 0 and be refused.
bool Fio::readTag(unsigned short magic, void*& object)
{
    unsigned int uid;
    if (!readInt(uid))
        return false;
    const qint64 count = m_tags.size();
    // The unsigned id is widened for the comparisons, so 0xFFFFFFFF counts as a huge number and
    // not as -1.
    if (qint64(uid) == count) {
        object = nullptr;
        return true;
    }
    int id = static_cast<int>(uid);
    if (qint64(uid) < count) {
        // The magic is part of the key, so an id registered for another kind of object is not
        // found.
        if (Ref* ref = m_tags.value(idKey(id, magic), nullptr)) {
            if (ref->magic != magic) {
                qWarning("FIO readTag: bad magic %04x / %04x", ref->magic, magic);
                setError(QString::fromLatin1(badMagic));
                return false;
            }
            if (ref->id != id) {
                qWarning("FIO readTag: bad id %04d / %04d", ref->id, id);
                setError(QString::fromLatin1(badMagic));
                return false;
            }
            object = ref->object;
            return true;
        }
        setError(QStringLiteral("internal error: missing reference"));
        return false;
    }
    qWarning("FIO readTag: bad id %u / %lld", uid, count);
    setError(QString::fromLatin1(badMagic));
    return false;
}

// The id comes from the tag count, matching the numbering in writeTag. object is not checked here,
// so an id can be taken first and given its object by the overload below.
bool Fio::setTag(unsigned short magic, void* object, int& id)
{
    int next = int(m_tags.size());
    TagKey key = idKey(next, magic);
    if (m_tags.contains(key)) {
        setError(QStringLiteral("internal error: tag multiply set"));
        return false;
    }
    m_tags.insert(key, new Ref{magic, object, next, true});
    id = next;
    return true;
}

bool Fio::setTag(int id, unsigned short magic, void* object)
{
    Ref* ref = m_tags.value(idKey(id, magic), nullptr);
    if (!ref) {
        setError(QStringLiteral("internal error: setTag invalid id"));
        return false;
    }
    if (!object) {
        setError(QStringLiteral("internal error: setTag null ref"));
        return false;
    }
    ref->object = object;
    return true;
}

bool Fio::findTag(unsigned short magic, const void* object) const
{
    // A writer's tags are keyed by address and found at once; a reader's are keyed by id, so they
    // need the walk over the entries.
    if (m_tags.contains(TagKey(object, magic)))
        return true;
    for (const Ref* ref : m_tags)
        if (ref->magic == magic && ref->object == object)
            return true;
    return false;
}

int Fio::tagOf(unsigned short magic, const void* object) const
{
    if (const Ref* ref = m_tags.value(TagKey(object, magic), nullptr))
        return ref->id;
    for (const Ref* ref : m_tags)
        if (ref->magic == magic && ref->object == object)
            return ref->id;
    return -1;
}

void Fio::clearTags()
{
    qDeleteAll(m_tags);
    m_tags.clear();
}

// ---- errors ----

void Fio::setError(const QString& text)
{
    // The first error wins, since later ones are often only its consequences. A null text is
    // stored as an empty one, because a null m_error means that nothing has failed.
    if (m_error.isNull())
        m_error = text.isNull() ? QLatin1String("") : text;
}

// Must follow the failed call directly: for files the text comes from errno, which the next
// library call may change.
void Fio::setError()
{
    if (m_file) {
        setError(systemError(errno));
    } else if (m_device) {
        switch (m_deviceStatus) {
        case 1: setError(QStringLiteral("Could not read from the device")); break;
        case 2: setError(QStringLiteral("Could not write to the device")); break;
        case 3: setError(QStringLiteral("A fatal error occurred")); break;
        case 5: setError(QStringLiteral("Could not open the device")); break;
        case 6: setError(QStringLiteral("The operation was aborted")); break;
        case 7: setError(QStringLiteral("The operation timed out")); break;
        default: setError(QStringLiteral("I/O Error")); break;
        }
    } else {
        setError(QStringLiteral("File not open"));
    }
}

// ---- digests and scramblers ----

void Fio::startMd5()
{
    m_md5.push_back(std::make_unique<Md5>());
}

// Digests nest, and the one started last ends first. Checksum calls this before its text passes
// through the stream, so that text is left out of its own digest but still enters the outer ones.
QString Fio::getMd5()
{
    if (m_md5.empty())
        return QString();
    QString digest = m_md5.back()->finish();
    m_md5.pop_back();
    return digest;
}

void Fio::startEncrypt(uint32_t seed)
{
    m_lfsr.push_back(std::make_unique<Lfsr>(seed));
}

// Scramblers nest like digests: the one started last is dropped, and a call with none running does
// nothing.
void Fio::stopEncrypt()
{
    if (!m_lfsr.empty())
        m_lfsr.pop_back();
}

// ---- utility ----

bool Fio::updateDirectoryTimestamp(const QString& path)
{
    // Touch the folder itself: no temporary file that could clobber a user's
    // file of the same name, and no following of a link in its place.
    QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    // Passing no times sets both the access and the modification time to now. The folder is the
    // one holding path: for /a/b/c.txt it is /a/b.
    return utimensat(AT_FDCWD, dir.constData(), nullptr, AT_SYMLINK_NOFOLLOW) == 0;
}
