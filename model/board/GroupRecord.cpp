// The group record (0x7722), the vector group record (0x7667) and the
// stored part of a vector group's region data (0x6764).
#include "bits/Bit.h"
#include "bits/StandardBits.h"
#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/board/RecordFilters.h"
#include <memory>

namespace {

enum GroupFlags : unsigned {
    GName = 1u << 0,
    GExpanded = 1u << 1,
    GSelected = 1u << 2,
    GClipOne = 1u << 3, // read only
    GClipType = 1u << 4,
    GCarried = 1u << 5, // vector groups only
};

// The smallest record a child can be: its head and tag.
constexpr qint64 minNodeRecord = 8;

} // namespace

// ------------------------------------------------------------ region data

bool VectorGroupRegions::save(Fio* f) const
{
    bool written = false;
    if (!f->writeMagic(Magic::VectorGroupData, MagicVersion::VectorGroupData)
        || !f->writeTag(Magic::VectorGroupData, this, written))
        return false;
    if (written)
        return true;
    Bit* b = centerBit ? centerBit : vg90;
    if (!b) {
        f->setError(QStringLiteral("VectorGroupData::save: no bit"));
        return false;
    }
    const std::vector<RegionChoice> stored = storedChoices();
    if (!f->writeInt(int(stored.size())) || !f->writeInt(exclusion ? 1 : 0) || !b->save(f))
        return false;
    for (const RegionChoice& r : stored)
        if (!f->writeShort(r.type) || !f->writeShort(r.state) || !f->writeInt(r.id))
            return false;
    return true;
}

bool VectorGroupRegions::load(Fio* f)
{
    if (!f->readVerifyMagic(Magic::VectorGroupData, MagicVersion::VectorGroupData))
        return false;
    void* known = nullptr;
    if (!f->readTag(Magic::VectorGroupData, known))
        return false;
    if (known) {
        // Region data belongs to one group; a second reference is a bad
        // stream.
        f->setError(QString::fromLatin1(badMagic));
        return false;
    }
    int id = 0;
    if (!f->setTag(Magic::VectorGroupData, this, id))
        return false;
    int count = 0, hide = 0;
    if (!f->readInt(count) || !f->readInt(hide))
        return false;
    if (count < 0 || !f->checkCount(count, 8)) {
        f->setError(QString::fromLatin1(badMagic));
        return false;
    }
    exclusion = hide != 0;
    Bit* b = Bit::load(f);
    if (!b)
        return false;
    centerBit = b;
    choices.clear();
    for (int i = 0; i < count; ++i) {
        RegionChoice r;
        int rid = 0;
        if (!f->readShort(r.type) || !f->readShort(r.state) || !f->readInt(rid))
            return false;
        // A region is untouched, carved along its centreline or pocketed,
        // and not selected, selected or newly joined: nothing else.
        if (r.type < 0 || r.type > 2 || r.state < 0 || r.state > 2) {
            f->setError(QString::fromLatin1(badMagic));
            return false;
        }
        r.id = rid & 0xFFFF;
        choices.push_back(r);
    }
    return true;
}

// ---------------------------------------------------------------- groups

namespace {

bool saveGroupBody(Fio* f, const CarvingGroup* g, const QList<CarvingNode*>& children,
    const QList<CarvingNode*>* filter, unsigned extraFlags, bool expanded, int clip)
{
    QList<CarvingNode*> written;
    for (CarvingNode* n : children)
        if (!filter || filter->contains(n))
            written.append(n);
    unsigned flags = extraFlags;
    if (!g->name().isEmpty())
        flags |= GName;
    if (expanded)
        flags |= GExpanded;
    if (g->isSelected())
        flags |= GSelected;
    if (clip != 0)
        flags |= GClipType;
    if (!f->writeInt(int(flags)) || !f->writeByte((unsigned char)g->mergeType())
        || !f->writeInt(int(written.size())))
        return false;
    // Deeper levels write all their children.
    for (CarvingNode* n : written)
        if (!n->save(f, nullptr))
            return false;
    if ((flags & GName) && !f->writeString(g->name()))
        return false;
    if ((flags & GClipType) && !f->writeByte((unsigned char)clip))
        return false;
    return true;
}

} // namespace

bool CarvingGroup::save(Fio* f, const QList<CarvingNode*>* filter) const
{
    bool written = false;
    if (!f->writeMagic(Magic::CarvingGroup, MagicVersion::CarvingGroup)
        || !f->writeTag(Magic::CarvingGroup, this, written))
        return false;
    if (written)
        return true;
    return saveGroupBody(f, this, m_children, filter, 0, expanded, m_clipType);
}

bool CarvingVectorGroup::save(Fio* f, const QList<CarvingNode*>* filter) const
{
    // With a node list (the clipboard) it travels as a plain group holding
    // the listed children; the region data stays behind.
    if (filter)
        return CarvingGroup::save(f, filter);
    bool written = false;
    if (!f->writeMagic(Magic::CarvingVectorGroup, MagicVersion::CarvingVectorGroup)
        || !f->writeTag(Magic::CarvingVectorGroup, this, written))
        return false;
    if (written)
        return true;
    if (!saveGroupBody(
            f, this, m_children, nullptr, carriedFlag ? unsigned(GCarried) : 0u, expanded, m_clipType))
        return false;
    if (m_data)
        return m_data->save(f);
    VectorGroupRegions empty;
    return empty.save(f);
}

