// The carving record (magic 0x637D, see CarvingRecord.h) and the dispatch of
// node records. Readers accept versions 1 to 9.
#include "model/carving/CarvingRecord.h"
#include "foundation/io/EncryptedData.h"
#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "relief/paths/PathSpline.h"
#include <QCoreApplication>
#include <QtDebug>
#include <cmath>
#include <memory>

namespace {

enum Flags1 : unsigned {
    F1HFlipped = 1u << 0,
    F1VFlipped = 1u << 1,
    F1Selected = 1u << 2,
    F1AutoClose = 1u << 3,
    F1Inverted = 1u << 4,
    F1Pattern = 1u << 5,
    F1Texture = 1u << 6, // read only
    F1Feather = 1u << 7,
    F1Master = 1u << 8,
    F1OptLevel = 1u << 9,
    F1VCentered = 1u << 11,
    F1HCentered = 1u << 12,
    F1Surface = 1u << 13,
    F1CutOut = 1u << 14,
    F1CutInner = 1u << 15,
    F1PathSpline = 1u << 16,
    F1CutHidden = 1u << 17,
    F1Name = 1u << 18,
    F1Icon = 1u << 19,
    F1ClipOne = 1u << 20, // read only
    F1ClipType = 1u << 21,
    F1CutSize = 1u << 22,
    F1DraftLevel = 1u << 23,
    F1Hidden = 1u << 24,
    F1TiltMask = 1u << 25,
    F1SweepMate = 1u << 26,
    F1TabProfile = 1u << 27,
    F1TabHeight = 1u << 28,
    F1TabWidth = 1u << 29,
    F1FeatherFlip = 1u << 30,
    F1TabDepth = 1u << 31,
};

enum Flags2 : unsigned {
    F2Envelope = 1u << 0,
    F2Decorated = 1u << 1,
    F2NoFloorFeather = 1u << 2,
    F2Flattened = 1u << 3,
    F2Trajectory = 1u << 4,
};

const char* const checksumFailText = "Checksum failed on Carving::load";
const char* const badKeyText = "Corrupted header key";

QString tr(const char* text)
{
    return QCoreApplication::translate("Carving", text);
}

short wholeCells(const Dim& d)
{
    return short(std::lround(d.value()));
}

// The content kind byte: 3 a region, 1 a relief, 2 anything else.
unsigned char contentKind(const Carving& c)
{
    return c.region ? 3 : c.type == Carving::ReliefPattern ? 1 : 2;
}

bool withMaster(const Carving& c, const QList<CarvingNode*>* filter)
{
    return c.master && (!filter || filter->contains(static_cast<CarvingNode*>(c.master)));
}

bool withEnvelope(const Carving& c)
{
    return c.envelope && Carving::modifierRecords().saveEnvelope;
}

bool withTrajectory(const Carving& c)
{
    return c.trajectory && Carving::modifierRecords().saveTrajectory;
}

bool readShortInto(Fio* f, int& into)
{
    short value = 0;
    if (!f->readShort(value))
        return false;
    into = value;
    return true;
}

bool readCellsInto(Fio* f, Dim& into)
{
    short value = 0;
    if (!f->readShort(value))
        return false;
    into = Dim(value);
    return true;
}

} // namespace

Carving::ModifierRecords& Carving::modifierRecords()
{
    static ModifierRecords records;
    return records;
}

Carving::ModifierSteps& Carving::modifierSteps()
{
    static ModifierSteps steps;
    return steps;
}

// ------------------------------------------------------------------ cuts

bool Carving::saveCut(Fio* f, const Cut* c) const
{
    return c && c->save(f);
}

Cut* Carving::loadCut(Fio* f)
{
    return Cut::load(f, this);
}

