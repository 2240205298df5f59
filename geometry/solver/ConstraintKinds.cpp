// The kinds of constraint: what each measures, how far it is from met, its
// text for the traces and the tail of its record. Their rules are in
// ConsRules.cpp.
#include "geometry/solver/Constraint.h"
#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"
#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;

} // namespace

// ---- distance ----

DistanceCons::DistanceCons(ConsPoint* a, ConsPoint* b, ConsValue* c, Axis ax, Undo* undo)
    : Constraint(Distance, undo, {a, b, c}), axis(ax)
{
}

DistanceCons::DistanceCons() : Constraint(Distance, 3) {}

Dim DistanceCons::error() const
{
    const ConsPoint* a = point(0);
    const ConsPoint* b = point(1);
    double d;
    switch (axis) {
    case Both: d = std::hypot(double(b->x) - double(a->x), double(b->y) - double(a->y)); break;
    case X: d = double(b->x) - double(a->x); break;
    case Y: d = double(b->y) - double(a->y); break;
    default: d = 0; break;
    }
    return double(val(2)->value) - d;
}

const char* DistanceCons::desc()
{
    const char* axisName = axis == X ? "XAxs" : axis == Y ? "YAxs" : "Both";
    QByteArray s = composite ? QByteArray("Comp") : QByteArray(axisName);
    s += " A" + fmtVar(vars[0], true) + ':' + fmtVar(vars[0], true, true);
    s += " B" + fmtVar(vars[1], true) + ':' + fmtVar(vars[1], true, true);
    s += " C" + fmtVar(vars[2], true);
    return setDesc(s);
}

bool DistanceCons::saveTail(Fio* f) const
{
    return f->writeByte((unsigned char)axis);
}

bool DistanceCons::loadTail(Fio* f)
{
    unsigned char a = 0;
    if (!f->readByte(a))
        return false;
    if (a > 2) {
        f->setError(QString::fromLatin1(badMagic));
        return false;
    }
    axis = Axis(a);
    return true;
}

// ---- angle ----

AngleCons::AngleCons(ConsPoint* a, ConsPoint* b, ConsPoint* c, ConsValue* d, Undo* undo)
    : Constraint(Angle, undo, {a, b, c, d})
{
}

AngleCons::AngleCons() : Constraint(Angle, 4) {}

