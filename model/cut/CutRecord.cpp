// The cut record: flags, depth and rise, the bit, the mate, the optional
// lengths, the tab fields, the pass depths and the cut-out bit.
#include "bits/Bit.h"
#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"
#include "geometry/vertex/Vertex.h"
#include "model/cut/Cut.h"
#include <algorithm>
#include <memory>
#include <vector>

namespace {
enum : unsigned {
    FBitReversed = 0x1,
    FProfileReversed = 0x2,
    FPairFirst = 0x4,
    FBit = 0x8,
    FMate = 0x10,
    FDiameter = 0x40,
    FInset = 0x80,
    FRiseDimension = 0x100,
    FTabs = 0x200,
    FPassDepths = 0x400,
    FCutBit = 0x800,
    FFullDepth = 0x1000,
    FConform = 0x2000,
};
} // namespace

// A mate is the cut of another segment vertex, which takes it by its tag when
// that vertex is read. Read nested in a record, it belongs to no one until
// then: the stream holds it, and on closing frees a mate that no vertex or
// carving took, after the cuts that name it have let go of it. Either side
// may be freed first; each tells the other.
struct Cut::Loose
{
    Cut* cut = nullptr;
    std::vector<Cut*> namedBy;

    ~Loose()
    {
        const bool unclaimed = cut && !Vertex::cutHeld(cut);
        for (Cut* r : namedBy) {
            r->m_namesLoose = nullptr;
            if (unclaimed && r->mate == cut)
                r->mate = nullptr;
        }
        if (!cut)
            return;
        cut->m_loose = nullptr;
        if (unclaimed)
            delete cut;
    }
};

Cut::~Cut()
{
    if (m_loose)
        m_loose->cut = nullptr;
    if (m_namesLoose) {
        auto& named = m_namesLoose->namedBy;
        named.erase(std::remove(named.begin(), named.end(), this), named.end());
    }
}

void Cut::takeFromStream()
{
    if (m_loose)
        m_loose->cut = nullptr;
    m_loose = nullptr;
}

bool Cut::save(Fio* f) const
{
    bool written = false;
    if (!f->writeMagic(Magic::Cut, MagicVersion::Cut) || !f->writeTag(Magic::Cut, this, written))
        return false;
    if (written)
        return true;
    unsigned flags = FTabs | FPassDepths;
    if (bitReversed)
        flags |= FBitReversed;
    if (profileReversed)
        flags |= FProfileReversed;
    if (pairFirst)
        flags |= FPairFirst;
    if (bit)
        flags |= FBit;
    if (mate)
        flags |= FMate;
    if (diameter.value() != 0)
        flags |= FDiameter;
    if (inset.value() != 0)
        flags |= FInset;
    if (riseDimension)
        flags |= FRiseDimension;
    if (cutBit)
        flags |= FCutBit;
    if (fullDepth)
        flags |= FFullDepth;
    if (conform)
        flags |= FConform;
    if (!f->writeInt(int(flags)) || !depth.save(f) || !rise.save(f) || !f->writeInt(profile))
        return false;
    if ((flags & FBit) && !bit->save(f))
        return false;
    if ((flags & FMate) && !mate->save(f))
        return false;
    if ((flags & FDiameter) && !diameter.save(f))
        return false;
    if ((flags & FInset) && !inset.save(f))
        return false;
    if (!f->writeShort(short(tabHeightKind)) || !f->writeShort(short(minimumTabs))
        || !f->writeShort(short(tabSpacing)))
        return false;
    if (!cutMaxPassDepth.save(f) || !routMaxPassDepth.save(f))
        return false;
    if ((flags & FCutBit) && !cutBit->save(f))
        return false;
    return true;
}

Cut* Cut::load(Fio* f, Carving* carving, int depthLevel)
{
    if (depthLevel > maxNesting) {
        f->setError(QString::fromLatin1(badMagic));
        return nullptr;
    }
    const unsigned short version = f->readVerifyMagic(Magic::Cut, MagicVersion::Cut);
    if (!version)
        return nullptr;
    void* known = nullptr;
    if (!f->readTag(Magic::Cut, known))
        return nullptr;
    if (known)
        return static_cast<Cut*>(known);
    auto c = std::make_unique<Cut>(carving, nullptr, 0, 0, 0);
    int id = 0;
    if (!f->setTag(Magic::Cut, c.get(), id))
        return nullptr;
    // A failed read leaves the tag naming a freed cut; the stream's error
    // stops every later reader first.
    auto fail = [&]() -> Cut* {
        if (!f->hasError())
            f->setError(QString::fromLatin1(badMagic));
        return nullptr;
    };
    unsigned flags = 0;
    if (!f->readInt(flags))
        return fail();
    if (version >= 2) {
        if (!c->depth.load(f) || !c->rise.load(f))
            return fail();
    } else {
        int d = 0, r = 0;
        if (!f->readInt(d) || !f->readInt(r))
            return fail();
        c->depth = Dim(d);
        c->rise = Dim(r);
    }
    int prof = 0;
    if (!f->readInt(prof))
        return fail();
    c->profile = prof;
    c->bitReversed = flags & FBitReversed;
    c->profileReversed = flags & FProfileReversed;
    c->pairFirst = flags & FPairFirst;
    c->riseDimension = flags & FRiseDimension;
    if (flags & FBit) {
        c->bit = Bit::load(f);
        if (!c->bit)
            return fail();
    }
    if (flags & FMate) {
        Cut* m = load(f, carving, depthLevel + 1);
        if (!m)
            return fail();
        c->mate = m;
        if (m->m_loose) {
            m->m_loose->namedBy.push_back(c.get());
            c->m_namesLoose = m->m_loose;
        }
    }
    if ((flags & FDiameter) && !c->diameter.load(f))
        return fail();
    if ((flags & FInset) && !c->inset.load(f))
        return fail();
    if (flags & FTabs) {
        unsigned int kind = 0;
        short tabs = 0, spacing = 0;
        if (!f->readShort(kind) || !f->readShort(tabs) || !f->readShort(spacing))
            return fail();
        c->tabHeightKind = int(kind);
        c->minimumTabs = uint16_t(tabs);
        c->tabSpacing = uint16_t(spacing);
    }
    if ((flags & FPassDepths) && (!c->cutMaxPassDepth.load(f) || !c->routMaxPassDepth.load(f)))
        return fail();
    if (flags & FCutBit) {
        c->cutBit = Bit::load(f);
        if (!c->cutBit)
            return fail();
    }
    if (flags & FFullDepth)
        c->fullDepth = true;
    if (flags & FConform)
        c->conform = true;
    if (depthLevel > 0) {
        // Read as a mate (the only nested cut record).
        auto loose = std::make_shared<Loose>();
        loose->cut = c.get();
        c->m_loose = loose.get();
        f->own(std::move(loose));
    }
    return c.release();
}
