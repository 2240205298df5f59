/*
 * Keeps the points and scalar values that constraints refer to: how they are made, changed,
 * undone, reset for a solve and stored. The base class branches on type and casts itself to
 * ConsPoint or ConsValue, so type must match the real object. resetForSolve() takes the baseline
 * that movedSinceReset() and changedSinceReset() compare with and restoreSaved() returns to. The
 * set() methods record a difference, which undo() later adds or subtracts. Variables from the
 * global factories and from load() join the shared globals() list, which Constraint::loadAll() and
 * clearAll() walk to free them.
 */
#include "geometry/solver/ConsVar.h"
#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"

// ---- ConsVar ----

ConsVar::ConsVar(Type t) : className("ConsVar"), type(t)
{
    constraints.setUnordered(true);
}

// copyHolders and the search scratch fields are left out on purpose of the list below: a copy
// starts with their defaults, so it is not counted as held by the constraints that hold the
// original.
ConsVar::ConsVar(const ConsVar& o)
    : UndoTarget(o), className(o.className), type(o.type), readOnly(o.readOnly), sticky(o.sticky)
{
    constraints = o.constraints;
}

ConsVar& ConsVar::operator=(const ConsVar& o)
{
    className = o.className;
    type = o.type;
    readOnly = o.readOnly;
    sticky = o.sticky;
    constraints = o.constraints;
    return *this;
}

QList<ConsVar*>& ConsVar::globals()
{
    // Never destroyed: variables may outlive static destruction order.
    static QList<ConsVar*>* list = new QList<ConsVar*>;
    return *list;
}

// Returns false for a code that is not handled here or does not fit the variable's type, before
// the event is cast to its typed form.
bool ConsVar::undo(UndoEvent* event, bool redo)
{
    switch (event->code) {
    case ValueChanged: {
        if (type != Value)
            return false;
        auto* v = static_cast<ConsValue*>(this);
        // The event holds new minus old. A value set from 3 to 5 records 2, so undo gives 5 - 2 =
        // 3 and redo 3 + 2 = 5.
        const double d = static_cast<UndoEv1<Dim>*>(event)->v1;
        v->value = double(v->value) + (redo ? d : -d);
        changed();
        return true;
    }
    case PointMoved: {
        if (type != Point)
            return false;
        auto* p = static_cast<ConsPoint*>(this);
        auto* e = static_cast<UndoEv2<Dim, Dim>*>(event);
        const double dx = e->v1, dy = e->v2;
        p->x = double(p->x) + (redo ? dx : -dx);
        p->y = double(p->y) + (redo ? dy : -dy);
        changed();
        return true;
    }
    // The event carries no direction, so undo and redo both toggle. This works because
    // setReadOnly() records an event just for a real change; setSticky() follows the same rule.
    case ReadOnlyFlipped:
        readOnly = !readOnly;
        return true;
    case StickyFlipped:
        sticky = !sticky;
        return true;
    case GlobalAdded:
        if (redo) {
            // ConsValue::global() lists the value itself before recording the event, so the check
            // keeps a redo from listing it twice.
            if (!globals().contains(this))
                globals().append(this);
        } else {
            globals().removeOne(this);
        }
        return true;
    default:
        return false;
    }
}

void ConsVar::finalize(UndoEvent* event, bool undone)
{
    // The constraints made with the value in the same step were created
    // after it, so they have left the history (and been deleted) first.
    if (event->code == GlobalAdded && undone)
        delete this;
}

void ConsVar::setLevelsConstant()
{
    if (type == Point) {
        static_cast<ConsPoint*>(this)->levelX = Constant;
        static_cast<ConsPoint*>(this)->levelY = Constant;
    } else {
        static_cast<ConsValue*>(this)->level = Constant;
    }
}

void ConsVar::setReadOnly(bool on, Undo* undo)
{
    if (readOnly == on)
        return;
    readOnly = on;
    // Switching on raises the levels at once. Switching off leaves them at Constant until
    // resetForSolve() clears them.
    if (on)
        setLevelsConstant();
    if (undo)
        undo->add(new UndoEvent(this, ReadOnlyFlipped));
}

void ConsVar::setSticky(bool on, Undo* undo)
{
    if (sticky == on)
        return;
    sticky = on;
    if (undo)
        undo->add(new UndoEvent(this, StickyFlipped));
}

// Compares with the length tolerance, so a tiny drift does not count as movement;
// changedSinceReset() compares the raw stored values instead and does see it.
bool ConsVar::movedSinceReset() const
{
    if (type == Point) {
        auto* p = static_cast<const ConsPoint*>(this);
        return !lenEqual(p->x, p->savedX) || !lenEqual(p->y, p->savedY);
    }
    auto* v = static_cast<const ConsValue*>(this);
    return !lenEqual(v->value, v->saved);
}

bool ConsVar::changedSinceReset() const
{
    if (type == Point) {
        auto* p = static_cast<const ConsPoint*>(this);
        return p->x.value() != p->savedX.value() || p->y.value() != p->savedY.value();
    }
    auto* v = static_cast<const ConsValue*>(this);
    return v->value.value() != v->saved.value();
}

