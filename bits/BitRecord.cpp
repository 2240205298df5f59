// A bit's record: its common head, then a body that depends on the kind (a
// size and an angle, a custom kernel, or the members of a composite); and
// how a record read is mapped onto a bit of the process-wide list.
#include "bits/Bit.h"

#include "bits/StandardBits.h"
#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"
#include "foundation/messages/Notice.h"

#include <algorithm>
#include <cmath>

// How the body of a kind's record is written, read and compared.
class Bit::RecordBody
{
public:
    virtual ~RecordBody() = default;
    // Whether two bits of the same kind are the same bit.
    virtual bool same(const Bit& a, const Bit& b) const = 0;
    virtual bool save(const Bit& bit, Fio* f) const = 0;
    // Reads the body into bit; depth is the nesting of the record.
    virtual bool load(Bit& bit, Fio* f, int depth) const = 0;

protected:
    static Bit* loadNested(Fio* f, int depth) { return Bit::load(f, depth); }
    static bool damaged(Fio* f)
    {
        f->setError(QString::fromLatin1(badMagic));
        return false;
    }
};

namespace {

// Loaded bits may sit inside composites (and those inside outlines and
// patterns); real composites hold plain bits, so a deep chain is damage.
constexpr int maxBitNesting = 8;

// Sizes and angles a loaded bit may have: within these every footprint and
// depth computation stays finite.
constexpr float maxLoadedSize = 64.0f;

// The bits whose records this thread is reading, outermost first. Until its
// record ends a bit may still be discarded (a match replaces it), so none of
// them may become the target of another record's tag.
std::vector<const Bit*>& underLoad()
{
    thread_local std::vector<const Bit*> list;
    return list;
}

struct LoadScope
{
    explicit LoadScope(const Bit* b) { underLoad().push_back(b); }
    ~LoadScope() { underLoad().pop_back(); }
    LoadScope(const LoadScope&) = delete;
    LoadScope& operator=(const LoadScope&) = delete;
};

bool isUnderLoad(const Bit* b)
{
    const auto& l = underLoad();
    return std::find(l.begin(), l.end(), b) != l.end();
}

// Every kind but the two below: a size and an angle.
class SizedBody : public Bit::RecordBody
{
public:
    bool same(const Bit& a, const Bit& b) const override
    {
        if (b.size != a.size || b.angle != a.angle)
            return false;
        if (a.name.contains(QLatin1String("Long")) && !b.name.contains(QLatin1String("Long")))
            return false;
        return true;
    }
    bool save(const Bit& bit, Fio* f) const override
    {
        return f->writeFloat(bit.size) && f->writeShort(short(bit.angle));
    }
    bool load(Bit& bit, Fio* f, int) const override
    {
        short a;
        if (!f->readFloat(bit.size) || !f->readShort(a))
            return false;
        // A V-groove's angle is that of its cone: 0 or 180 and beyond make
        // no cone (and no finite footprint).
        const bool badAngle = bit.type == Bit::VGroove && (a <= 0 || a >= 180);
        if (!std::isfinite(bit.size) || bit.size < 0 || bit.size > maxLoadedSize || badAngle)
            return damaged(f);
        bit.angle = a;
        return true;
    }
};

// A custom bit: its kernel's scale, radius and values.
class KernelBody : public Bit::RecordBody
{
public:
    bool same(const Bit& a, const Bit& b) const override
    {
        return b.kernelScale == a.kernelScale && b.kernelRadius == a.kernelRadius && b.kernel == a.kernel;
    }
    bool save(const Bit& bit, Fio* f) const override
    {
        if (!f->writeFloat(bit.kernelScale) || !f->writeShort(short(bit.kernelRadius)))
            return false;
        // Each value least significant byte first, whatever machine writes it.
        const std::vector<short>& kernel = bit.kernel;
        std::vector<unsigned char> raw(kernel.size() * 2);
        for (size_t i = 0; i < kernel.size(); ++i) {
            raw[2 * i] = (unsigned char)(uint16_t(kernel[i]) & 0xFF);
            raw[2 * i + 1] = (unsigned char)(uint16_t(kernel[i]) >> 8);
        }
        return f->writeData(raw.data(), qint64(raw.size()));
    }
    bool load(Bit& bit, Fio* f, int) const override
    {
        short r;
        if (!f->readFloat(bit.kernelScale) || !f->readShort(r))
            return false;
        const qint64 n = (2 * qint64(r) + 1) * (2 * qint64(r) + 1);
        if (r < 0 || !f->checkCount(n, 2))
            return damaged(f);
        bit.kernelRadius = r;
        std::vector<unsigned char> raw(size_t(n) * 2);
        if (!f->readData(raw.data(), qint64(raw.size())))
            return false;
        bit.kernel.resize(size_t(n));
        for (size_t i = 0; i < size_t(n); ++i)
            bit.kernel[i] = short(uint16_t(raw[2 * i]) | uint16_t(raw[2 * i + 1]) << 8);
        return true;
    }
};

// A composite: its members, each a bit record and the member's place.
class MembersBody : public Bit::RecordBody
{
public:
    bool same(const Bit& a, const Bit& b) const override
    {
        if (b.members.size() != a.members.size())
            return false;
        for (const Bit::Member& m : a.members) {
            const bool found = std::any_of(b.members.begin(), b.members.end(), [&](const Bit::Member& n) {
                return n.bit == m.bit && n.x == m.x && n.z == m.z;
            });
            if (!found)
                return false;
        }
        return true;
    }
    bool save(const Bit& bit, Fio* f) const override
    {
        if (!f->writeShort(short(bit.members.size())))
            return false;
        size_t n = 0;
        for (const Bit::Member& m : bit.members) {
            if (!m.bit || !m.bit->save(f) || !f->writeFloat(m.x) || !f->writeFloat(m.z))
                break;
            ++n;
        }
        return n == bit.members.size();
    }
    bool load(Bit& bit, Fio* f, int depth) const override
    {
        short count;
        if (!f->readShort(count))
            return false;
        if (count < 0)
            return damaged(f);
        for (int i = 0; i < count; ++i) {
            Bit* member = loadNested(f, depth + 1);
            float x, z;
            if (!member || !f->readFloat(x) || !f->readFloat(z))
                return false;
            bit.members.push_back(Bit::Member{member, x, z});
        }
        return true;
    }
};

} // namespace

