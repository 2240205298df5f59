// A constraint's life (listed, activated, undone), its records and its
// copies onto a copied outline. The kinds themselves are in
// ConstraintKinds.cpp.
#include "geometry/solver/Constraint.h"
#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"
#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cstring>

namespace {

int kindVarCount(int kind)
{
    return (kind == Constraint::Angle || kind == Constraint::Sine) ? 4 : 3;
}

// The variable types each kind expects, in vars order.
bool kindVarIsPoint(int kind, int i)
{
    switch (kind) {
    case Constraint::Distance:
    case Constraint::Spiral:
        return i < 2;
    case Constraint::Angle:
        return i < 3;
    case Constraint::Midpoint:
        return true;
    case Constraint::Sine:
        return i < 2;
    }
    return false;
}

QString tr(const char* text)
{
    return QCoreApplication::translate("Constraint", text);
}

Notice heldNotice(const QStringList& names)
{
    Notice n;
    n.kind = MessageService::Warning;
    n.title = tr("Constraints Not Applied");
    n.text = tr("These constraints are not met by the points they tie, so they were not applied. "
                "They are kept as they were read and will be saved again:\n")
        + names.join(QLatin1Char('\n'));
    return n;
}

QString coords(const ConsVar* v)
{
    const auto* p = static_cast<const ConsPoint*>(v);
    return QStringLiteral("(%1, %2)")
        .arg(double(p->x) * 0.0078125, 0, 'f', 2)
        .arg(double(p->y) * 0.0078125, 0, 'f', 2);
}

} // namespace

// ---- base ----

template <> void DynList<Constraint>::deleteItem(void* p)
{
    delete static_cast<Constraint*>(p);
}

QList<Constraint*>& Constraint::constraints()
{
    // Never destroyed: constraints may outlive static destruction order.
    static QList<Constraint*>* list = new QList<Constraint*>;
    return *list;
}

Constraint::Constraint(ConsType k, Undo* undo, std::initializer_list<ConsVar*> list)
    : varCount(int(list.size())), kind(k)
{
    Q_ASSERT(varCount <= kMaxVars);
    int i = 0;
    for (ConsVar* v : list)
        vars[i++] = v;
    constraints().append(this);
    m_listed = true;
    insertVars();
    if (undo)
        undo->add(new UndoEvent(this, Created));
}

Constraint::Constraint(ConsType k, int count) : varCount(count), kind(k)
{
    Q_ASSERT(varCount <= kMaxVars);
    constraints().append(this);
    m_listed = true;
}

Constraint::~Constraint()
{
    unlist();
    // The values made for a copied constraint go with the last constraint
    // that refers to them. Only those slots are looked at: other variables
    // may be gone already (a composite frees its own values first).
    for (int i = 0; i < varCount && m_heldValues; ++i) {
        if (!(m_heldValues & (1u << i)))
            continue;
        ConsVar* v = vars[i];
        if (v->copyHolders > 0 && --v->copyHolders == 0)
            delete v;
    }
}

void Constraint::unlist()
{
    if (!m_listed)
        return;
    removeVars();
    constraints().removeOne(this);
    m_listed = false;
}

void Constraint::insertVars()
{
    for (int i = 0; i < varCount; ++i)
        if (vars[i] && vars[i]->constraints.lookup(this) < 0)
            vars[i]->constraints.append(this);
}

void Constraint::removeVars()
{
    for (int i = 0; i < varCount; ++i)
        if (vars[i])
            vars[i]->constraints.remove(vars[i]->constraints.lookup(this));
}

void Constraint::deactivate(Undo* undo)
{
    if (!active)
        return;
    active = false;
    heldFromLoad = false;
    if (undo)
        undo->add(new UndoEvent(this, Deactivated));
}

void Constraint::remove(Undo* undo)
{
    if (!m_listed)
        return;
    if (!undo) {
        delete this;
        return;
    }
    // The place in the list goes with the event: an undo puts the
    // constraint back where it was, so the saved order is the same again.
    const int at = int(constraints().indexOf(this));
    unlist();
    undo->add(new UndoEv1<int>(this, Removed, at));
}