namespace {

// errorMet on a measure known to be within `slack` of the exact error's
// absolute value: 1 met, 0 not met, -1 too close to tell. A measure that is
// not a number tells nothing.
int metBy(double measure, double slack)
{
    // errorMet(x) holds exactly for x below twice the tolerance.
    const double limit = 2 * double(tiny);
    if (measure < limit - slack)
        return 1;
    if (measure > limit + slack)
        return 0;
    return -1;
}

// The length of (x, y) by a plain square root: within a few units in the
// last place of hypot(x, y), or below 1e-150 with it, unless the squares
// overflow (false then, as for a length that is not a number).
bool plainLength(double x, double y, double* len)
{
    *len = std::sqrt(x * x + y * y);
    return *len < 1e150;
}

// The angle's met() without its arc tangents and, mostly, without the arm
// lengths: 1 met, 0 not met, -1 left to the exact measure.
//
// With u = A - B, w = C - B and Rw the arm BC turned counter-clockwise by
// the value, the chord on unit circles between the directions of u and Rw
// is 2 sin(d/2) for their angular difference d, and
//     chord^2 = 2 (1 - cos d) = 2 (L - dot) / L
//             = 2 cross^2 / (L (L + dot))       (the same, for dot > 0)
// where L = |u| |w|, dot = u . Rw and cross = u x Rw. The second form has no
// cancellation when the angle is nearly met. Both compare against the
// squared bounds by multiplying out, so there is one square root (of
// |u|^2 |w|^2) and no division.
//
// The angle is met when d is under twice the tolerance in degrees, or when
// the chord it spans at the mean arm length is under twice the tolerance:
// the chord under limit = max(2 sin(2 tiny / 2 degrees), 2 tiny / meanArm).
// The mean arm is at least sqrt(L) (the arithmetic mean is at least the
// geometric one), so with L^2 at or above kFarArms the second bound is the
// smaller one and the limit is the first, without the arm lengths.
//
// The exact measure is within 1e-9 limit + 1e-12 of the true chord measure
// near the limit (its arc tangents and sines lose a few units in the last
// place, 1e-13 of a degree at most). The chord here is within 1e-13 of the
// true one: cross and dot are differences of products of the very
// coordinate differences the exact measure takes, each off by a few units in
// the last place of L (with the rounded cosine and sine of the value, whose
// rotation is off by as little), which moves the chord by a few 1e-16; L,
// L + dot, the products and the squared bounds are a handful of relative
// roundings of 1.1e-16 each, on a squared chord of at most 4. Another 1e-12
// of slack covers that many times over.
// 2 sin(tiny degrees), and the L^2 above which the mean arm is surely long
// enough for that to be the limit: (2 tiny / it)^4, with a margin for the
// rounding of L^2.
const double kDegreeLimit = 2 * std::sin(double(tiny) * kDegToRad);
const double kFarArms = std::pow(2 * double(tiny) / kDegreeLimit, 4) * (1 + 1e-6);

int angleMet(const AngleCons* c)
{
    const double value = c->val(3)->value;
    // Close to a full turn the exact measure compares the unwrapped
    // difference, which this chord does not see.
    if (!(value >= 1 && value <= 359))
        return -1;
    const ConsPoint* a = c->point(0);
    const ConsPoint* b = c->point(1);
    const ConsPoint* p = c->point(2);
    const double ux = double(a->x) - double(b->x), uy = double(a->y) - double(b->y);
    const double wx = double(p->x) - double(b->x), wy = double(p->y) - double(b->y);
    const double uu = ux * ux + uy * uy, ww = wx * wx + wy * wy;
    // Arms from 1e-6 to 1e75 long: none of the products below overflows
    // (nor is any a number that is not one).
    if (!(uu >= 1e-12 && ww >= 1e-12 && uu < 1e150 && ww < 1e150))
        return -1;
    if (value != c->metFor) {
        c->metCos = std::cos(value * kDegToRad);
        c->metSin = std::sin(value * kDegToRad);
        c->metFor = value;
    }
    const double rx = wx * c->metCos - wy * c->metSin;
    const double ry = wx * c->metSin + wy * c->metCos;
    const double cross = ux * ry - uy * rx;
    const double dot = ux * rx + uy * ry;
    const double l2 = uu * ww;
    const double l = std::sqrt(l2);
    double limit = kDegreeLimit;
    if (!(l2 >= kFarArms)) {
        const double arm = (std::sqrt(uu) + std::sqrt(ww)) / 2;
        limit = std::max(kDegreeLimit, 2 * double(tiny) / arm);
        // Near a half turn the exact measure divides two vanishing sines;
        // tiny arms there are left to it.
        if (limit > 1.8 && dot < 0)
            return -1;
    }
    const double slack = 1e-9 * limit + 2e-12;
    const double lo = limit - slack, hi = limit + slack;
    // chord^2 = num / den, den > 0.
    const bool acute = dot > 0;
    const double num = acute ? 2 * cross * cross : 2 * (l - dot);
    const double den = acute ? l * (l + dot) : l;
    if (num < lo * lo * den)
        return 1;
    if (num > hi * hi * den)
        return 0;
    return -1;
}

} // namespace

bool Constraint::met() const
{
    switch (kind) {
    case Distance: {
        const auto* d = static_cast<const DistanceCons*>(this);
        if (d->axis == X || d->axis == Y)
            return d->axisMet();
        if (d->axis != Both)
            break;
        const ConsPoint* a = point(0);
        const ConsPoint* b = point(1);
        double len;
        if (!plainLength(double(b->x) - double(a->x), double(b->y) - double(a->y), &len))
            break;
        const double v = val(2)->value;
        const int m = metBy(std::fabs(v - len), 1e-9 * (1 + std::fabs(v) + len));
        if (m >= 0)
            return m == 1;
        break;
    }
    case Midpoint: {
        const ConsPoint* a = point(0);
        const ConsPoint* b = point(1);
        const ConsPoint* c = point(2);
        double len;
        if (!plainLength(double(a->x) - (double(b->x) + double(c->x)) / 2,
                         double(a->y) - (double(b->y) + double(c->y)) / 2, &len))
            break;
        const double scale = std::fabs(double(a->x)) + std::fabs(double(a->y)) + std::fabs(double(b->x)) +
                             std::fabs(double(b->y)) + std::fabs(double(c->x)) + std::fabs(double(c->y));
        const int m = metBy(len, 1e-9 * (1 + scale));
        if (m >= 0)
            return m == 1;
        break;
    }
    case Angle: {
        const int m = angleMet(static_cast<const AngleCons*>(this));
        if (m >= 0)
            return m == 1;
        break;
    }
    default:
        break;
    }
    return errorMet(error());
}