namespace {

// What the shared part of both group records holds besides the children.
struct GroupFields
{
    unsigned flags = 0;
    int merge = 1;
    QString name;
    int clip = 0;
    bool hasName = false;
};

// Reads the shared part of both group records; `add` inserts one child.
bool loadGroupBody(Fio* f, CarvingGroup* g, Board* board, Face face, int depth, GroupFields& out,
    const std::function<void(CarvingNode*)>& add)
{
    unsigned char merge = 0;
    int count = 0;
    if (!f->readInt(out.flags) || !f->readByte(merge) || !f->readInt(count))
        return false;
    if (count < 0 || !f->checkCount(count, minNodeRecord)) {
        f->setError(QString::fromLatin1(badMagic));
        return false;
    }
    out.merge = merge;
    for (int i = 0; i < count; ++i) {
        CarvingNode* n = CarvingNode::load(f, board, face, true, depth + 1);
        if (!n)
            return false;
        if (n == g || n->parent() || g->isChildOf(n) || (board && board->findNode(n) >= 0)) {
            // A node already placed elsewhere (or the group itself) cannot
            // be a child as well.
            f->setError(QString::fromLatin1(badMagic));
            return false;
        }
        add(n);
    }
    if (out.flags & GName) {
        if (!f->readString(out.name))
            return false;
        out.hasName = true;
    }
    if (out.flags & GClipOne)
        out.clip = 1;
    if (out.flags & GClipType) {
        unsigned char clip = 0;
        if (!f->readByte(clip))
            return false;
        out.clip = clip;
    }
    return true;
}

// Starts a group reader: the version check and the tag. Returns the known
// object through `known`; false on failure.
bool groupHead(Fio* f, unsigned short magic, unsigned short version, unsigned short maxVersion, void*& known)
{
    if (version > maxVersion) {
        f->setError(QString::fromLatin1(badVersion));
        return false;
    }
    if (version == 0) {
        f->setError(QString::fromLatin1(badMagic));
        return false;
    }
    return f->readTag(magic, known);
}

} // namespace

CarvingGroup* CarvingGroup::load(
    Fio* f, unsigned short magic, unsigned short version, Board* board, Face face, int depth)
{
    if (magic != Magic::CarvingGroup)
        return nullptr;
    void* known = nullptr;
    if (!groupHead(f, magic, version, MagicVersion::CarvingGroup, known))
        return nullptr;
    if (known)
        return static_cast<CarvingGroup*>(known);
    auto* g = new CarvingGroup(nullptr, face);
    g->setBoard(board, face);
    int id = 0;
    if (!f->setTag(Magic::CarvingGroup, g, id)) {
        retireFailedNode(f, g);
        return nullptr;
    }
    GroupFields fields;
    const bool ok = loadGroupBody(f, g, board, face, depth, fields, [g](CarvingNode* n) {
        n->setParent(g);
        g->m_children.append(n);
        if (n->nodeType() == GroupNodeType)
            if (auto* vg = dynamic_cast<CarvingVectorGroup*>(n))
                vg->placeRefused();
    });
    if (!ok) {
        if (!f->hasError())
            f->setError(QString::fromLatin1(badMagic));
        retireFailedNode(f, g);
        return nullptr;
    }
    g->assignLoaded(fields.flags & GSelected, fields.flags & GExpanded, fields.merge, fields.clip,
        fields.hasName ? &fields.name : nullptr);
    return g;
}

CarvingVectorGroup* CarvingVectorGroup::load(
    Fio* f, unsigned short magic, unsigned short version, Board* board, Face face, int depth)
{
    if (magic != Magic::CarvingVectorGroup)
        return nullptr;
    void* known = nullptr;
    if (!groupHead(f, magic, version, MagicVersion::CarvingVectorGroup, known))
        return nullptr;
    if (known)
        return static_cast<CarvingVectorGroup*>(known);
    auto* g = new CarvingVectorGroup(nullptr, face);
    g->setBoard(board, face);
    int id = 0;
    if (!f->setTag(Magic::CarvingVectorGroup, g, id)) {
        retireFailedNode(f, g);
        return nullptr;
    }
    GroupFields fields;
    bool ok = loadGroupBody(f, g, board, face, depth, fields, [g](CarvingNode* n) {
        n->setParent(g);
        if (!g->addNode(n, int(g->m_children.size()), false)) {
            n->setParent(nullptr);
            g->refusedOnLoad.append(n);
        }
    });
    if (ok) {
        auto data = std::unique_ptr<VectorGroupRegions>(VectorGroupRegions::factory()());
        ok = data && data->load(f);
        if (ok) {
            delete g->m_data;
            g->m_data = data.release();
            g->m_data->bind(g);
        }
    }
    if (!ok) {
        if (!f->hasError())
            f->setError(QString::fromLatin1(badMagic));
        for (CarvingNode* n : g->refusedOnLoad)
            retireFailedNode(f, n);
        g->refusedOnLoad.clear();
        retireFailedNode(f, g);
        return nullptr;
    }
    g->assignLoaded(fields.flags & GSelected, fields.flags & GExpanded, fields.merge, fields.clip,
        fields.hasName ? &fields.name : nullptr);
    g->carriedFlag = fields.flags & GCarried;
    return g;
}

void CarvingGroup::assignLoaded(bool selected, bool isExpanded, int merge, int clip, const QString* name)
{
    // Read values are assigned without undo events or signals.
    m_selected = selected;
    expanded = isExpanded;
    m_mergeType = merge;
    m_clipType = clip;
    // Without a stored name the group stays nameless, as it was saved.
    m_name = name ? *name : QString();
}

void CarvingVectorGroup::placeRefused()
{
    const QList<CarvingNode*> refused = refusedOnLoad;
    refusedOnLoad.clear();
    // Last first, so that they end up in their stored order after the group.
    for (auto it = refused.rbegin(); it != refused.rend(); ++it)
        insertAfterGroup(*it);
}
