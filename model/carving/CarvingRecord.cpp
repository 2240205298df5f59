// The carving record (magic 0x637D) and the dispatch of node records.
//
// After the tag the body is covered by a digest and, after the key text, by
// the stream's scrambler seeded from that text; a checksum text of the
// digest closes it. Readers accept versions 1 to 9.
#include "foundation/io/EncryptedData.h"
#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"
#include "model/board/Board.h"
#include "model/board/RecordFilters.h"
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

// ------------------------------------------------------------------ writing

bool Carving::save(Fio* f, const QList<CarvingNode*>* filter) const
{
    bool written = false;
    if (!f->writeMagic(Magic::Carving, MagicVersion::Carving) || !f->writeTag(Magic::Carving, this, written))
        return false;
    if (written)
        return true;

    uint32_t seed = 0;
    if (!DetailKey::seedOf(keyText, seed)) {
        f->setError(QString::fromLatin1(badKeyText));
        return false;
    }
    RecordFilters filters(f);
    filters.digestOn();
    if (!f->writeString(keyText))
        return false;
    filters.scramblerOn(seed);

    const ModifierRecords& mods = modifierRecords();
    const bool withMaster = master && (!filter || filter->contains(static_cast<CarvingNode*>(master)));
    const bool withPattern = (type == ReliefPattern || decorated) && pattern.data;
    const bool withSurface = surface && surface->isValid();

    unsigned f1 = 0;
    auto set = [&f1](bool on, unsigned bit) {
        if (on)
            f1 |= bit;
    };
    set(hFlipped, F1HFlipped);
    set(vFlipped, F1VFlipped);
    set(m_selected, F1Selected);
    set(autoClose, F1AutoClose);
    set(inverted, F1Inverted);
    set(withPattern, F1Pattern);
    set(feather != 0, F1Feather);
    set(withMaster, F1Master);
    set(optLevel != 0, F1OptLevel);
    set(vCentered, F1VCentered);
    set(hCentered, F1HCentered);
    set(withSurface, F1Surface);
    set(cutOut, F1CutOut);
    set(cutInner, F1CutInner);
    set(pathSpline != nullptr, F1PathSpline);
    set(cutHidden, F1CutHidden);
    set(!m_name.isEmpty(), F1Name);
    set(!m_icon.isNull(), F1Icon);
    set(m_clipType != 0, F1ClipType);
    set(cutSize != 0, F1CutSize);
    set(draftLevel != 0, F1DraftLevel);
    set(m_hidden, F1Hidden);
    set(tiltMaskFallThrough, F1TiltMask);
    set(sweepMate != nullptr, F1SweepMate);
    set(tabProfile >= 2, F1TabProfile | F1TabHeight | F1TabWidth | F1TabDepth);
    set(featherFlip, F1FeatherFlip);

    const bool withEnvelope = envelope && mods.saveEnvelope;
    const bool withTrajectory = trajectory && mods.saveTrajectory;
    unsigned f2 = 0;
    if (withEnvelope)
        f2 |= F2Envelope;
    if (decorated)
        f2 |= F2Decorated;
    if (!floorFeather)
        f2 |= F2NoFloorFeather;
    if (flattened)
        f2 |= F2Flattened;
    if (withTrajectory)
        f2 |= F2Trajectory;

    const unsigned char contentKind = region ? 3 : type == ReliefPattern ? 1 : 2;
    if (!f->writeByte((unsigned char)type) || !f->writeInt(int(f1)) || !f->writeInt(int(f2))
        || !f->writeShort(short(angle)) || !f->writeByte(contentKind)
        || !f->writeByte((unsigned char)m_mergeType) || !f->writeByte((unsigned char)mirrorType))
        return false;
    if ((f1 & F1CutSize) && !f->writeByte((unsigned char)cutSize))
        return false;

    if (!f->writeInt(int(m_vertices.size())))
        return false;
    for (const Vertex* v : m_vertices)
        if (!v->save(f))
            return false;
    if (!f->writeInt(0)) // zones are no longer stored
        return false;
    if (!cut) {
        f->setError(QStringLiteral("Carving::save: the carving has no cut"));
        return false;
    }
    if (!cut->save(f))
        return false;
    if (withMaster && !master->save(f, filter))
        return false;
    if (withPattern && !pattern.save(f, nullptr))
        return false;
    if ((f1 & F1SweepMate) && !sweepMate->save(f, filter))
        return false;
    if (withSurface && !surface->save(f, f))
        return false;
    if ((f1 & F1Feather) && !f->writeShort(short(feather)))
        return false;
    if ((f1 & F1DraftLevel) && !f->writeShort(short(draftLevel)))
        return false;
    if ((f1 & F1OptLevel) && !f->writeShort(short(optLevel)))
        return false;
    if ((f1 & F1PathSpline) && !pathSpline->save(f))
        return false;
    if ((f1 & F1Name) && !f->writeString(m_name))
        return false;
    if ((f1 & F1Icon) && !f->writeImage(m_icon))
        return false;
    if ((f1 & F1ClipType) && !f->writeByte((unsigned char)m_clipType))
        return false;
    if (f1 & F1TabProfile) {
        if (!f->writeShort(short(tabProfile)) || !f->writeShort(wholeCells(tabHeight))
            || !f->writeShort(wholeCells(tabWidth)) || !f->writeShort(wholeCells(tabDepth)))
            return false;
    }
    if (!f->writeFloat(hTilt) || !f->writeFloat(vTilt))
        return false;
    if (!f->writeString(reservedId.text()))
        return false;
    if (!f->writeInt(int(reservedTexts.size())))
        return false;
    for (const QString& t : reservedTexts)
        if (!f->writeString(t))
            return false;
    if (withEnvelope && !mods.saveEnvelope(f, envelope))
        return false;
    if (withTrajectory && !mods.saveTrajectory(f, trajectory))
        return false;
    filters.scramblerOff();
    return filters.writeChecksum();
}

