// The vertex record: one vertex with its solver variables, written once per
// stream and referred to by its tag afterwards.
#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"
#include "geometry/vertex/Vertex.h"
#include "geometry/vertex/VertexOwner.h"
#include "geometry/vertex/VertexUtil.h"
#include <QHash>
#include <QMutex>
#include <QSet>
#include <memory>

namespace {

// A vertex that a midpoint links to (as its previous or next point) before
// any list has taken it: a later record lists it. Its stream holds it until
// closing and then frees one that never got into a list, after the vertices
// linking to it have let go. Either side may go first (Vertex::forgetLinks).
struct Linked
{
    Vertex* v = nullptr;
    QList<Vertex*> linkedBy;
};

QMutex& linksMutex()
{
    static QMutex m;
    return m;
}

QHash<Vertex*, Linked*>& heldLinks()
{
    static auto* h = new QHash<Vertex*, Linked*>;
    return *h;
}

QMultiHash<Vertex*, Linked*>& linkers()
{
    static auto* h = new QMultiHash<Vertex*, Linked*>;
    return *h;
}

void releaseLinked(Linked* l)
{
    Vertex* unlisted = nullptr;
    {
        QMutexLocker lock(&linksMutex());
        const bool drop = l->v && !l->v->inList;
        for (Vertex* r : l->linkedBy) {
            linkers().remove(r, l);
            if (drop && r->_prev == l->v)
                r->_prev = nullptr;
            if (drop && r->_next == l->v)
                r->_next = nullptr;
        }
        if (l->v)
            heldLinks().remove(l->v);
        if (drop)
            unlisted = l->v;
    }
    delete l;
    delete unlisted;
}

void holdLinked(Fio* f, Vertex* v)
{
    {
        QMutexLocker lock(&linksMutex());
        if (heldLinks().contains(v))
            return;
    }
    std::shared_ptr<Linked> l(new Linked, releaseLinked);
    l->v = v;
    {
        QMutexLocker lock(&linksMutex());
        heldLinks().insert(v, l.get());
    }
    f->own(std::move(l));
}

// Notes that `from` links to `to`, when the stream holds `to`.
void noteLink(Vertex* from, Vertex* to)
{
    QMutexLocker lock(&linksMutex());
    Linked* l = heldLinks().value(to, nullptr);
    if (!l || l->linkedBy.contains(from))
        return;
    l->linkedBy.append(from);
    linkers().insert(from, l);
}

enum Presence : unsigned {
    PAllowX = 0x0001,
    PAllowY = 0x0002,
    PKeepAspect = 0x0004,
    POffset = 0x0008,
    PZone = 0x0010,
    PCut = 0x0020,
    PAmplitude = 0x0040,
    PWavelength = 0x0080,
    PPrev = 0x0100,
    PNext = 0x0200,
    POldVertex = 0x0400,
    PArcDir = 0x0800,
    PCenter = 0x1000,
    POldHorizBase = 0x2000,
    PHorizBase = 0x4000,
    PVertBase = 0x8000,
};

bool savePointWithOffset(Fio* f, const ConsPoint* p)
{
    return p->save(f) && p->x.save(f) && p->y.save(f);
}

// Reads a point record into `into` (which must come back as that very
// object) followed by its two coordinates.
bool loadPointWithOffset(Fio* f, ConsPoint* into)
{
    if (!ConsPoint::load(f, into))
        return false;
    Dim x, y;
    if (!x.load(f) || !y.load(f))
        return false;
    into->x = into->savedX = into->targetX = x;
    into->y = into->savedY = into->targetY = y;
    return true;
}

// A new point owned by the vertex, read from a point record.
ConsPoint* loadOwnedPoint(Fio* f)
{
    auto* p = new ConsPoint(0, 0);
    if (!ConsPoint::load(f, p)) {
        delete p;
        return nullptr;
    }
    return p;
}

Vertex* loadImpl(Fio* f, VertexOwner* c, QList<Vertex*>* created);

// Detaches a vertex that a reader made but will not hand out and lets the
// stream delete it when it closes (its tag may still be looked up until
// then).
void disown(Fio* f, Vertex* v)
{
    v->setCut(nullptr);
    v->carving = nullptr;
    if (v->heldByStream)
        return;
    v->heldByStream = true;
    f->own(std::shared_ptr<void>(v, [](void* p) {
        // A later record that referred to it by its tag claimed it.
        auto* kept = static_cast<Vertex*>(p);
        if (!kept->carving)
            delete kept;
    }));
}

} // namespace