Dim AngleCons::angle(const ConsPoint* a, const ConsPoint* b, const ConsPoint* c)
{
    double d = (std::atan2(double(a->y) - double(b->y), double(a->x) - double(b->x)) -
                std::atan2(double(c->y) - double(b->y), double(c->x) - double(b->x))) / kDegToRad;
    if (d < 0)
        d += 360.0;
    return d;
}

Dim AngleCons::error() const
{
    const ConsPoint* a = point(0);
    const ConsPoint* b = point(1);
    const ConsPoint* c = point(2);
    const double e = std::fabs(double(angle(a, b, c)) - double(val(3)->value));
    if (Dim(e) <= tiny)
        return e;
    // As a length: the chord the angle error spans at the mean arm length.
    const double r = (std::hypot(double(a->x) - double(b->x), double(a->y) - double(b->y)) +
                      std::hypot(double(c->x) - double(b->x), double(c->y) - double(b->y))) / 2;
    double rad = e * kDegToRad;
    if (rad >= kPi)
        rad = 2 * kPi - rad;
    return r * std::sin(rad) / std::sin((kPi - rad) / 2);
}

const char* AngleCons::desc()
{
    QByteArray s = isSub ? QByteArray("ASub") : QByteArray("Angl");
    s += " A" + fmtVar(vars[0], true) + ':' + fmtVar(vars[0], true, true);
    s += " B" + fmtVar(vars[1], true) + ':' + fmtVar(vars[1], true, true);
    s += " C" + fmtVar(vars[2], true) + ':' + fmtVar(vars[2], true, true);
    s += " D" + fmtVar(vars[3], false);
    return setDesc(s);
}

// ---- midpoint ----

MidpointCons::MidpointCons(ConsPoint* a, ConsPoint* b, ConsPoint* c, Undo* undo)
    : Constraint(Midpoint, undo, {a, b, c})
{
}

MidpointCons::MidpointCons() : Constraint(Midpoint, 3) {}

Dim MidpointCons::error() const
{
    const ConsPoint* a = point(0);
    const ConsPoint* b = point(1);
    const ConsPoint* c = point(2);
    return std::hypot(double(a->x) - (double(b->x) + double(c->x)) / 2,
                      double(a->y) - (double(b->y) + double(c->y)) / 2);
}

const char* MidpointCons::desc()
{
    QByteArray s("Midp");
    s += " A" + fmtVar(vars[0], true) + ':' + fmtVar(vars[0], true, true);
    s += " B" + fmtVar(vars[1], true) + ':' + fmtVar(vars[1], true, true);
    s += " C" + fmtVar(vars[2], true) + ':' + fmtVar(vars[2], true, true);
    return setDesc(s);
}

// ---- points on curves ----

CurveCons::CurveCons(ConsType k, Undo* undo, std::initializer_list<ConsVar*> list, bool rev)
    : Constraint(k, undo, list), reversed(rev)
{
}

CurveCons::CurveCons(ConsType k, int count) : Constraint(k, count) {}

Dim CurveCons::error() const
{
    double x, y;
    theta2Pos(pos2Theta(point(0)->x, point(0)->y), &x, &y);
    return std::hypot(double(point(0)->x) - x, double(point(0)->y) - y);
}

bool CurveCons::saveTail(Fio* f) const
{
    return f->writeByte(reversed ? 1 : 0) && f->writeFloat(recordAngle());
}