// ------------------------------------------------------------------ reading

Carving* Carving::load(
    Fio* f, unsigned short magic, unsigned short version, Board* board, Face face, int depth)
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

    RecordFilters filters(f);
    QString key;
    if (version >= 3) {
        filters.digestOn();
        uint32_t seed = 0;
        if (!f->readString(key))
            return nullptr;
        if (!DetailKey::seedOf(key, seed)) {
            // The digest ends with the filters; the error is our own, so the
            // dispatcher does not retry and meet a refused seek instead.
            f->setError(QString::fromLatin1(badKeyText));
            return nullptr;
        }
        filters.scramblerOn(seed);
    }

    auto* c = new Carving(nullptr, face, VectorOutline);
    c->setBoard(board, face);
    if (version >= 3)
        c->keyText = key;
    int tagId = 0;
    if (!f->setTag(Magic::Carving, c, tagId)) {
        retireFailedNode(f, c);
        return nullptr;
    }
    VertexList anchors; // vertices read as references: listed nowhere
    auto fail = [&]() -> Carving* {
        if (!f->hasError())
            f->setError(QString::fromLatin1(badMagic));
        c->claimLoadedCut();
        Vertex::holdUnlistedLinks(f, c->m_vertices + anchors);
        retireFailedNode(f, c);
        return nullptr;
    };

    unsigned char type = 0, contentKind = 0, merge = 0, mirror = 0;
    unsigned f1 = 0, f2 = 0;
    short angle = 0;
    if (!f->readByte(type) || !f->readInt(f1) || !f->readInt(f2) || !f->readShort(angle)
        || !f->readByte(contentKind) || !f->readByte(merge) || !f->readByte(mirror))
        return fail();
    if (type < ReliefPattern || type > Keyhole || mirror > MirrorBroken) {
        f->setError(QStringLiteral("Bad carving record: type %1, mirror type %2").arg(type).arg(mirror));
        return fail();
    }
    c->type = Type(type);
    c->closed = type == Circle;
    c->region = contentKind == 3;
    c->m_mergeType = merge;
    c->mirrorType = MirrorType(mirror);
    c->angle = angle;
    c->hFlipped = f1 & F1HFlipped;
    c->vFlipped = f1 & F1VFlipped;
    c->m_selected = f1 & F1Selected;
    c->autoClose = f1 & F1AutoClose;
    c->inverted = f1 & F1Inverted;
    c->vCentered = f1 & F1VCentered;
    c->hCentered = f1 & F1HCentered;
    c->cutOut = f1 & F1CutOut;
    c->cutInner = f1 & F1CutInner;
    c->cutHidden = f1 & F1CutHidden;
    c->m_hidden = f1 & F1Hidden;
    c->tiltMaskFallThrough = f1 & F1TiltMask;
    c->featherFlip = f1 & F1FeatherFlip;
    c->floorFeather = !(f2 & F2NoFloorFeather);
    c->flattened = f2 & F2Flattened;
    c->decorated = f2 & F2Decorated;
    if (f1 & F1CutSize) {
        unsigned char size = 0;
        if (!f->readByte(size))
            return fail();
        c->cutSize = size;
    } else {
        c->cutSize = 0;
    }
    if (f1 & F1ClipOne)
        c->m_clipType = 1;

    // Vertices: each record takes at least its head and tag.
    int count = 0;
    if (!f->readInt(count) || count < 0 || !f->checkCount(count, 8))
        return fail();
    Vertex* before = nullptr;
    for (int i = 0; i < count; ++i) {
        Vertex* v = Vertex::load(f, c);
        if (!v)
            return fail();
        if (v->carving != c) {
            // A point of another carving, named by its tag.
            f->setError(QString::fromLatin1(badMagic));
            return fail();
        }
        if (v->inList)
            continue;
        if (v->readAsAnchor) {
            anchors.append(v);
            continue;
        }
        if (version <= 4 && (c->mirrorType == MirrorH || c->mirrorType == MirrorV)
            && v->_form == Vertex::ArcForm)
            v->flags ^= Vertex::VArcRev;
        if (board && before && v->ConsPoint::x == before->ConsPoint::x
            && v->ConsPoint::y == before->ConsPoint::y)
            board->flagDuplicateVertex(v);
        v->insert(-1, false, false, false);
        before = v;
    }
    Vertex::holdUnlistedLinks(f, c->m_vertices + anchors);
    anchors.clear();
    c->updateVertices(false);
    // Older records joined segments with interpolated splines; those joins
    // become Bezier segments, whose control points are then worked out.
    // This is done before a copy is tied to its master: a master read
    // earlier has converted its own points already, and an edit on a tied
    // copy goes to the master, which would leave the copy's points as read.
    bool splineJoins = false;
    for (const Vertex* v : c->m_vertices)
        splineJoins = splineJoins || (v->type() == Vertex::VDimension && v->intersect() == Vertex::ISpline);
    if (splineJoins) {
        c->convertISpline();
        c->calcBezier();
    }

    int zones = 0;
    if (!f->readInt(zones))
        return fail();
    if (zones != 0) {
        f->setError(tr("Zone data no longer supported"));
        return fail();
    }
    Cut* cut = Cut::load(f, c);
    if (!cut)
        return fail();
    c->cut = c->selectedCut = cut;

    if (f1 & F1Master) {
        if (depth >= maxNesting) {
            f->setError(QString::fromLatin1(badMagic));
            return fail();
        }
        CarvingNode* n = CarvingNode::load(f, board, face, false, depth + 1);
        if (!n || !n->isCarving() || n == c)
            return fail();
        c->master = static_cast<Carving*>(n);
        c->master->addChild(c, false);
    }
    if (f1 & F1Pattern) {
        Pattern::load(&c->pattern, f, true, true);
        // The cut's conform flag is its own record's; the pattern's flag
        // stays on the pattern. Moving it onto the cut turned Conform back
        // on for a carving the user had set off, and saved other bytes.
        if (!c->pattern.data)
            return fail();
    }
    if (f1 & F1SweepMate) {
        if (depth >= maxNesting) {
            f->setError(QString::fromLatin1(badMagic));
            return fail();
        }
        CarvingNode* n = CarvingNode::load(f, board, face, false, depth + 1);
        if (!n || !n->isCarving())
            return fail();
        c->sweepMate = static_cast<Carving*>(n);
    }
    if (f1 & F1Surface) {
        QelPtr<Surface> s = Surface::load(f, true);
        if (!s || !s->isValid())
            return fail();
        c->surface = s;
        // The surface is told the region it fills. One read without its
        // relief still builds it at the next render.
        const bool regenerate = s->regenerate;
        s->setRegion(c->surfaceRegion(), false);
        s->regenerate = s->regenerate || regenerate;
    } else if (f1 & F1Texture) {
        short texture = 0;
        if (!f->readShort(texture))
            return fail();
        c->surface = QelPtr<Surface>(new Surface(int(texture)));
    }
    short value = 0;
    if (f1 & F1Feather) {
        if (!f->readShort(value))
            return fail();
        c->feather = value;
    }
    if (f1 & F1DraftLevel) {
        if (!f->readShort(value))
            return fail();
        c->draftLevel = value;
    }
    if (f1 & F1OptLevel) {
        if (!f->readShort(value))
            return fail();
        c->optLevel = value;
    }
    if (f1 & F1PathSpline) {
        auto spline = std::make_unique<PathSpline>();
        if (!spline->load(f))
            return fail();
        c->closed = spline->closed;
        c->pathSpline = spline.release();
    }
    // A carving saved without a name stays without one (the window shows
    // it as "Unnamed"), so that it is saved again as it was.
    if (!(f1 & F1Name))
        c->m_name.clear();
    else if (!f->readString(c->m_name))
        return fail();
    if ((f1 & F1Icon) && !f->readImage(c->m_icon))
        return fail();
    if (f1 & F1ClipType) {
        unsigned char clip = 0;
        if (!f->readByte(clip))
            return fail();
        c->m_clipType = clip;
    }
    if (f1 & F1TabProfile) {
        if (!f->readShort(value))
            return fail();
        c->tabProfile = value;
    }
    if (f1 & F1TabHeight) {
        if (!f->readShort(value))
            return fail();
        c->tabHeight = Dim(value);
    }
    if (f1 & F1TabWidth) {
        if (!f->readShort(value))
            return fail();
        c->tabWidth = Dim(value);
    }
    if (f1 & F1TabDepth) {
        if (!f->readShort(value))
            return fail();
        c->tabDepth = Dim(value);
    } else {
        c->tabDepth = Dim(board ? board->faceThickness(TopFace) : 0);
    }
    if (version == 1 && (c->type == ReliefPattern || c->region)) {
        const double rise = (f1 & F1Pattern) ? (c->pattern.data ? double(c->pattern.data->rise) : 0.0) : 0.25;
        const double upi = board ? double(board->unitsPerInch) : 128.0;
        // The old record kept the depth as a percentage of the full depth
        // (the rise in whole cells).
        cut->fixDepth(Dim(std::round(rise * upi)));
    }

    if (version >= 3) {
        if (version >= 5) {
            double h = 0, v = 0;
            if (!f->readFloat(h) || !f->readFloat(v))
                return fail();
            c->hTilt = float(h);
            c->vTilt = float(v);
        }
        QString id;
        if (!f->readString(id))
            return fail();
        c->reservedId = Base32(id);
        c->reservedTexts.clear();
        if (version >= 4) {
            int n = 0;
            // Each text takes at least its length.
            if (!f->readInt(n) || n < 0 || !f->checkCount(n, 2))
                return fail();
            for (int i = 0; i < n; ++i) {
                QString t;
                if (!f->readString(t))
                    return fail();
                c->reservedTexts.append(t);
            }
        } else {
            QString t;
            if (!f->readString(t))
                return fail();
            c->reservedTexts.append(t);
        }
        const ModifierRecords& mods = modifierRecords();
        if (f2 & F2Envelope) {
            Envelope* e = mods.loadEnvelope ? mods.loadEnvelope(f, c) : nullptr;
            if (!e) {
                if (!f->hasError())
                    f->setError(QStringLiteral("Carving::load: envelope record not readable"));
                return fail();
            }
            c->envelope = e;
            c->adoptModifiers(board);
        }
        if (f2 & F2Trajectory) {
            PatternTrajectory* t = mods.loadTrajectory ? mods.loadTrajectory(f, c) : nullptr;
            if (!t) {
                if (!f->hasError())
                    f->setError(QStringLiteral("Carving::load: trajectory record not readable"));
                return fail();
            }
            c->trajectory = t;
            c->adoptModifiers(board);
        }
        filters.scramblerOff();
        if (!filters.verifyChecksum(tr(checksumFailText)))
            return fail();
    }

    c->claimLoadedCut();

    // Too-deep cuts are reported once a stream.
    bool tooDeep = c->cut && !c->cut->validateMaxDepth();
    for (Vertex* v : c->m_vertices)
        if (v->type() == Vertex::VSegment && v->cut && !v->cut->validateMaxDepth())
            tooDeep = true;
    if (tooDeep && !f->warningShown()) {
        f->setWarningShown(true);
        Notice n;
        n.kind = MessageService::Information;
        n.title = tr("Maximum Depth Exceeded");
        n.text = tr("One or more carvings in this project are too deep to cut.\n"
                    "Please check your project before uploading it.");
        f->addNotice(n);
    }
    c->setDirty();
    return c;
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