// Makes the present state the baseline: saved and target both take the current value. Levels drop
// to 0 for read-only variables too, so setLevelsConstant() has to come after this call to have an
// effect.
void ConsVar::resetForSolve()
{
    if (type == Point) {
        auto* p = static_cast<ConsPoint*>(this);
        p->levelX = p->levelY = 0;
        p->savedX = p->targetX = p->x;
        p->savedY = p->targetY = p->y;
    } else {
        auto* v = static_cast<ConsValue*>(this);
        v->level = 0;
        v->saved = v->target = v->value;
    }
}

void ConsVar::restoreSaved()
{
    if (type == Point) {
        auto* p = static_cast<ConsPoint*>(this);
        // Compared before the assignment, and exactly rather than by tolerance, so that changed()
        // is called for the smallest difference but not when nothing differs. No undo event is
        // recorded.
        const bool differs = double(p->x) != double(p->savedX) || double(p->y) != double(p->savedY);
        p->x = p->savedX;
        p->y = p->savedY;
        if (differs)
            changed();
    } else {
        auto* v = static_cast<ConsValue*>(this);
        const bool differs = double(v->value) != double(v->saved);
        v->value = v->saved;
        if (differs)
            changed();
    }
}

int ConsVar::maxLevel() const
{
    if (type == Point) {
        auto* p = static_cast<const ConsPoint*>(this);
        // One constant axis is enough: levels of Constant and 3 give Constant.
        return std::max(p->levelX, p->levelY);
    }
    return static_cast<const ConsValue*>(this)->level;
}

// ---- records ----

bool ConsVar::save(Fio* f) const
{
    if (!f->writeMagic(Magic::ConsVar, MagicVersion::ConsVar))
        return false;
    bool written = false;
    // A variable shared by several constraints is written in full once; when the tag reports it as
    // already written, the record ends here.
    if (!f->writeTag(Magic::ConsVar, this, written))
        return false;
    if (written)
        return true;
    if (!f->writeByte((unsigned char)type))
        return false;
    // Bit 0 is read-only and bit 1 sticky, so a variable that is both stores 3.
    const int flags = (readOnly ? 1 : 0) | (sticky ? 2 : 0);
    if (!f->writeInt(flags))
        return false;
    if (type == Value) {
        auto* v = static_cast<const ConsValue*>(this);
        return f->writeString(v->name) && v->value.save(f);
    }
    if (type == Point) {
        auto* p = static_cast<const ConsPoint*>(this);
        return p->x.save(f) && p->y.save(f);
    }
    return true;
}

// Reads one record into the given variable, or into a new one when into is null. A tag that
// already names an object ends the record early and returns that object, which is how constraints
// come to share a variable again. Null means failure.
ConsVar* ConsVar::load(Fio* f, ConsVar* into)
{
    if (!f->readVerifyMagic(Magic::ConsVar, MagicVersion::ConsVar))
        return nullptr;
    void* object = nullptr;
    if (!f->readTag(Magic::ConsVar, object))
        return nullptr;
    if (object) {
        if (into && object != into) {
            f->setError(QStringLiteral("internal error: constraint variable load failed"));
            return nullptr;
        }
        return static_cast<ConsVar*>(object);
    }
    unsigned char kind = 0;
    if (!f->readByte(kind))
        return nullptr;
    ConsVar* v = into;
    bool created = false;
    if (into) {
        if (int(kind) != int(into->type)) {
            f->setError(QStringLiteral("internal error: constraint variable type mismatch"));
            return nullptr;
        }
    } else if (kind == Value) {
        v = new ConsValue;
        created = true;
    } else if (kind == Point) {
        v = new ConsPoint;
        created = true;
    } else {
        f->setError(QStringLiteral("internal error: bad constraint variable type"));
        return nullptr;
    }
    // Listed before the rest is read, so Constraint::loadAll() can find and free it if a later
    // record fails.
    if (created)
        globals().append(v);
    int id = 0;
    int flags = 0;
    bool ok = f->setTag(Magic::ConsVar, v, id) && f->readInt(flags);
    if (ok) {
        // Flags are only switched on: a variable passed in that is already read-only or sticky
        // stays so, whatever the record says.
        if (flags & 1)
            v->readOnly = true;
        if (flags & 2)
            v->sticky = true;
        if (v->type == Value) {
            auto* cv = static_cast<ConsValue*>(v);
            QString name;
            // Read into locals first, so a failed read leaves the name and value of a variable
            // passed in as they were.
            Dim value;
            ok = f->readString(name) && value.load(f);
            if (ok) {
                cv->name = name;
                cv->value = value;
                // A variable passed in keeps its own saved and target values.
                if (created)
                    cv->saved = cv->target = value;
            }
        } else {
            auto* p = static_cast<ConsPoint*>(v);
            Dim x, y;
            ok = x.load(f) && y.load(f);
            if (ok) {
                p->x = x;
                p->y = y;
                if (created) {
                    p->savedX = p->targetX = x;
                    p->savedY = p->targetY = y;
                }
            }
        }
    }
    if (!ok) {
        if (created)
            delete v;
        return nullptr;
    }
    return v;
}