const Bit::RecordBody& Bit::recordBody(int type)
{
    static const SizedBody sized;
    static const KernelBody kernel;
    static const MembersBody members;
    if (type == Custom)
        return kernel;
    if (type == Composite)
        return members;
    return sized;
}

bool Bit::sameAs(const Bit& o) const
{
    return o.type == type && recordBody(type).same(*this, o);
}

Bit* Bit::match() const
{
    for (Bit* b : bits())
        if (b != this && sameAs(*b))
            return b;
    return nullptr;
}

bool Bit::save(Fio* f) const
{
    bool written = false;
    if (!f->writeMagic(Magic::Bit, MagicVersion::Bit) || !f->writeTag(Magic::Bit, this, written))
        return false;
    if (written)
        return true;
    if (!f->writeInt(0) || !f->writeString(name) || !f->writeByte((unsigned char)type))
        return false;
    return recordBody(type).save(*this, f);
}

Notice Bit::unknownBitQuestion(const QString& name, const QString& candidate)
{
    Notice n;
    n.kind = MessageService::Warning;
    n.title = QStringLiteral("Unknown Bit");
    n.text = QStringLiteral("The project data you are loading contains a '%1' bit\n"
                            "that this version of the designer software does not recognize.\n"
                            "Uploading a project with this bit to the machine may produce errors\n"
                            "or undesired operation.  You can either continue with this unknown\n"
                            "bit or convert it to a %2.")
                 .arg(name, candidate);
    n.buttons = QStringList{QStringLiteral("Continue"), QStringLiteral("Convert")};
    n.defaultButton = 1;
    n.escapeButton = 1;
    return n;
}

Bit* Bit::load(Fio* f)
{
    return load(f, 0);
}

Bit* Bit::load(Fio* f, int depth)
{
    if (depth > maxBitNesting) {
        f->setError(QString::fromLatin1(badMagic));
        return nullptr;
    }
    if (!f->readVerifyMagic(Magic::Bit, MagicVersion::Bit))
        return nullptr;
    void* known = nullptr;
    if (!f->readTag(Magic::Bit, known))
        return nullptr;
    if (known)
        return static_cast<Bit*>(known);

    std::unique_ptr<Bit> bit(new Bit());
    const LoadScope scope(bit.get());
    int id = 0;
    if (!f->setTag(Magic::Bit, bit.get(), id))
        return nullptr;
    int ignored;
    unsigned char t;
    if (!f->readInt(ignored) || !f->readString(bit->name) || !f->readByte(t))
        return nullptr;
    bit->name = bit->name.simplified();
    bit->type = t;
    if (!recordBody(bit->type).load(*bit, f, depth))
        return nullptr;

    Bit* target = bit->knownOrConverted(f);
    if (!target) {
        bit->hidden = false;
        return bit.release();
    }
    if (!f->setTag(id, Magic::Bit, target))
        return nullptr;
    target->hidden = false;
    return target;
}

Bit* Bit::knownOrConverted(Fio* f) const
{
    // A composite still being read is neither a match nor a candidate.
    for (Bit* b : bits())
        if (b != this && !isUnderLoad(b) && sameAs(*b))
            return b;
    // Offer the nearest bit of the same kind for conversion.
    Bit* candidate = nullptr;
    for (Bit* b : bits()) {
        if (b == this || b->type != type || isUnderLoad(b))
            continue;
        if (!candidate || std::fabs(b->size - size) < std::fabs(candidate->size - size))
            candidate = b;
    }
    if (!candidate)
        candidate = vg90;
    if (!candidate)
        return nullptr;
    // The reader asks nobody: it takes the answer its caller gave
    // (converting unless told to keep the bit) and hands the question
    // back with the stream, so that the caller may ask the user and
    // read again with another answer.
    Notice question = unknownBitQuestion(name, candidate->name);
    question.answer = f->answers().answer(question);
    f->addNotice(question);
    return question.answer == 1 ? candidate : nullptr;
}