bool Vertex::save(Fio* f) const
{
    if (!f->writeMagic(Magic::Vertex, MagicVersion::Vertex))
        return false;
    bool written = false;
    if (!f->writeTag(Magic::Vertex, this, written))
        return false;
    if (written)
        return true;
    unsigned pf = 0;
    if (allowX)
        pf |= PAllowX;
    if (allowY)
        pf |= PAllowY;
    if (keepAspect)
        pf |= PKeepAspect;
    if (_offset != 0)
        pf |= POffset;
    if (cut)
        pf |= PCut;
    if ((_form == SineForm || _form == SpiralForm) && _amplitude)
        pf |= PAmplitude;
    if (_form == SineForm && _wavelength)
        pf |= PWavelength;
    if (vertexType == Midpoint && _prev)
        pf |= PPrev;
    if (vertexType == Midpoint && _next)
        pf |= PNext;
    if (flags & VArcRev)
        pf |= PArcDir;
    if (_form == ArcForm && _center && _center->set)
        pf |= PCenter;
    if (horizBasePt)
        pf |= PHorizBase;
    if (vertBasePt)
        pf |= PVertBase;

    if (!f->writeByte((unsigned char)vertexType) || !f->writeInt(int(pf)) || !f->writeInt(flags))
        return false;
    if (!ConsPoint::save(f))
        return false;
    if (!f->writeByte((unsigned char)_form) || !f->writeByte((unsigned char)_intersect) || !f->writeByte(0))
        return false;
    if (!savePointWithOffset(f, prevBezPt) || !savePointWithOffset(f, nextBezPt))
        return false;
    if ((pf & POffset) && !f->writeInt(_offset))
        return false;
    if ((pf & PCut) && !(carving && carving->saveCut(f, cut)))
        return false;
    if ((pf & PAmplitude) && !_amplitude->save(f))
        return false;
    if ((pf & PWavelength) && !_wavelength->save(f))
        return false;
    if ((pf & PPrev) && !_prev->save(f))
        return false;
    if ((pf & PNext) && !_next->save(f))
        return false;
    if ((pf & PArcDir) && !f->writeInt(flags & VArcRev))
        return false;
    if (pf & PCenter) {
        if (!_center->save(f) || !_center->radius.save(f) || !_center->startAngle.save(f)
            || !_center->endAngle.save(f))
            return false;
    }
    if ((pf & PHorizBase) && !horizBasePt->save(f))
        return false;
    if ((pf & PVertBase) && !vertBasePt->save(f))
        return false;
    return true;
}

Vertex* Vertex::load(Fio* f, VertexOwner* c)
{
    QList<Vertex*> created;
    Vertex* v = loadImpl(f, c, &created);
    // Keep what the answer links to; the stream keeps the rest (vertices
    // of a failed record, or one that an obsolete item named and dropped)
    // until it closes, since its tag table may still name them.
    QSet<Vertex*> keep;
    QList<Vertex*> todo;
    if (v)
        todo.append(v);
    while (!todo.isEmpty()) {
        Vertex* n = todo.takeLast();
        if (!n || keep.contains(n))
            continue;
        keep.insert(n);
        todo.append(n->_prev);
        todo.append(n->_next);
    }
    QSet<Vertex*> done;
    for (Vertex* n : created) {
        if (keep.contains(n) || done.contains(n) || n->inList)
            continue;
        done.insert(n);
        disown(f, n);
    }
    return v;
}

void Vertex::holdUnlistedLinks(Fio* f, const VertexList& listed)
{
    QSet<Vertex*> seen;
    QList<Vertex*> todo(listed.begin(), listed.end());
    while (!todo.isEmpty()) {
        Vertex* n = todo.takeLast();
        if (!n || seen.contains(n))
            continue;
        seen.insert(n);
        if (!n->inList)
            holdLinked(f, n);
        for (Vertex* end : {n->_prev, n->_next}) {
            if (!end)
                continue;
            if (!end->inList)
                holdLinked(f, end);
            noteLink(n, end);
            todo.append(end);
        }
    }
}