bool CurveCons::loadTail(Fio* f)
{
    unsigned char r = 0;
    double angle = 0.0;
    if (!f->readByte(r) || !f->readFloat(angle))
        return false;
    reversed = r != 0;
    setRecordAngle(angle);
    return true;
}

// ---- spiral ----

SpiralCons::SpiralCons(ConsPoint* a, ConsPoint* b, ConsValue* c, bool rev, double start, Undo* undo)
    : CurveCons(Spiral, undo, {a, b, c}, rev), startAngle(start)
{
}

SpiralCons::SpiralCons() : CurveCons(Spiral, 3) {}

void SpiralCons::theta2Pos(double theta, double* x, double* y) const
{
    const double s = reversed ? 1.0 : -1.0;
    const double r = double(val(2)->value) * theta / (2 * kPi);
    const double a = theta + startAngle;
    *x = double(point(1)->x) + r * std::cos(a);
    *y = double(point(1)->y) + s * r * std::sin(a);
}

double SpiralCons::pos2Theta(double x, double y) const
{
    const double s = reversed ? 1.0 : -1.0;
    const double dx = x - double(point(1)->x);
    const double v = s * (y - double(point(1)->y));
    double phi = 0.0;
    const double len = std::hypot(dx, v);
    if (len > 0) {
        phi = std::acos(std::clamp(dx / len, -1.0, 1.0));
        if (v < 0)
            phi = 2 * kPi - phi;
    }
    double psi = phi - startAngle;
    if (psi < 0)
        psi += 2 * kPi;
    const double growth = double(val(2)->value) / (2 * kPi);
    double t;
    if (lenNonZero(dx))
        t = dx / (growth * std::cos(psi));
    else if (lenNonZero(v))
        t = v / (growth * std::sin(psi));
    else
        return psi;
    const double k = std::round((t - psi) / (2 * kPi));
    if (!(k >= 0))
        return 0.0;
    return k * 2 * kPi + psi;
}

const char* SpiralCons::desc()
{
    QByteArray s("Spir");
    s += " A" + fmtVar(vars[0], true) + ':' + fmtVar(vars[0], true, true);
    s += " B" + fmtVar(vars[1], true) + ':' + fmtVar(vars[1], true, true);
    s += " C" + fmtVar(vars[2], true);
    return setDesc(s);
}


// ---- sine ----

SineCons::SineCons(ConsPoint* a, ConsPoint* b, ConsValue* amplitude, ConsValue* wavelength, bool rev,
                   double ph, Undo* undo)
    : CurveCons(Sine, undo, {a, b, amplitude, wavelength}, rev), phase(ph)
{
}

SineCons::SineCons() : CurveCons(Sine, 4) {}

double SineCons::pos2Theta(double x, double) const
{
    return 2 * kPi * (x - double(point(1)->x)) / double(val(3)->value);
}

void SineCons::theta2Pos(double theta, double* x, double* y) const
{
    const double s = reversed ? 1.0 : -1.0;
    *x = double(point(1)->x) + theta * double(val(3)->value) / (2 * kPi);
    *y = double(point(1)->y) + s * double(val(2)->value) * std::sin(theta);
}

const char* SineCons::desc()
{
    QByteArray s("Sine");
    s += " A" + fmtVar(vars[0], true) + ':' + fmtVar(vars[0], true, true);
    s += " B" + fmtVar(vars[1], true) + ':' + fmtVar(vars[1], true, true);
    s += " C" + fmtVar(vars[2], true);
    s += " D" + fmtVar(vars[3], true);
    return setDesc(s);
}


// ---- composites and sub-angles ----

CompositeCons::CompositeCons(ConsPoint* a, ConsPoint* c, ConsValue* length)
    : DistanceCons(a, c, length, Both, nullptr)
{
    composite = true;
}

CompositeCons::~CompositeCons()
{
    while (subAngles.count() > 0)
        delete subAngles.take(subAngles.count() - 1);
    ConsVar* length = vars[2];
    unlist();
    delete length;
}