bool Constraint::undo(UndoEvent* event, bool redo)
{
    switch (event->code) {
    case Created:
        // Undone, the constraint leaves its variables' lists and the global
        // list, as it was not there before; redone, it is appended again,
        // at the end where it was made.
        if (redo) {
            if (!m_listed) {
                constraints().append(this);
                m_listed = true;
                insertVars();
            }
        } else {
            unlist();
        }
        return true;
    case Activated:
        active = redo;
        return true;
    case Deactivated:
        active = !redo;
        return true;
    case Removed:
        if (redo) {
            unlist();
        } else if (!m_listed) {
            const int at = static_cast<UndoEv1<int>*>(event)->v1;
            constraints().insert(at >= 0 && at <= constraints().size() ? at : constraints().size(), this);
            m_listed = true;
            insertVars();
        }
        return true;
    default:
        return false;
    }
}

void Constraint::finalize(UndoEvent* event, bool undone)
{
    if ((event->code == Created && undone) || (event->code == Removed && !undone))
        delete this;
}

void Constraint::clearAll()
{
    while (!constraints().isEmpty())
        constraints().first()->remove(nullptr);
    while (!ConsVar::globals().isEmpty())
        delete ConsVar::globals().first();
}

// ---- trace texts ----

QByteArray Constraint::fmtVar(const ConsVar* v, bool length, bool yCoord)
{
    int level;
    double value;
    if (v->type == ConsVar::Point) {
        auto* p = static_cast<const ConsPoint*>(v);
        level = yCoord ? p->levelY : p->levelX;
        value = yCoord ? p->y : p->x;
    } else {
        auto* cv = static_cast<const ConsValue*>(v);
        level = cv->level;
        value = cv->value;
    }
    if (length)
        value *= 0.0078125;
    if (level < ConsVar::Constant)
        return QByteArray::number(level) + '/' + QByteArray::number(value, 'f', 2);
    return QByteArray::number(value, 'f', 2);
}

const char* Constraint::setDesc(const QByteArray& text)
{
    // At most a line, as the tracing expects.
    m_desc = text.left(127);
    return m_desc.constData();
}

QString Constraint::userName() const
{
    QString what;
    switch (kind) {
    case Distance: {
        const Axis axis = static_cast<const DistanceCons*>(this)->axis;
        what = axis == X ? tr("Horizontal distance") : axis == Y ? tr("Vertical distance") : tr("Distance");
        break;
    }
    case Angle: return tr("Angle at %1").arg(coords(vars[1]));
    case Midpoint: what = tr("Midpoint"); break;
    case Spiral: what = tr("Spiral"); break;
    case Sine: what = tr("Sine wave"); break;
    }
    return tr("%1 from %2").arg(what, coords(vars[0]));
}

// ---- records ----

bool Constraint::save(Fio* f) const
{
    if (kind == Distance && static_cast<const DistanceCons*>(this)->composite) {
        qWarning("Attempting to save CompositeCons!!!");
        return false;
    }
    if (kind == Angle && static_cast<const AngleCons*>(this)->isSub) {
        qWarning("Attempting to save AngleSubCons!!!");
        return false;
    }
    if (!f->writeMagic(Magic::Constraint, MagicVersion::Constraint))
        return false;
    bool written = false;
    if (!f->writeTag(Magic::Constraint, this, written))
        return false;
    if (written)
        return true;
    if (!f->writeByte((unsigned char)kind) || !f->writeInt(0) || !f->writeInt(varCount))
        return false;
    for (int i = 0; i < varCount; ++i)
        if (!vars[i]->save(f))
            return false;
    return saveTail(f);
}