// Settles who owns the main cut once a record is read. A linked copy shares
// its master's cut, which the master owns; a cut first met nested in another
// record (as a mate, or in a copy read before its master) names the carving
// being read at the time, and goes to this carving unless that one owns it.
void Carving::claimLoadedCut()
{
    Cut* k = cut;
    if (!k || k == m_ownCut)
        return;
    if (master && master->cut == k) {
        // A copy of a copy shares the cut of the top of its chain: the owner
        // is the member that already owns it, else the topmost sharing it.
        // Handing it to the direct master would give it two owners.
        Carving* owner = master;
        for (int hops = 0; owner->m_ownCut != k && owner->master && owner->master != this
             && owner->master->cut == k && hops < 1024; ++hops)
            owner = owner->master;
        k->carving = owner;
        if (!owner->m_ownCut) {
            owner->m_ownCut = k;
            k->takeFromStream();
        }
        return;
    }
    if (k->carving == this || !k->carving || k->carving->m_ownCut != k) {
        k->carving = this;
        m_ownCut = k;
        k->takeFromStream();
    }
}

// ------------------------------------------------------------ the tables

// A setting that is one bit of a flag word: the first (1) or the second (2).
// `inverted` stores the bit when the setting is off.
struct CarvingRecord::FlagBit
{
    int word;
    unsigned bit;
    bool Carving::*setting;
    bool inverted = false;
};

const CarvingRecord::FlagBit CarvingRecord::flagBits[] = {
    {1, F1HFlipped, &Carving::hFlipped},
    {1, F1VFlipped, &Carving::vFlipped},
    {1, F1Selected, &Carving::m_selected},
    {1, F1AutoClose, &Carving::autoClose},
    {1, F1Inverted, &Carving::inverted},
    {1, F1VCentered, &Carving::vCentered},
    {1, F1HCentered, &Carving::hCentered},
    {1, F1CutOut, &Carving::cutOut},
    {1, F1CutInner, &Carving::cutInner},
    {1, F1CutHidden, &Carving::cutHidden},
    {1, F1Hidden, &Carving::m_hidden},
    {1, F1TiltMask, &Carving::tiltMaskFallThrough},
    {1, F1FeatherFlip, &Carving::featherFlip},
    {2, F2Decorated, &Carving::decorated},
    {2, F2NoFloorFeather, &Carving::floorFeather, true},
    {2, F2Flattened, &Carving::flattened},
};

// A field stored after the cut when its bit of the first flag word is set:
// the writer sets the bit when `present` says so and writes the field; the
// reader reads it when the bit is set, else runs `absent` (when given).
struct CarvingRecord::FlaggedField
{
    unsigned bit;
    bool (*present)(const Carving& c, const QList<CarvingNode*>* filter);
    bool (*write)(const Carving& c, Fio* f, const QList<CarvingNode*>* filter);
    bool (*read)(CarvingRecord& r);
    bool (*absent)(CarvingRecord& r) = nullptr;
};

namespace {
using Filter = const QList<CarvingNode*>*;
bool tabs(const Carving& c, Filter) { return c.tabProfile >= 2; }
} // namespace

