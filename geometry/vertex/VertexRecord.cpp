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

// A field stored when its presence bit is set: the writer sets the bit when
// `present` says so and writes it; the reader reads it when the bit is set,
// else runs `absent` (when given). Fields without a writer are read only.
class VertexReader;
struct PresentField
{
    unsigned bit;
    bool (*present)(const Vertex& v) = nullptr;
    bool (*write)(const Vertex& v, Fio* f) = nullptr;
    bool (*read)(VertexReader& r) = nullptr;
    bool (*absent)(VertexReader& r) = nullptr;
};

// Reads one vertex record (see Vertex::load): a class whose steps share the
// record's version, presence bits and the vertices made so far.
class VertexReader
{
public:
    VertexReader(Fio* f, VertexOwner* c, QList<Vertex*>* created) : m_f(f), m_c(c), m_created(created) { }

    Vertex* read();

private:
    friend const PresentField* presentFields(size_t* count);

    Vertex* fail()
    {
        if (!m_f->hasError())
            m_f->setError(QStringLiteral("Bad vertex record"));
        return nullptr;
    }
    bool missing()
    {
        m_f->setError(QStringLiteral("internal error: missing vertex"));
        return false;
    }
    bool readPosition();
    bool readKinds();
    bool readControlPoints();
    void applyKinds();
    bool readPresentFields();
    bool readOffset();
    bool refuseZones();
    bool readCut();
    bool readWave(unsigned bit);
    bool readLinked(Vertex*& into);
    bool readDropped();
    bool readArcDirection();
    bool readCenter();
    bool readOldHorizontalBase();
    bool readBasePoint(ConsPoint*& into);
    // What older versions stored differently.
    void upgradeArcDirection();
    void upgradeKinds();

    Fio* m_f;
    VertexOwner* m_c;
    QList<Vertex*>* m_created;
    unsigned short m_version = 0;
    Vertex* m_v = nullptr;
    unsigned int m_type = 0, m_presence = 0, m_form = 0, m_join = 0;
};

// In stored order.
const PresentField* presentFields(size_t* count)
{
    static const PresentField fields[] = {
        {POffset, [](const Vertex& v) { return v._offset != 0; },
            [](const Vertex& v, Fio* f) { return f->writeInt(v._offset); },
            [](VertexReader& r) { return r.readOffset(); }},
        {PZone, nullptr, nullptr, [](VertexReader& r) { return r.refuseZones(); }},
        {PCut, [](const Vertex& v) { return v.cut != nullptr; },
            [](const Vertex& v, Fio* f) { return v.carving && v.carving->saveCut(f, v.cut); },
            [](VertexReader& r) { return r.readCut(); }},
        {PAmplitude,
            [](const Vertex& v) {
                return (v._form == Vertex::SineForm || v._form == Vertex::SpiralForm) && v._amplitude;
            },
            [](const Vertex& v, Fio* f) { return v._amplitude->save(f); },
            [](VertexReader& r) { return r.readWave(PAmplitude); }},
        {PWavelength, [](const Vertex& v) { return v._form == Vertex::SineForm && v._wavelength; },
            [](const Vertex& v, Fio* f) { return v._wavelength->save(f); },
            [](VertexReader& r) { return r.readWave(PWavelength); }},
        {PPrev, [](const Vertex& v) { return v.vertexType == Vertex::Midpoint && v._prev; },
            [](const Vertex& v, Fio* f) { return v._prev->save(f); },
            [](VertexReader& r) { return r.readLinked(r.m_v->_prev); }},
        {PNext, [](const Vertex& v) { return v.vertexType == Vertex::Midpoint && v._next; },
            [](const Vertex& v, Fio* f) { return v._next->save(f); },
            [](VertexReader& r) { return r.readLinked(r.m_v->_next); }},
        {POldVertex, nullptr, nullptr, [](VertexReader& r) { return r.readDropped(); }},
        // The correction of older versions follows the stored direction,
        // which would otherwise undo it.
        {PArcDir, [](const Vertex& v) { return (v.flags & Vertex::VArcRev) != 0; },
            [](const Vertex& v, Fio* f) { return f->writeInt(v.flags & Vertex::VArcRev); },
            [](VertexReader& r) { return r.readArcDirection(); },
            [](VertexReader& r) {
                r.upgradeArcDirection();
                return true;
            }},
        {PCenter, [](const Vertex& v) { return v._form == Vertex::ArcForm && v._center && v._center->set; },
            [](const Vertex& v, Fio* f) {
                const Vertex::CenterPt* c = v._center;
                return c->save(f) && c->radius.save(f) && c->startAngle.save(f) && c->endAngle.save(f);
            },
            [](VertexReader& r) { return r.readCenter(); }},
        {POldHorizBase, nullptr, nullptr, [](VertexReader& r) { return r.readOldHorizontalBase(); }},
        {PHorizBase, [](const Vertex& v) { return v.horizBasePt != nullptr; },
            [](const Vertex& v, Fio* f) { return v.horizBasePt->save(f); },
            [](VertexReader& r) { return r.readBasePoint(r.m_v->horizBasePt); }},
        {PVertBase, [](const Vertex& v) { return v.vertBasePt != nullptr; },
            [](const Vertex& v, Fio* f) { return v.vertBasePt->save(f); },
            [](VertexReader& r) { return r.readBasePoint(r.m_v->vertBasePt); }},
    };
    *count = sizeof(fields) / sizeof(fields[0]);
    return fields;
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
    size_t count = 0;
    const PresentField* fields = presentFields(&count);
    unsigned pf = 0;
    if (allowX)
        pf |= PAllowX;
    if (allowY)
        pf |= PAllowY;
    if (keepAspect)
        pf |= PKeepAspect;
    for (size_t i = 0; i < count; ++i)
        if (fields[i].present && fields[i].present(*this))
            pf |= fields[i].bit;

    if (!f->writeByte((unsigned char)vertexType) || !f->writeInt(int(pf)) || !f->writeInt(flags))
        return false;
    if (!ConsPoint::save(f))
        return false;
    if (!f->writeByte((unsigned char)_form) || !f->writeByte((unsigned char)_intersect) || !f->writeByte(0))
        return false;
    if (!savePointWithOffset(f, prevBezPt) || !savePointWithOffset(f, nextBezPt))
        return false;
    for (size_t i = 0; i < count; ++i)
        if ((pf & fields[i].bit) && fields[i].write && !fields[i].write(*this, f))
            return false;
    return true;
}