ConsVar* ConsVar::loadAs(Fio* f, ConsVar* into, Type wanted, const char* error)
{
    ConsVar* v = load(f, into);
    // Also covers an object found by its tag, which load() returns without reading a type. The
    // casts in ConsPoint::load() and ConsValue::load() depend on this check.
    if (v && v->type != wanted) {
        f->setError(QString::fromLatin1(error));
        return nullptr;
    }
    return v;
}

bool ConsVar::saveRegister(Fio* f) const
{
    bool written = false;
    return f->writeTag(Magic::ConsVar, this, written);
}

bool ConsVar::loadRegister(Fio* f) const
{
    void* object = nullptr;
    if (!f->readTag(Magic::ConsVar, object))
        return false;
    // The first time, this object is bound to the tag, so later records carrying it resolve to
    // this very variable. A tag bound to another object is an error.
    if (!object) {
        int id = 0;
        return f->setTag(Magic::ConsVar, const_cast<ConsVar*>(this), id);
    }
    if (object != this) {
        f->setError(QStringLiteral("internal error: constant variable load failed"));
        return false;
    }
    return true;
}

// ---- ConsPoint ----

ConsPoint::ConsPoint() : ConsVar(Point)
{
    init(0, 0, false);
}

ConsPoint::ConsPoint(Dim x_, Dim y_, bool ro) : ConsVar(Point)
{
    init(x_, y_, ro);
}

void ConsPoint::init(Dim x_, Dim y_, bool ro)
{
    className = "ConsPoint";
    x = savedX = targetX = x_;
    y = savedY = targetY = y_;
    levelX = levelY = 0;
    // Must follow the level reset above, since a read-only point gets its levels raised to
    // Constant here. Construction is not an undo step, hence the null.
    setReadOnly(ro, nullptr);
}

ConsPoint* ConsPoint::global(Dim x, Dim y, bool ro)
{
    auto* p = new ConsPoint(x, y, ro);
    globals().append(p);
    return p;
}

ConsPoint* ConsPoint::load(Fio* f, ConsPoint* into)
{
    return static_cast<ConsPoint*>(loadAs(f, into, Point, "internal error: expected ConsPoint"));
}

void ConsPoint::set(Dim nx, Dim ny, Undo* undo)
{
    const double dx = double(nx) - double(x);
    const double dy = double(ny) - double(y);
    // One axis with a real change is enough, and then both coordinates are taken exactly. Going
    // from (10, 20) to (13, 20) records 3 and 0.
    if (!lenNonZero(dx) && !lenNonZero(dy))
        return;
    x = nx;
    y = ny;
    if (undo)
        undo->add(new UndoEv2<Dim, Dim>(this, PointMoved, Dim(dx), Dim(dy)));
    changed();
}

bool ConsPoint::isSet() const
{
    // A point at the origin, within the length tolerance, counts as not set.
    return lenNonZero(x) || lenNonZero(y);
}

// ---- ConsValue ----

ConsValue::ConsValue() : ConsVar(Value)
{
    init(0, false);
}

ConsValue::ConsValue(Dim v, bool ro) : ConsVar(Value)
{
    init(v, ro);
}

void ConsValue::init(Dim v, bool ro)
{
    className = "ConsValue";
    name = QString();
    value = saved = target = v;
    level = 0;
    setReadOnly(ro, nullptr);
}

ConsValue* ConsValue::global(Dim v, bool ro, Undo* undo)
{
    auto* cv = new ConsValue(v, ro);
    globals().append(cv);
    if (undo)
        undo->add(new UndoEvent(cv, GlobalAdded));
    return cv;
}

ConsValue* ConsValue::global(const QString& name)
{
    // Anonymous values have an empty name, so without this test an empty name would match the
    // first of them.
    if (name.isEmpty())
        return nullptr;
    for (ConsVar* v : globals())
        if (v->type == Value && static_cast<ConsValue*>(v)->name == name)
            return static_cast<ConsValue*>(v);
    return nullptr;
}

ConsValue* ConsValue::global(const QString& name, Dim v, bool ro)
{
    if (name.isEmpty())
        return nullptr;
    // An existing value is returned as it is; v and ro matter just when a new one is made.
    if (ConsValue* found = global(name))
        return found;
    ConsValue* cv = global(v, ro);
    cv->name = name;
    return cv;
}

ConsValue* ConsValue::zero()
{
    // Never destroyed: constraints anywhere may refer to it until exit.
    static ConsValue* z = new ConsValue(0, true);
    return z;
}

ConsValue* ConsValue::load(Fio* f, ConsValue* into)
{
    return static_cast<ConsValue*>(loadAs(f, into, Value, "internal error: expected ConsValue"));
}

void ConsValue::set(Dim v, Undo* undo)
{
    // Taken before the assignment, as the undo event needs the difference from the old value.
    const double d = double(v) - double(value);
    if (!lenNonZero(d))
        return;
    value = v;
    if (undo)
        undo->add(new UndoEv1<Dim>(this, ValueChanged, Dim(d)));
    changed();
}