// In stored order.
const CarvingRecord::FlaggedField CarvingRecord::flaggedFields[] = {
    {F1Master, [](const Carving& c, Filter filter) { return withMaster(c, filter); },
        [](const Carving& c, Fio* f, Filter filter) { return c.master->save(f, filter); },
        [](CarvingRecord& r) { return r.readMaster(); }},
    {F1Pattern,
        [](const Carving& c, Filter) { return (isReliefKind(c.type) || c.decorated) && c.pattern.data; },
        [](const Carving& c, Fio* f, Filter) { return c.pattern.save(f, nullptr); },
        [](CarvingRecord& r) { return r.readPattern(); }},
    {F1SweepMate, [](const Carving& c, Filter) { return c.sweepMate != nullptr; },
        [](const Carving& c, Fio* f, Filter filter) { return c.sweepMate->save(f, filter); },
        [](CarvingRecord& r) { return r.readSweepMate(); }},
    // Instead of a surface, older records may name a texture by number.
    {F1Surface, [](const Carving& c, Filter) { return c.surface && c.surface->isValid(); },
        [](const Carving& c, Fio* f, Filter) { return c.surface->save(f, f); },
        [](CarvingRecord& r) { return r.readSurface(); }, [](CarvingRecord& r) { return r.readOldTexture(); }},
    {F1Feather, [](const Carving& c, Filter) { return c.feather != 0; },
        [](const Carving& c, Fio* f, Filter) { return f->writeShort(short(c.feather)); },
        [](CarvingRecord& r) { return readShortInto(r.m_f, r.m_c->feather); }},
    {F1DraftLevel, [](const Carving& c, Filter) { return c.draftLevel != 0; },
        [](const Carving& c, Fio* f, Filter) { return f->writeShort(short(c.draftLevel)); },
        [](CarvingRecord& r) { return readShortInto(r.m_f, r.m_c->draftLevel); }},
    {F1OptLevel, [](const Carving& c, Filter) { return c.optLevel != 0; },
        [](const Carving& c, Fio* f, Filter) { return f->writeShort(short(c.optLevel)); },
        [](CarvingRecord& r) { return readShortInto(r.m_f, r.m_c->optLevel); }},
    {F1PathSpline, [](const Carving& c, Filter) { return c.pathSpline != nullptr; },
        [](const Carving& c, Fio* f, Filter) { return c.pathSpline->save(f); },
        [](CarvingRecord& r) { return r.readPathSpline(); }},
    // A carving saved without a name stays without one (the window shows it
    // as "Unnamed"), so that it is saved again as it was.
    {F1Name, [](const Carving& c, Filter) { return !c.m_name.isEmpty(); },
        [](const Carving& c, Fio* f, Filter) { return f->writeString(c.m_name); },
        [](CarvingRecord& r) { return r.m_f->readString(r.m_c->m_name); },
        [](CarvingRecord& r) {
            r.m_c->m_name.clear();
            return true;
        }},
    {F1Icon, [](const Carving& c, Filter) { return !c.m_icon.isNull(); },
        [](const Carving& c, Fio* f, Filter) { return f->writeImage(c.m_icon); },
        [](CarvingRecord& r) { return r.m_f->readImage(r.m_c->m_icon); }},
    {F1ClipType, [](const Carving& c, Filter) { return c.m_clipType != 0; },
        [](const Carving& c, Fio* f, Filter) { return f->writeByte((unsigned char)c.m_clipType); },
        [](CarvingRecord& r) {
            unsigned char clip = 0;
            if (!r.m_f->readByte(clip))
                return false;
            r.m_c->m_clipType = clip;
            return true;
        }},
    // The tab fields travel together, in whole cells.
    {F1TabProfile, tabs, [](const Carving& c, Fio* f, Filter) { return f->writeShort(short(c.tabProfile)); },
        [](CarvingRecord& r) { return readShortInto(r.m_f, r.m_c->tabProfile); }},
    {F1TabHeight, tabs, [](const Carving& c, Fio* f, Filter) { return f->writeShort(wholeCells(c.tabHeight)); },
        [](CarvingRecord& r) { return readCellsInto(r.m_f, r.m_c->tabHeight); }},
    {F1TabWidth, tabs, [](const Carving& c, Fio* f, Filter) { return f->writeShort(wholeCells(c.tabWidth)); },
        [](CarvingRecord& r) { return readCellsInto(r.m_f, r.m_c->tabWidth); }},
    // Without a stored tab depth, tabs reach through the board.
    {F1TabDepth, tabs, [](const Carving& c, Fio* f, Filter) { return f->writeShort(wholeCells(c.tabDepth)); },
        [](CarvingRecord& r) { return readCellsInto(r.m_f, r.m_c->tabDepth); },
        [](CarvingRecord& r) {
            r.m_c->tabDepth = Dim(r.m_board ? r.m_board->faceThickness(TopFace) : 0);
            return true;
        }},
};

// ------------------------------------------------------------------ writing

namespace {

// The writer's steps, in stored order.
class CarvingWriter
{
public:
    CarvingWriter(const Carving& c, Fio* f, Filter filter, unsigned flags1)
        : m_c(c), m_f(f), m_filter(filter), m_flags1(flags1)
    {
    }

    bool head(unsigned flags2) const
    {
        const Carving& c = m_c;
        if (!m_f->writeByte((unsigned char)c.type) || !m_f->writeInt(int(m_flags1)) || !m_f->writeInt(int(flags2))
            || !m_f->writeShort(short(c.angle)) || !m_f->writeByte(contentKind(c))
            || !m_f->writeByte((unsigned char)c.mergeType()) || !m_f->writeByte((unsigned char)c.mirrorType))
            return false;
        return !(m_flags1 & F1CutSize) || m_f->writeByte((unsigned char)c.cutSize);
    }