Constraint* Constraint::load(Fio* f)
{
    if (!f->readVerifyMagic(Magic::Constraint, MagicVersion::Constraint))
        return nullptr;
    void* object = nullptr;
    if (!f->readTag(Magic::Constraint, object))
        return nullptr;
    if (object)
        return static_cast<Constraint*>(object);
    unsigned char k = 0;
    if (!f->readByte(k))
        return nullptr;
    Constraint* c = nullptr;
    switch (k) {
    case Distance: c = new DistanceCons; break;
    case Angle: c = new AngleCons; break;
    case Midpoint: c = new MidpointCons; break;
    case Spiral: c = new SpiralCons; break;
    case Sine: c = new SineCons; break;
    default:
        f->setError(QStringLiteral("internal error: bad constraint type"));
        return nullptr;
    }
    int id = 0;
    int reserved = 0;
    int count = 0;
    bool ok = f->setTag(Magic::Constraint, c, id) && f->readInt(reserved) && f->readInt(count);
    // The rules index the variables by kind, so a record whose count or
    // variable types do not fit its kind is refused rather than trusted.
    if (ok && (count < 0 || count != kindVarCount(k))) {
        f->setError(QString::fromLatin1(badMagic));
        ok = false;
    }
    for (int i = 0; ok && i < count; ++i) {
        ConsVar* v = ConsVar::load(f, nullptr);
        if (!v) {
            ok = false;
        } else if ((v->type == ConsVar::Point) != kindVarIsPoint(k, i)) {
            f->setError(QString::fromLatin1(badMagic));
            ok = false;
        } else {
            c->vars[i] = v;
        }
    }
    if (ok) {
        c->insertVars();
        ok = c->loadTail(f);
    }
    if (!ok) {
        delete c;
        return nullptr;
    }
    return c;
}

bool Constraint::saveAll(Fio* f, bool onlyWritten)
{
    if (!f->writeMagic(Magic::ConstraintList, MagicVersion::ConstraintList))
        return false;
    if (!ConsValue::zero()->saveRegister(f))
        return false;
    QList<Constraint*> list;
    for (Constraint* c : constraints()) {
        if (!c->active && !c->heldFromLoad)
            continue;
        bool take = true;
        if (onlyWritten)
            for (int i = 0; i < c->varCount && take; ++i)
                if (c->vars[i]->type == ConsVar::Point && !f->findTag(Magic::ConsVar, c->vars[i]))
                    take = false;
        if (take)
            list.append(c);
    }
    if (!f->writeInt(int(list.size())))
        return false;
    for (Constraint* c : list)
        if (!c->save(f))
            return false;
    return true;
}

bool Constraint::loadAll(Fio* f)
{
    if (!f->readVerifyMagic(Magic::ConstraintList, MagicVersion::ConstraintList))
        return false;
    if (!ConsValue::zero()->loadRegister(f))
        return false;
    int count = 0;
    if (!f->readInt(count))
        return false;
    // A constraint takes at least its head and tag: one written earlier in
    // the stream (by a board nested in this one's record) is named by them
    // alone.
    if (count < 0 || !f->checkCount(count, 8)) {
        f->setError(QString::fromLatin1(badMagic));
        return false;
    }
    // Every record is read before any is solved, so that a list failing
    // part way moves no point and leaves none of its constraints, nor the
    // variables made for them, behind.
    const qsizetype constraintsBefore = constraints().size();
    const qsizetype varsBefore = ConsVar::globals().size();
    QList<Constraint*> read;
    for (int i = 0; i < count; ++i) {
        Constraint* c = load(f);
        read.append(c);
        if (!c) {
            const QList<Constraint*> made = constraints().mid(constraintsBefore);
            for (Constraint* c : made)
                delete c;
            const QList<ConsVar*> vars = ConsVar::globals().mid(varsBefore);
            for (ConsVar* v : vars)
                delete v;
            return false;
        }
    }
    // Nothing is solved: a list loads as it was saved. Solving one its
    // points do not meet as read would move them on every load (the stored
    // reals are rounded), and a project saved again without an edit would
    // not be the same. One they do not meet is kept unapplied, written back
    // as it was read, and named for the user.
    const QList<Constraint*> made = constraints().mid(constraintsBefore);
    listInOrderRead(read);
    QStringList held;
    for (Constraint* c : made) {
        if (c->met() && c->activate(SolveNone, nullptr))
            continue;
        c->heldFromLoad = true;
        held.append(c->userName());
    }
    if (!held.isEmpty())
        f->addNotice(heldNotice(held));
    return true;
}

void Constraint::listInOrderRead(const QList<Constraint*>& read)
{
    // Constraints a board nested in the stream made (an editing board's)
    // were listed when that board was read, before others made earlier
    // where the project was drawn: the list is put in the order it was
    // saved in, so that it is saved again the same.
    const QSet<Constraint*> moved(read.begin(), read.end());
    QList<Constraint*>& all = constraints();
    QList<Constraint*> ordered;
    ordered.reserve(all.size());
    for (Constraint* c : all)
        if (!moved.contains(c))
            ordered.append(c);
    const QSet<Constraint*> listed(all.begin(), all.end());
    QSet<Constraint*> placed;
    for (Constraint* c : read)
        if (listed.contains(c) && !placed.contains(c)) {
            placed.insert(c);
            ordered.append(c);
        }
    all.swap(ordered);
}