void Vertex::forgetLinks(Vertex* v)
{
    QMutexLocker lock(&linksMutex());
    if (Linked* l = heldLinks().take(v))
        l->v = nullptr;
    const QList<Linked*> named = linkers().values(v);
    for (Linked* l : named)
        l->linkedBy.removeAll(v);
    linkers().remove(v);
}

namespace {

Vertex* loadImpl(Fio* f, VertexOwner* c, QList<Vertex*>* created)
{
    const unsigned short version = f->readVerifyMagic(Magic::Vertex, MagicVersion::Vertex);
    if (!version)
        return nullptr;
    void* object = nullptr;
    if (!f->readTag(Magic::Vertex, object))
        return nullptr;
    if (object) {
        auto* known = static_cast<Vertex*>(object);
        if (!known->carving) {
            if (!c) {
                f->setError(QStringLiteral("internal error: missing vertex"));
                return nullptr;
            }
            known->carving = c; // claimed back from the stream
            created->append(known);
        }
        return known;
    }
    if (!c) {
        f->setError(QStringLiteral("internal error: missing vertex"));
        return nullptr;
    }
    auto* v = new Vertex(c, Vertex::Outline);
    int id = 0;
    if (!f->setTag(Magic::Vertex, v, id)) {
        delete v;
        return nullptr;
    }
    created->append(v);
    auto fail = [&]() -> Vertex* {
        if (!f->hasError())
            f->setError(QStringLiteral("Bad vertex record"));
        return nullptr;
    };

    unsigned int type = 0, pf = 0;
    int flags = 0;
    if (!f->readByte(type) || !f->readInt(pf) || !f->readInt(flags))
        return fail();
    v->flags = flags;

    // Position.
    if (version <= 1) {
        int ix = 0, iy = 0;
        if (!f->readInt(ix) || !f->readInt(iy))
            return fail();
        v->ConsPoint::x = v->savedX = v->targetX = ix;
        v->ConsPoint::y = v->savedY = v->targetY = iy;
    } else if (version == 2) {
        Dim dx, dy;
        if (!dx.load(f) || !dy.load(f))
            return fail();
        v->ConsPoint::x = v->savedX = v->targetX = dx;
        v->ConsPoint::y = v->savedY = v->targetY = dy;
    } else {
        // The point record's own flags decide stickiness.
        v->sticky = false;
        if (!ConsPoint::load(f, v))
            return fail();
    }

    unsigned int form = 0, inter = 0, reserved = 0;
    if (!f->readByte(form) || !f->readByte(inter) || !f->readByte(reserved))
        return fail();
    // Out-of-range kinds would reach code that only knows the listed ones.
    if (type < 1 || type > 7 || form < 1 || form > 7 || inter < 1 || inter > 4) {
        f->setError(
            QStringLiteral("Bad vertex record: type %1, form %2, join %3").arg(type).arg(form).arg(inter));
        return nullptr;
    }

    // Control points.
    if (version >= 7) {
        if (!loadPointWithOffset(f, v->prevBezPt) || !loadPointWithOffset(f, v->nextBezPt))
            return fail();
    } else if (version == 6 && form == Vertex::BezierForm) {
        // Previous point's x and y, then the next point's, as later
        // versions store them.
        Dim px, py, nx, ny;
        if (!px.load(f) || !py.load(f) || !nx.load(f) || !ny.load(f))
            return fail();
        v->prevBezPt->x = v->prevBezPt->savedX = v->prevBezPt->targetX = px;
        v->prevBezPt->y = v->prevBezPt->savedY = v->prevBezPt->targetY = py;
        v->nextBezPt->x = v->nextBezPt->savedX = v->nextBezPt->targetX = nx;
        v->nextBezPt->y = v->nextBezPt->savedY = v->nextBezPt->targetY = ny;
    }

    // Conversions of older records.
    if (form == Vertex::OldArcForm)
        form = Vertex::LineForm;
    if (type == Vertex::Anchor) {
        type = Vertex::Reference;
        v->readAsAnchor = true;
    }

    v->vertexType = Vertex::Type(type);
    v->_form = Vertex::Form(form);
    v->_intersect = Vertex::Intersect(inter);
    v->allowX = (pf & PAllowX) != 0;
    v->allowY = (pf & PAllowY) != 0;
    v->keepAspect = (pf & PKeepAspect) != 0;

    if (pf & POffset) {
        int off = 0;
        if (!f->readInt(off))
            return fail();
        v->_offset = off;
    }
    if (pf & PZone) {
        f->setError(QStringLiteral("Zone data no longer supported"));
        return nullptr;
    }
    if (pf & PCut) {
        Cut* cut = c->loadCut(f);
        if (!cut)
            return fail();
        v->setCut(cut);
    }
    for (unsigned bit : {unsigned(PAmplitude), unsigned(PWavelength)}) {
        if (!(pf & bit))
            continue;
        if (version == 1) {
            int dropped = 0;
            if (!f->readInt(dropped))
                return fail();
            continue;
        }
        ConsValue* val = ConsValue::load(f, nullptr);
        if (!val)
            return fail();
        (bit == PAmplitude ? v->_amplitude : v->_wavelength) = val;
    }
    if (pf & PPrev) {
        Vertex* p = loadImpl(f, c, created);
        if (!p)
            return fail();
        v->_prev = p;
    }
    if (pf & PNext) {
        Vertex* n = loadImpl(f, c, created);
        if (!n)
            return fail();
        v->_next = n;
    }
    if (pf & POldVertex) {
        // Read and dropped: unless something else links to it, the stream
        // keeps it (see load).
        if (!loadImpl(f, c, created))
            return fail();
    }
    if (pf & PArcDir) {
        int dir = 0;
        if (!f->readInt(dir))
            return fail();
        v->flags = (v->flags & ~Vertex::VArcRev) | (dir & Vertex::VArcRev);
    }
    // Older versions stored the arc direction of a carving flipped in one
    // axis inverted. The item above would restore the stored bit, so the
    // correction comes after it.
    if (version <= 7 && c->isFlippedH() != c->isFlippedV())
        v->flags ^= Vertex::VArcRev;
    if (pf & PCenter) {
        if (version >= 3) {
            auto* cp = new Vertex::CenterPt(v, 0, 0);
            v->_center = cp;
            cp->sticky = false; // the point record decides (version 3 below)
            if (!ConsPoint::load(f, cp) || !ConsValue::load(f, &cp->radius)
                || !ConsValue::load(f, &cp->startAngle) || !ConsValue::load(f, &cp->endAngle)) {
                if (!f->hasError())
                    f->setError(QStringLiteral("internal error: missing centerpoint"));
                return nullptr;
            }
            cp->set = true;
            if (version == 3)
                cp->sticky = true;
        } else {
            Dim cx, cy;
            if (!cx.load(f) || !cy.load(f))
                return fail();
            // The vertex is not in its carving yet, so the centre is made
            // here; the carving re-creates its constraints once the
            // vertices are linked.
            v->_center = new Vertex::CenterPt(v, cx, cy);
            v->_center->set = true;
        }
    }
    if (pf & POldHorizBase) {
        ConsPoint* p = loadOwnedPoint(f);
        if (!p)
            return fail();
        delete v->horizBasePt;
        v->horizBasePt = p;
        ConsValue* a = ConsValue::load(f, nullptr);
        ConsValue* b = a ? ConsValue::load(f, nullptr) : nullptr;
        if (!a || !b)
            return fail();
        if (Dim(a->value) < 0)
            v->legacyHorizBase = true;
    }
    if (pf & PHorizBase) {
        ConsPoint* p = loadOwnedPoint(f);
        if (!p)
            return fail();
        delete v->horizBasePt;
        v->horizBasePt = p;
    }
    if (pf & PVertBase) {
        ConsPoint* p = loadOwnedPoint(f);
        if (!p)
            return fail();
        delete v->vertBasePt;
        v->vertBasePt = p;
    }
    if (version <= 3)
        v->sticky = (v->vertexType == Vertex::Outline);
    return v;
}

} // namespace