    bool outlineAndCut() const
    {
        if (!m_f->writeInt(int(m_c.vertices().size())))
            return false;
        for (const Vertex* v : m_c.vertices())
            if (!v->save(m_f))
                return false;
        if (!m_f->writeInt(0)) // zones are no longer stored
            return false;
        if (!m_c.cut) {
            m_f->setError(QStringLiteral("Carving::save: the carving has no cut"));
            return false;
        }
        return m_c.cut->save(m_f);
    }

    template <typename Fields> bool flagged(const Fields& fields) const
    {
        for (const auto& field : fields)
            if ((m_flags1 & field.bit) && !field.write(m_c, m_f, m_filter))
                return false;
        return true;
    }

    bool tail() const
    {
        const Carving& c = m_c;
        if (!m_f->writeFloat(c.hTilt) || !m_f->writeFloat(c.vTilt) || !m_f->writeString(c.reservedId.text())
            || !m_f->writeInt(int(c.reservedTexts.size())))
            return false;
        for (const QString& t : c.reservedTexts)
            if (!m_f->writeString(t))
                return false;
        const Carving::ModifierRecords& mods = Carving::modifierRecords();
        if (withEnvelope(c) && !mods.saveEnvelope(m_f, c.envelope))
            return false;
        return !withTrajectory(c) || mods.saveTrajectory(m_f, c.trajectory);
    }

private:
    const Carving& m_c;
    Fio* m_f;
    Filter m_filter;
    unsigned m_flags1;
};

} // namespace

bool CarvingRecord::write(const Carving& c, Fio* f, const QList<CarvingNode*>* filter)
{
    uint32_t seed = 0;
    if (!DetailKey::seedOf(c.keyText, seed)) {
        f->setError(QString::fromLatin1(badKeyText));
        return false;
    }
    RecordFilters filters(f);
    filters.digestOn();
    if (!f->writeString(c.keyText))
        return false;
    filters.scramblerOn(seed);

    unsigned words[3] = {0, 0, 0};
    for (const FlagBit& b : flagBits)
        if ((c.*b.setting) != b.inverted)
            words[b.word] |= b.bit;
    for (const FlaggedField& field : flaggedFields)
        if (field.present(c, filter))
            words[1] |= field.bit;
    if (c.cutSize != 0)
        words[1] |= F1CutSize;
    if (withEnvelope(c))
        words[2] |= F2Envelope;
    if (withTrajectory(c))
        words[2] |= F2Trajectory;

    const CarvingWriter w(c, f, filter, words[1]);
    if (!w.head(words[2]) || !w.outlineAndCut() || !w.flagged(flaggedFields) || !w.tail())
        return false;
    filters.scramblerOff();
    return filters.writeChecksum();
}

bool Carving::save(Fio* f, const QList<CarvingNode*>* filter) const
{
    bool written = false;
    if (!f->writeMagic(Magic::Carving, MagicVersion::Carving) || !f->writeTag(Magic::Carving, this, written))
        return false;
    return written || CarvingRecord::write(*this, f, filter);
}

// ------------------------------------------------------------------ reading

Carving* Carving::load(Fio* f, unsigned short magic, unsigned short version, Board* board, Face face, int depth)
{
    if (magic != Magic::Carving)
        return nullptr;
    if (version > MagicVersion::Carving) {
        f->setError(QString::fromLatin1(badVersion));
        return nullptr;
    }
    if (version == 0) {
        f->setError(QString::fromLatin1(badMagic));
        return nullptr;
    }
    void* known = nullptr;
    if (!f->readTag(Magic::Carving, known))
        return nullptr;
    if (known)
        return static_cast<Carving*>(known);
    return CarvingRecord::read(f, version, board, face, depth);
}

CarvingRecord::CarvingRecord(Fio* f, unsigned short version, Board* board, Face face, int depth)
    : m_f(f), m_version(version), m_board(board), m_face(face), m_depth(depth), m_filters(f)
{
}

Carving* CarvingRecord::read(Fio* f, unsigned short version, Board* board, Face face, int depth)
{
    return CarvingRecord(f, version, board, face, depth).read();
}

Carving* CarvingRecord::read()
{
    if (!readKey())
        return nullptr;
    if (!startCarving() || !readHead() || !readOutline() || !readCut() || !readFlaggedFields() || !readTail())
        return fail();
    upgradeDepth();
    finish();
    return m_c;
}

