/*
 * Moves a file header between memory and a stream and keeps its properties. Saving and loading
 * share one table of letters, so a type written by one is recognised by the other. Both stop at
 * the first failed stream call and return false. Lookup, replacement and removal by id act on the
 * first match in a list kept in insertion order.
 */
#include "foundation/io/Fio.h"

#include <cstring>

namespace {

// Indexed by FileType, so the order must follow the enum; the null entry belongs to FileNone,
// which save refuses and load skips.
const char* const kTypeBytes[] = {nullptr, "QELB", "QELJ", "QELP", "QELS", "QELW"};

} // namespace

Fio::Header::Header(FileType type, int version) : m_type(type), m_version(version) {}

Fio::Header::~Header() = default;

bool Fio::Header::save(Fio* f) const
{
    if (m_type < FileProject || m_type > FileArtwork) {
        f->setError(QStringLiteral("internal error: unknown FioHeader type"));
        return false;
    }
    if (!f->writeData(kTypeBytes[m_type], 4) || !f->writeShort(short(m_version)))
        return false;
    for (const auto& p : m_properties)
        if (!f->writeByte(p->id) || !f->writeString(p->value))
            return false;
    // Zero ends the list, so a property stored under id 0 would cut it short for load.
    return f->writeByte(0);
}

bool Fio::Header::load(Fio* f)
{
    char bytes[4];
    if (!f->readData(bytes, 4))
        return false;
    FileType type = FileNone;
    for (int t = FileProject; t <= FileArtwork; ++t)
        if (std::memcmp(bytes, kTypeBytes[t], 4) == 0)
            type = FileType(t);
    if (type == FileNone) {
        f->setError(QString::fromLatin1(badMagic));
        return false;
    }
    int version;
    if (!f->readShort(version))
        return false;
    // Members stay untouched until letters and version are read; a failure further down leaves the
    // new type and version with the properties read so far.
    m_type = type;
    m_version = version;
    m_properties.clear();
    for (;;) {
        unsigned char id;
        if (!f->readByte(id))
            return false;
        if (id == 0)
            return true;
        auto p = std::make_unique<Property>();
        p->id = id;
        if (!f->readString(p->value))
            return false;
        m_properties.push_back(std::move(p));
    }
}

Fio::Property* Fio::Header::findProperty(PropertyId id) const
{
    // Each property has its own allocation, so the returned pointer survives growth of the list,
    // until that property is deleted or load clears them.
    for (const auto& p : m_properties)
        if (p->id == id)
            return p.get();
    return nullptr;
}

QString Fio::Header::getProperty(PropertyId id) const
{
    const Property* p = findProperty(id);
    return p ? p->value : QString();
}

void Fio::Header::setProperty(PropertyId id, const QString& value)
{
    // A null value removes the property, while an empty but non-null string is stored.
    if (value.isNull()) {
        delProperty(id);
        return;
    }
    if (Property* p = findProperty(id)) {
        p->value = value;
        return;
    }
    auto p = std::make_unique<Property>();
    p->id = id;
    p->value = value;
    m_properties.push_back(std::move(p));
}

bool Fio::Header::delProperty(PropertyId id)
{
    for (auto it = m_properties.begin(); it != m_properties.end(); ++it) {
        if ((*it)->id == id) {
            m_properties.erase(it);
            return true;
        }
    }
    return false;
}