// ---- copies onto a copied outline ----

namespace {

// The index of a vertex (or of the vertex whose arc centre it is) in the
// outline; -1 when the variable belongs elsewhere.
int outlineIndex(const ConsOutline* o, const ConsVar* v, bool* isCenter)
{
    for (int i = 0; i < o->vertexCount(); ++i) {
        if (o->vertexAt(i) == v) {
            *isCenter = false;
            return i;
        }
        if (o->arcCenterAt(i) == v) {
            *isCenter = true;
            return i;
        }
    }
    return -1;
}

// The value variable in the same role of a copy as `v` has in `source`.
ConsValue* sameRole(const Constraint* source, const Constraint* copy, const ConsVar* v)
{
    switch (source->kind) {
    case Constraint::Distance:
    case Constraint::Spiral:
        return copy->val(2);
    case Constraint::Angle:
        return copy->val(3);
    case Constraint::Sine:
        return source->vars[2] == v ? copy->val(2) : copy->val(3);
    default:
        return nullptr;
    }
}

} // namespace

void Constraint::copy(const ConsOutline* from, const ConsOutline* to)
{
    QList<Constraint*> sources;
    for (Constraint* c : constraints()) {
        if (!c->active)
            continue;
        for (int i = 0; i < c->varCount; ++i) {
            bool center = false;
            if (c->vars[i]->type == ConsVar::Point && outlineIndex(from, c->vars[i], &center) >= 0 && !center) {
                sources.append(c);
                break;
            }
        }
    }
    QHash<const Constraint*, Constraint*> copies;
    for (Constraint* c : sources) {
        ConsVar* mapped[4] = {nullptr, nullptr, nullptr, nullptr};
        bool complete = true;
        for (int i = 0; i < c->varCount && complete; ++i) {
            ConsVar* v = c->vars[i];
            if (v->type == ConsVar::Point) {
                bool center = false;
                const int index = outlineIndex(from, v, &center);
                if (index >= 0 && index < to->vertexCount())
                    mapped[i] = center ? to->arcCenterAt(index) : to->vertexAt(index);
                complete = mapped[i] != nullptr;
                continue;
            }
            auto* cv = static_cast<ConsValue*>(v);
            if (!cv->readOnly && cv->constraints.count() > 1) {
                for (int k = 0; k < cv->constraints.count() && !mapped[i]; ++k) {
                    Constraint* other = cv->constraints.at(k);
                    if (Constraint* otherCopy = copies.value(other, nullptr))
                        mapped[i] = sameRole(other, otherCopy, cv);
                }
            }
            if (!mapped[i])
                mapped[i] = new ConsValue(cv->value, false);
        }
        if (!complete)
            continue;
        auto pt = [&](int i) { return static_cast<ConsPoint*>(mapped[i]); };
        auto vl = [&](int i) { return static_cast<ConsValue*>(mapped[i]); };
        Constraint* n = nullptr;
        switch (c->kind) {
        case Distance:
            n = new DistanceCons(pt(0), pt(1), vl(2), static_cast<DistanceCons*>(c)->axis, nullptr);
            break;
        case Angle: n = new AngleCons(pt(0), pt(1), pt(2), vl(3), nullptr); break;
        case Midpoint: n = new MidpointCons(pt(0), pt(1), pt(2), nullptr); break;
        case Spiral: n = new SpiralCons(pt(0), pt(1), vl(2), false, 0.0, nullptr); break;
        case Sine: n = new SineCons(pt(0), pt(1), vl(2), vl(3), false, 0.0, nullptr); break;
        }
        // Every value of a copy was made above for the copies: they own it.
        for (int i = 0; i < n->varCount; ++i) {
            if (n->vars[i]->type == ConsVar::Value) {
                ++n->vars[i]->copyHolders;
                n->m_heldValues |= uint8_t(1u << i);
            }
        }
        n->activate(SolveFull, nullptr);
        copies.insert(c, n);
    }
}