// The key text, which seeds the scrambler of the rest.
bool CarvingRecord::readKey()
{
    if (m_version < 3)
        return true;
    m_filters.digestOn();
    uint32_t seed = 0;
    if (!m_f->readString(m_key))
        return false;
    if (!DetailKey::seedOf(m_key, seed)) {
        // The digest ends with the filters; the error is our own, so the
        // dispatcher does not retry and meet a refused seek instead.
        m_f->setError(QString::fromLatin1(badKeyText));
        return false;
    }
    m_filters.scramblerOn(seed);
    return true;
}

bool CarvingRecord::startCarving()
{
    m_c = new Carving(nullptr, m_face, Carving::VectorOutline);
    m_c->setBoard(m_board, m_face);
    if (m_version >= 3)
        m_c->keyText = m_key;
    int tagId = 0;
    return m_f->setTag(Magic::Carving, m_c, tagId);
}

// Frees what a failed record made (see retireFailedNode).
Carving* CarvingRecord::fail()
{
    if (!m_f->hasError())
        m_f->setError(QString::fromLatin1(badMagic));
    m_c->claimLoadedCut();
    Vertex::holdUnlistedLinks(m_f, m_c->m_vertices + m_anchors);
    retireFailedNode(m_f, m_c);
    return nullptr;
}

bool CarvingRecord::readHead()
{
    unsigned char type = 0, kind = 0, merge = 0, mirror = 0;
    short angle = 0;
    if (!m_f->readByte(type) || !m_f->readInt(m_flags1) || !m_f->readInt(m_flags2) || !m_f->readShort(angle)
        || !m_f->readByte(kind) || !m_f->readByte(merge) || !m_f->readByte(mirror))
        return false;
    if (type < Carving::ReliefPattern || type > Carving::Keyhole || mirror > MirrorBroken) {
        m_f->setError(QStringLiteral("Bad carving record: type %1, mirror type %2").arg(type).arg(mirror));
        return false;
    }
    Carving& c = *m_c;
    c.type = Carving::Type(type);
    c.closed = closedByKind(c.type);
    c.region = kind == 3;
    c.m_mergeType = merge;
    c.mirrorType = MirrorType(mirror);
    c.angle = angle;
    for (const FlagBit& b : flagBits)
        c.*b.setting = (((b.word == 1 ? m_flags1 : m_flags2) & b.bit) != 0) != b.inverted;
    c.cutSize = 0;
    if (m_flags1 & F1CutSize) {
        unsigned char size = 0;
        if (!m_f->readByte(size))
            return false;
        c.cutSize = size;
    }
    if (m_flags1 & F1ClipOne)
        c.m_clipType = 1;
    return true;
}

bool CarvingRecord::readOutline()
{
    Carving& c = *m_c;
    // Each vertex record takes at least its head and tag.
    int count = 0;
    if (!m_f->readInt(count) || count < 0 || !m_f->checkCount(count, 8))
        return false;
    Vertex* before = nullptr;
    for (int i = 0; i < count; ++i) {
        Vertex* v = Vertex::load(m_f, &c);
        if (!v)
            return false;
        if (v->carving != &c) {
            // A point of another carving, named by its tag.
            m_f->setError(QString::fromLatin1(badMagic));
            return false;
        }
        if (v->inList)
            continue;
        if (v->readAsAnchor) {
            m_anchors.append(v);
            continue;
        }
        if (m_board && before && v->ConsPoint::x == before->ConsPoint::x && v->ConsPoint::y == before->ConsPoint::y)
            m_board->flagDuplicateVertex(v);
        v->insert(-1, false, false, false);
        before = v;
    }
    upgradeArcDirections();
    Vertex::holdUnlistedLinks(m_f, c.m_vertices + m_anchors);
    m_anchors.clear();
    c.updateVertices(false);
    // Older records joined segments with interpolated splines; those joins
    // become Bezier segments, whose control points are then worked out.
    // This is done before a copy is tied to its master: a master read
    // earlier has converted its own points already, and an edit on a tied
    // copy goes to the master, which would leave the copy's points as read.
    bool splineJoins = false;
    for (const Vertex* v : c.m_vertices)
        splineJoins = splineJoins || (v->type() == Vertex::VDimension && v->intersect() == Vertex::ISpline);
    if (splineJoins) {
        c.convertISpline();
        c.calcBezier();
    }
    return true;
}