Vertex* Vertex::load(Fio* f, VertexOwner* c)
{
    QList<Vertex*> created;
    Vertex* v = VertexReader(f, c, &created).read();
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

Vertex* VertexReader::read()
{
    m_version = m_f->readVerifyMagic(Magic::Vertex, MagicVersion::Vertex);
    if (!m_version)
        return nullptr;
    void* object = nullptr;
    if (!m_f->readTag(Magic::Vertex, object))
        return nullptr;
    if (object) {
        auto* known = static_cast<Vertex*>(object);
        if (!known->carving) {
            if (!m_c && !missing())
                return nullptr;
            known->carving = m_c; // claimed back from the stream
            m_created->append(known);
        }
        return known;
    }
    if (!m_c && !missing())
        return nullptr;
    m_v = new Vertex(m_c, Vertex::Outline);
    int id = 0;
    if (!m_f->setTag(Magic::Vertex, m_v, id)) {
        delete m_v;
        return nullptr;
    }
    m_created->append(m_v);
    int flags = 0;
    if (!m_f->readByte(m_type) || !m_f->readInt(m_presence) || !m_f->readInt(flags))
        return fail();
    m_v->flags = flags;
    if (!readPosition() || !readKinds() || !readControlPoints())
        return fail();
    upgradeKinds();
    applyKinds();
    if (!readPresentFields())
        return fail();
    if (m_version <= 3)
        m_v->sticky = (m_v->vertexType == Vertex::Outline);
    return m_v;
}

// Two ints (version 1), two lengths (version 2), else a point record.
bool VertexReader::readPosition()
{
    Vertex* v = m_v;
    if (m_version <= 1) {
        int ix = 0, iy = 0;
        if (!m_f->readInt(ix) || !m_f->readInt(iy))
            return false;
        v->ConsPoint::x = v->savedX = v->targetX = ix;
        v->ConsPoint::y = v->savedY = v->targetY = iy;
        return true;
    }
    if (m_version == 2) {
        Dim dx, dy;
        if (!dx.load(m_f) || !dy.load(m_f))
            return false;
        v->ConsPoint::x = v->savedX = v->targetX = dx;
        v->ConsPoint::y = v->savedY = v->targetY = dy;
        return true;
    }
    // The point record's own flags decide stickiness.
    v->sticky = false;
    return ConsPoint::load(m_f, v) != nullptr;
}

bool VertexReader::readKinds()
{
    unsigned int reserved = 0;
    if (!m_f->readByte(m_form) || !m_f->readByte(m_join) || !m_f->readByte(reserved))
        return false;
    // Out-of-range kinds would reach code that only knows the listed ones.
    if (m_type < 1 || m_type > 7 || m_form < 1 || m_form > 7 || m_join < 1 || m_join > 4) {
        m_f->setError(
            QStringLiteral("Bad vertex record: type %1, form %2, join %3").arg(m_type).arg(m_form).arg(m_join));
        return false;
    }
    return true;
}

// Points with their offsets from version 7; a Bezier vertex of version 6
// stores the offsets alone, the previous point's x and y, then the next's.
bool VertexReader::readControlPoints()
{
    Vertex* v = m_v;
    if (m_version >= 7)
        return loadPointWithOffset(m_f, v->prevBezPt) && loadPointWithOffset(m_f, v->nextBezPt);
    if (m_version != 6 || m_form != Vertex::BezierForm)
        return true;
    Dim px, py, nx, ny;
    if (!px.load(m_f) || !py.load(m_f) || !nx.load(m_f) || !ny.load(m_f))
        return false;
    v->prevBezPt->x = v->prevBezPt->savedX = v->prevBezPt->targetX = px;
    v->prevBezPt->y = v->prevBezPt->savedY = v->prevBezPt->targetY = py;
    v->nextBezPt->x = v->nextBezPt->savedX = v->nextBezPt->targetX = nx;
    v->nextBezPt->y = v->nextBezPt->savedY = v->nextBezPt->targetY = ny;
    return true;
}

void VertexReader::applyKinds()
{
    Vertex* v = m_v;
    v->vertexType = Vertex::Type(m_type);
    v->_form = Vertex::Form(m_form);
    v->_intersect = Vertex::Intersect(m_join);
    v->allowX = (m_presence & PAllowX) != 0;
    v->allowY = (m_presence & PAllowY) != 0;
    v->keepAspect = (m_presence & PKeepAspect) != 0;
}

bool VertexReader::readPresentFields()
{
    size_t count = 0;
    const PresentField* fields = presentFields(&count);
    for (size_t i = 0; i < count; ++i) {
        const PresentField& field = fields[i];
        if (m_presence & field.bit) {
            if (!field.read(*this))
                return false;
        } else if (field.absent && !field.absent(*this)) {
            return false;
        }
    }
    return true;
}

bool VertexReader::readOffset()
{
    int off = 0;
    if (!m_f->readInt(off))
        return false;
    m_v->_offset = off;
    return true;
}

bool VertexReader::refuseZones()
{
    m_f->setError(QStringLiteral("Zone data no longer supported"));
    return false;
}

bool VertexReader::readCut()
{
    Cut* cut = m_c->loadCut(m_f);
    if (!cut)
        return false;
    m_v->setCut(cut);
    return true;
}

// A value record; version 1 stored a plain int, which is dropped.
bool VertexReader::readWave(unsigned bit)
{
    if (m_version == 1) {
        int dropped = 0;
        return m_f->readInt(dropped);
    }
    ConsValue* val = ConsValue::load(m_f, nullptr);
    if (!val)
        return false;
    (bit == PAmplitude ? m_v->_amplitude : m_v->_wavelength) = val;
    return true;
}

bool VertexReader::readLinked(Vertex*& into)
{
    Vertex* linked = VertexReader(m_f, m_c, m_created).read();
    if (!linked)
        return false;
    into = linked;
    return true;
}

// Read and dropped: unless something else links to it, the stream keeps it
// (see Vertex::load).
bool VertexReader::readDropped()
{
    return VertexReader(m_f, m_c, m_created).read() != nullptr;
}

bool VertexReader::readArcDirection()
{
    int dir = 0;
    if (!m_f->readInt(dir))
        return false;
    m_v->flags = (m_v->flags & ~Vertex::VArcRev) | (dir & Vertex::VArcRev);
    upgradeArcDirection();
    return true;
}

// A point record and its radius and angles from version 3; two lengths
// before.
bool VertexReader::readCenter()
{
    Vertex* v = m_v;
    if (m_version >= 3) {
        auto* cp = new Vertex::CenterPt(v, 0, 0);
        v->_center = cp;
        cp->sticky = false; // the point record decides (version 3 below)
        if (!ConsPoint::load(m_f, cp) || !ConsValue::load(m_f, &cp->radius) || !ConsValue::load(m_f, &cp->startAngle)
            || !ConsValue::load(m_f, &cp->endAngle)) {
            if (!m_f->hasError())
                m_f->setError(QStringLiteral("internal error: missing centerpoint"));
            return false;
        }
        cp->set = true;
        if (m_version == 3)
            cp->sticky = true;
        return true;
    }
    Dim cx, cy;
    if (!cx.load(m_f) || !cy.load(m_f))
        return false;
    // The vertex is not in its carving yet, so the centre is made here; the
    // carving re-creates its constraints once the vertices are linked.
    v->_center = new Vertex::CenterPt(v, cx, cy);
    v->_center->set = true;
    return true;
}

// The older base point came with two values; a negative first one marks it
// for replacement.
bool VertexReader::readOldHorizontalBase()
{
    if (!readBasePoint(m_v->horizBasePt))
        return false;
    ConsValue* a = ConsValue::load(m_f, nullptr);
    ConsValue* b = a ? ConsValue::load(m_f, nullptr) : nullptr;
    if (!a || !b)
        return false;
    if (Dim(a->value) < 0)
        m_v->legacyHorizBase = true;
    return true;
}

bool VertexReader::readBasePoint(ConsPoint*& into)
{
    ConsPoint* p = loadOwnedPoint(m_f);
    if (!p)
        return false;
    delete into;
    into = p;
    return true;
}

// ------------------------------------------------------- older versions

// Older versions stored the arc direction of a carving flipped in one axis
// inverted.
void VertexReader::upgradeArcDirection()
{
    if (m_version <= 7 && m_c->isFlippedH() != m_c->isFlippedV())
        m_v->flags ^= Vertex::VArcRev;
}

// The old arc form is read as a line, an anchor as the reference point.
void VertexReader::upgradeKinds()
{
    if (m_form == Vertex::OldArcForm)
        m_form = Vertex::LineForm;
    if (m_type == Vertex::Anchor) {
        m_type = Vertex::Reference;
        m_v->readAsAnchor = true;
    }
}

} // namespace