CompositeCons* CompositeCons::create(AngleCons* ang, DistanceCons* ab, DistanceCons* bc)
{
    ConsPoint* a = ang->point(0);
    ConsPoint* b = ang->point(1);
    ConsPoint* c = ang->point(2);
    const double lb = ab->val(2)->value;
    const double lc = bc->val(2)->value;
    const double theta = double(ang->val(3)->value) * kDegToRad;
    const double e = std::sqrt(lb * lb + lc * lc - 2 * lb * lc * std::cos(theta));

    auto* comp = new CompositeCons(a, c, new ConsValue(e, true));
    comp->angle = ang;
    comp->distAB = ab;
    comp->distBC = bc;
    // The triangle's angles at A and C by the law of cosines, which, unlike
    // the law of sines, tells an obtuse angle from its acute supplement. They
    // turn the way the angle at B turns: negative for a reflex angle.
    const double turn = std::sin(theta) < 0 ? -1.0 : 1.0;
    const auto interior = [e](double near, double far) {
        if (!(e > 0) || !(near > 0))
            return 0.0; // no triangle: the ends coincide
        const double cosine = (near * near + e * e - far * far) / (2 * near * e);
        return std::acos(std::clamp(cosine, -1.0, 1.0)) / kDegToRad;
    };
    comp->angleA = turn * interior(lb, lc);
    comp->angleC = turn * interior(lc, lb);

    for (int end = 0; end < 2; ++end) {
        ConsPoint* p = end == 0 ? a : c;
        ConsPoint* o = end == 0 ? c : a;
        DynList<Constraint> list;
        list = p->constraints;
        for (int i = 0; i < list.count(); ++i) {
            Constraint* t = list.at(i);
            if (!t->active || t->kind != Angle || t->vars[1] != p)
                continue;
            auto* ta = static_cast<AngleCons*>(t);
            AngleSubCons* sub = nullptr;
            if (ta->vars[0] == b)
                sub = new AngleSubCons(ta, o, p, ta->point(2), end == 0 ? comp->angleA : -comp->angleC);
            else if (ta->vars[2] == b)
                sub = new AngleSubCons(ta, ta->point(0), p, o, end == 0 ? -comp->angleA : comp->angleC);
            if (sub)
                comp->subAngles.append(sub);
        }
    }
    return comp;
}

void CompositeCons::demolish()
{
    ConsPoint* a = point(0);
    ConsPoint* c = point(1);
    const double phi = std::atan2(double(c->y) - double(a->y), double(c->x) - double(a->x)) / kDegToRad;
    const double psi = (phi - angleA) * kDegToRad;
    const double b = distAB->val(2)->value;
    angle->point(1)->set(double(a->x) + b * std::cos(psi), double(a->y) + b * std::sin(psi), nullptr);
}

void CompositeCons::appendNew(DynList<Constraint>& list)
{
    list.append(this);
    active = true;
    angle->active = false;
    distAB->active = false;
    distBC->active = false;
    for (int i = 0; i < subAngles.count(); ++i) {
        AngleSubCons* sub = subAngles.at(i);
        list.append(sub);
        sub->active = true;
        sub->parent->active = false;
    }
}

void CompositeCons::removeNew(DynList<Constraint>& list)
{
    list.remove(list.lookup(this));
    active = false;
    angle->active = true;
    distAB->active = true;
    distBC->active = true;
    for (int i = 0; i < subAngles.count(); ++i) {
        AngleSubCons* sub = subAngles.at(i);
        list.remove(list.lookup(sub));
        sub->active = false;
        sub->parent->active = true;
    }
}

const char* CompositeCons::desc()
{
    return DistanceCons::desc();
}

AngleSubCons::AngleSubCons(AngleCons* par, ConsPoint* a, ConsPoint* b, ConsPoint* c, Dim offset)
    : AngleCons(a, b, c, new ConsValue(double(par->val(3)->value) + double(offset), true), nullptr),
      parent(par)
{
    isSub = true;
    parent->active = false;
    active = true;
}

AngleSubCons::~AngleSubCons()
{
    active = false;
    parent->active = true;
    ConsVar* value = vars[3];
    unlist();
    delete value;
}

const char* AngleSubCons::desc()
{
    return AngleCons::desc();
}