bool CarvingRecord::readCut()
{
    int zones = 0;
    if (!m_f->readInt(zones))
        return false;
    if (zones != 0) {
        m_f->setError(tr("Zone data no longer supported"));
        return false;
    }
    Cut* cut = Cut::load(m_f, m_c);
    if (!cut)
        return false;
    m_c->cut = m_c->selectedCut = m_cut = cut;
    return true;
}

bool CarvingRecord::readFlaggedFields()
{
    for (const FlaggedField& field : flaggedFields) {
        if (m_flags1 & field.bit) {
            if (!field.read(*this))
                return false;
        } else if (field.absent && !field.absent(*this)) {
            return false;
        }
    }
    return true;
}

bool CarvingRecord::readMaster()
{
    if (m_depth >= CarvingNode::maxNesting) {
        m_f->setError(QString::fromLatin1(badMagic));
        return false;
    }
    CarvingNode* n = CarvingNode::load(m_f, m_board, m_face, false, m_depth + 1);
    if (!n || !n->isCarving() || n == m_c)
        return false;
    m_c->master = static_cast<Carving*>(n);
    m_c->master->addChild(m_c, false);
    return true;
}

bool CarvingRecord::readPattern()
{
    Pattern::load(&m_c->pattern, m_f, true, true);
    // The cut's conform flag is its own record's; the pattern's flag stays
    // on the pattern. Moving it onto the cut turned Conform back on for a
    // carving the user had set off, and saved other bytes.
    return m_c->pattern.data != nullptr;
}

bool CarvingRecord::readSweepMate()
{
    if (m_depth >= CarvingNode::maxNesting) {
        m_f->setError(QString::fromLatin1(badMagic));
        return false;
    }
    CarvingNode* n = CarvingNode::load(m_f, m_board, m_face, false, m_depth + 1);
    if (!n || !n->isCarving())
        return false;
    m_c->sweepMate = static_cast<Carving*>(n);
    return true;
}

bool CarvingRecord::readSurface()
{
    QelPtr<Surface> s = Surface::load(m_f, true);
    if (!s || !s->isValid())
        return false;
    m_c->surface = s;
    // The surface is told the region it fills. One read without its relief
    // still builds it at the next render.
    const bool regenerate = s->regenerate;
    s->setRegion(m_c->surfaceRegion(), false);
    s->regenerate = s->regenerate || regenerate;
    return true;
}

bool CarvingRecord::readOldTexture()
{
    if (!(m_flags1 & F1Texture))
        return true;
    short texture = 0;
    if (!m_f->readShort(texture))
        return false;
    m_c->surface = QelPtr<Surface>(new Surface(int(texture)));
    return true;
}

bool CarvingRecord::readPathSpline()
{
    auto spline = std::make_unique<PathSpline>();
    if (!spline->load(m_f))
        return false;
    m_c->closed = spline->closed;
    m_c->pathSpline = spline.release();
    return true;
}

// From version 3: tilts (version 5), reserved fields, modifiers, checksum.
bool CarvingRecord::readTail()
{
    if (m_version < 3)
        return true;
    Carving& c = *m_c;
    if (m_version >= 5) {
        double h = 0, v = 0;
        if (!m_f->readFloat(h) || !m_f->readFloat(v))
            return false;
        c.hTilt = float(h);
        c.vTilt = float(v);
    }
    QString id;
    if (!m_f->readString(id))
        return false;
    c.reservedId = Base32(id);
    if (!readReservedTexts() || !readModifiers())
        return false;
    m_filters.scramblerOff();
    return m_filters.verifyChecksum(tr(checksumFailText));
}

// One text in version 3, a list from version 4.
bool CarvingRecord::readReservedTexts()
{
    Carving& c = *m_c;
    c.reservedTexts.clear();
    int n = 1;
    // Each text takes at least its length.
    if (m_version >= 4 && (!m_f->readInt(n) || n < 0 || !m_f->checkCount(n, 2)))
        return false;
    for (int i = 0; i < n; ++i) {
        QString t;
        if (!m_f->readString(t))
            return false;
        c.reservedTexts.append(t);
    }
    return true;
}

bool CarvingRecord::readModifiers()
{
    const Carving::ModifierRecords& mods = Carving::modifierRecords();
    if (m_flags2 & F2Envelope) {
        Envelope* e = mods.loadEnvelope ? mods.loadEnvelope(m_f, m_c) : nullptr;
        if (!e) {
            if (!m_f->hasError())
                m_f->setError(QStringLiteral("Carving::load: envelope record not readable"));
            return false;
        }
        m_c->envelope = e;
        m_c->adoptModifiers(m_board);
    }
    if (m_flags2 & F2Trajectory) {
        PatternTrajectory* t = mods.loadTrajectory ? mods.loadTrajectory(m_f, m_c) : nullptr;
        if (!t) {
            if (!m_f->hasError())
                m_f->setError(QStringLiteral("Carving::load: trajectory record not readable"));
            return false;
        }
        m_c->trajectory = t;
        m_c->adoptModifiers(m_board);
    }
    return true;
}

// The cut settled, too-deep cuts reported (once a stream).
void CarvingRecord::finish()
{
    Carving& c = *m_c;
    c.claimLoadedCut();
    bool tooDeep = c.cut && !c.cut->validateMaxDepth();
    for (Vertex* v : c.m_vertices)
        if (v->type() == Vertex::VSegment && v->cut && !v->cut->validateMaxDepth())
            tooDeep = true;
    if (tooDeep && !m_f->warningShown()) {
        m_f->setWarningShown(true);
        m_f->addNotice(Carving::maxDepthNotice());
    }
    c.setDirty();
}

// ------------------------------------------------------- older versions

// Up to version 4 the arcs of a copy mirrored on one axis were stored
// running the other way.
void CarvingRecord::upgradeArcDirections()
{
    if (m_version > 4 || (m_c->mirrorType != MirrorH && m_c->mirrorType != MirrorV))
        return;
    for (Vertex* v : m_c->m_vertices)
        if (v->_form == Vertex::ArcForm)
            v->flags ^= Vertex::VArcRev;
}

// Version 1 kept the depth of a relief or region as a percentage of the full
// depth: the pattern's rise (a quarter inch without a pattern), in whole
// cells.
void CarvingRecord::upgradeDepth()
{
    const Carving& c = *m_c;
    if (m_version != 1 || (c.type != Carving::ReliefPattern && !c.region))
        return;
    const double rise = (m_flags1 & F1Pattern) ? (c.pattern.data ? double(c.pattern.data->rise) : 0.0) : 0.25;
    const double upi = m_board ? double(m_board->unitsPerInch) : 128.0;
    m_cut->fixDepth(Dim(std::round(rise * upi)));
}

// ------------------------------------------------------------- dispatch

CarvingNode* CarvingNode::load(Fio* f, Board* board, Face face, bool allowGroups, int depth)
{
    if (f->hasError())
        return nullptr;
    if (depth > maxNesting) {
        f->setError(QString::fromLatin1(badMagic));
        return nullptr;
    }
    const long start = f->filtersActive() ? -1 : f->tell();
    for (int attempt = 0; attempt < 2; ++attempt) {
        unsigned short magic = 0, version = 0;
        if (!f->readMagic(magic, version)) {
            if (!f->hasError())
                f->setError(QString::fromLatin1(badMagic));
            return nullptr;
        }
        CarvingNode* n = Carving::load(f, magic, version, board, face, depth);
        if (!n && !f->hasError() && allowGroups) {
            n = CarvingGroup::load(f, magic, version, board, face, depth);
            if (!n && !f->hasError())
                n = CarvingVectorGroup::load(f, magic, version, board, face, depth);
        }
        if (n)
            return n;
        if (f->hasError() || !allowGroups || attempt > 0)
            break;
        // Older streams put a byte of 0 or 1 before a node record. Inside a
        // digest the stream cannot seek back, so that case is not retried.
        unsigned char prefix = 0xFF;
        if (start < 0 || !f->seek(start) || !f->readByte(prefix) || prefix > 1) {
            f->setError(QString::fromLatin1(badMagic));
            return nullptr;
        }
    }
    if (!f->hasError())
        f->setError(QString::fromLatin1(badMagic));
    return nullptr;
}
