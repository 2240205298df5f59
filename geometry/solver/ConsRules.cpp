// How each constraint kind repairs itself: the deterministic edit of
// propagation (simpleSolve) and the candidate edits of the search (query).
// Both decide by levels: the least firmly fixed variable changes.
#include "geometry/solver/Constraint.h"
#include "geometry/solver/Solver.h"
#include <cstdio>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr int K = ConsVar::Constant;

// May the coordinate at level a change, given the levels of the others?
bool modifiable(const Solver* s, int a, std::initializer_list<int> others)
{
    // A level that has reached the solver's step counts as settled, whatever the other levels are;
    // this test therefore comes before the shortcut for level 0.
    if (a >= s->step)
        return false;
    if (a == 0)
        return true;
    // Level a may change when some non-constant level lies above it, or when all the others equal
    // it or are constant. With step 5 and a = 2, {1, 3} passes because of the 3 and {2, K} passes
    // as a tie, but {1, 2} fails: the variable at level 1 is the one to give way.
    bool allSameOrConstant = true;
    for (int b : others) {
        if (a < b && b < K)
            return true;
        if (b != a && b != K)
            allSameOrConstant = false;
    }
    return allSameOrConstant;
}

double px(const ConsPoint* p) { return p->x; }
double py(const ConsPoint* p) { return p->y; }
// A move of the whole point has to respect its firmer axis, so a point with levels 1 and 4 counts
// as 4.
int maxL(const ConsPoint* p) { return std::max(p->levelX, p->levelY); }

// The first active Euclidean distance in p's list that joins p and q, with a
// fixed length when asked.
DistanceCons* findDistanceCons(const ConsPoint* p, const ConsPoint* q, bool fixedLength)
{
    for (int i = 0; i < p->constraints.count(); ++i) {
        Constraint* c = p->constraints.at(i);
        if (!c->active || c->kind != Constraint::Distance)
            continue;
        auto* d = static_cast<DistanceCons*>(c);
        // The two points may stand in either order in the constraint, so both ends are compared
        // with q. Distances along one axis are passed over because they do not fix the Euclidean
        // length.
        if (d->axis != Constraint::Both || (d->vars[0] != q && d->vars[1] != q))
            continue;
        if (fixedLength && !d->vars[2]->readOnly)
            continue;
        return d;
    }
    return nullptr;
}

// The fixed length between two points when one holds them, else their
// Euclidean distance.
double distance(const ConsPoint* p, const ConsPoint* q)
{
    // Preferring the held length matters while the points are out of place: if a fixed distance
    // says 10 and the points are now 9.7 apart, the formulas below must build on 10, or their
    // result would break that distance.
    if (DistanceCons* d = findDistanceCons(p, q, true))
        return d->val(2)->value;
    return std::hypot(px(q) - px(p), py(q) - py(p));
}

// A rule that moves p to a place that was found, when it differs from where
// p is; else null.
ConsRule* placeRule(Constraint* c, ConsPoint* p, bool found, double x, double y, const char* name)
{
    // A null result means there is nothing to do. Callers test for it and go on to their next
    // choice, so a point already in place yields no rule.
    if (!found || (lenEqual(x, p->x) && lenEqual(y, p->y)))
        return nullptr;
    ConsRule* r = ConsRule::alloc(c, name);
    r->set(p, x, y);
    return r;
}

} // namespace

// ---- distance ----

bool DistanceCons::solveSingle(double* coord, double centre, double length, double offset)
{
    // Pythagoras on one axis: the other axis already accounts for offset, and q is what is left
    // for this one. With length 5 and offset 3 the coordinate must lie 4 from centre. An offset
    // longer than the length cannot be met, and then coord is left untouched.
    const double q = length * length - offset * offset;
    if (q < 0)
        return false;
    const double r = std::sqrt(q);
    // Of the two solutions the one nearer the present coordinate is kept, so that the point does
    // not jump to the other side. With centre 10, r = 4 and coord 7 the choice is between 14 and
    // 6, and 6 wins; a tie goes to lo.
    const double hi = centre + r;
    const double lo = centre - r;
    *coord = std::fabs(hi - *coord) < std::fabs(lo - *coord) ? hi : lo;
    return true;
}

// Most rules of a search come from here: inline in simpleSolve.
__attribute__((always_inline)) inline ConsRule* DistanceCons::simpleSolveAxis(Solver* solver)
{
    // The value is signed: it is b's coordinate minus a's. With a = 2, b = 10 and value 5, the
    // repair is a = 5, b = 7 or value = 8, depending on which level is lowest. Each test is
    // strict, so at most one can hold, and a tie for the lowest gives no rule and is left to
    // queryAxis().
    ConsPoint* a = point(0);
    ConsPoint* b = point(1);
    ConsValue* c = val(2);
    const bool isX = axis == X;
    const int la = isX ? a->levelX : a->levelY;
    const int lb = isX ? b->levelX : b->levelY;
    const int lc = c->level;
    const int s = solver->step;
    const double ca = isX ? px(a) : py(a);
    const double cb = isX ? px(b) : py(b);
    const double v = c->value;
    if (la < lb && la < lc && la < s) {
        ConsRule* r = ConsRule::alloc(this, isX ? "DistanceX Simple A" : "DistanceY Simple A");
        isX ? r->setx(a, cb - v) : r->sety(a, cb - v);
        return r;
    }
    if (lb < la && lb < lc && lb < s) {
        ConsRule* r = ConsRule::alloc(this, isX ? "DistanceX Simple B" : "DistanceY Simple B");
        isX ? r->setx(b, v + ca) : r->sety(b, v + ca);
        return r;
    }
    if (lc < la && lc < lb && lc < s) {
        ConsRule* r = ConsRule::alloc(this, isX ? "DistanceX Simple C" : "DistanceY Simple C");
        r->set(c, cb - ca);
        return r;
    }
    return nullptr;
}

void DistanceCons::queryAxis(DynList<ConsRule>& rules, Solver* solver)
{
    // Each variable that may change gives its own candidate, and each candidate alone satisfies
    // the constraint. Unlike simpleSolveAxis(), ties are allowed here: with all three levels at 2
    // and a step of 5, all three rules are added.
    ConsPoint* a = point(0);
    ConsPoint* b = point(1);
    ConsValue* c = val(2);
    const bool isX = axis == X;
    const int la = isX ? a->levelX : a->levelY;
    const int lb = isX ? b->levelX : b->levelY;
    const int lc = c->level;
    const double ca = isX ? px(a) : py(a);
    const double cb = isX ? px(b) : py(b);
    const double v = c->value;
    if (modifiable(solver, la, {lb, lc})) {
        ConsRule* r = ConsRule::alloc(this, isX ? "XDistance A" : "YDistance A");
        isX ? r->setx(a, cb - v) : r->sety(a, cb - v);
        r->addTo(rules);
    }
    if (modifiable(solver, lb, {la, lc})) {
        ConsRule* r = ConsRule::alloc(this, isX ? "XDistance B" : "YDistance B");
        isX ? r->setx(b, v + ca) : r->sety(b, v + ca);
        r->addTo(rules);
    }
    if (modifiable(solver, lc, {la, lb})) {
        ConsRule* r = ConsRule::alloc(this, isX ? "XDistance C" : "YDistance C");
        r->set(c, cb - ca);
        r->addTo(rules);
    }
}

// A coincidence between two points that are each held on one axis by
// distances sharing one value: the value is split evenly between them.
ConsRule* DistanceCons::connMirror(Solver* solver)
{
    // Looks for a distance from a to some p and one from b to some q that run along the same axis
    // and use the same value object v. Moving a and b together then means choosing v so that both
    // reach the same place.
    ConsPoint* a = point(0);
    ConsPoint* b = point(1);
    const double cval = val(2)->value;
    ConsRule* rule = nullptr;
    for (int i = 0; i < a->constraints.count(); ++i) {
        Constraint* k = a->constraints.at(i);
        if (!k->active || k->kind != Distance || k == this)
            continue;
        auto* r = static_cast<DistanceCons*>(k);
        if (r->axis != X && r->axis != Y)
            continue;
        const bool isX = r->axis == X;
        const bool aFirst = r->vars[0] == a;
        ConsPoint* p = aFirst ? r->point(1) : r->point(0);
        ConsValue* v = r->val(2);
        const int lp = isX ? p->levelX : p->levelY;
        // The far point p must be firmer than both a and the shared value, since it is the fixed
        // end from which the new place of a is measured.
        if (!((isX ? a->levelX : a->levelY) < lp && v->level < lp))
            continue;
        for (int j = 0; j < b->constraints.count(); ++j) {
            Constraint* k2 = b->constraints.at(j);
            if (!k2->active || k2->kind != Distance || k2 == this)
                continue;
            auto* r2 = static_cast<DistanceCons*>(k2);
            if (r2->axis != r->axis || r2->vars[2] != v)
                continue;
            const bool bFirst = r2->vars[0] == b;
            ConsPoint* q = bFirst ? r2->point(1) : r2->point(0);
            if (q == p || !((isX ? b->levelX : b->levelY) < (isX ? q->levelX : q->levelY)))
                continue;
            const double cp = isX ? px(p) : py(p);
            const double cq = isX ? px(q) : py(q);
            // With p at 0, q at 10 and cval 0, h is 5. If a is the second point of its distance it
            // goes to 0 + 5, and if b is the first point of its own it goes to 10 - 5, so the two
            // meet at 5.
            const double h = (std::fabs(cp - cq) - cval) / 2;
            // The rule is allocated at the first match and then shared by later ones, so a pair
            // held on X and a pair held on Y end up in one rule that moves both axes together.
            if (!rule)
                rule = ConsRule::alloc(this, "Distance Conn Mirror");
            rule->set(v, h);
            const double na = aFirst ? cp - h : cp + h;
            const double nb = bFirst ? cq - h : cq + h;
            isX ? rule->setx(a, na) : rule->sety(a, na);
            isX ? rule->setx(b, nb) : rule->sety(b, nb);
        }
    }
    // A rule without edits is given back here, so that simpleSolve() sees null and falls through
    // to the plain coincidence.
    if (rule && !rule->hasEdits()) {
        rule->free();
        rule = nullptr;
    }
    return rule;
}

ConsRule* DistanceCons::simpleSolve(Solver* solver)
{
    if (axis == X || axis == Y)
        return simpleSolveAxis(solver);
    if (axis != Both)
        return nullptr;
    ConsPoint* a = point(0);
    ConsPoint* b = point(1);
    ConsValue* c = val(2);
    const int s = solver->step;
    const int lc = c->level;
    // The length is measured only when it is looser than all four coordinates; the points then
    // stay where they are.
    if (lc < a->levelX && lc < a->levelY && lc < b->levelX && lc < b->levelY && lc < s) {
        ConsRule* r = ConsRule::alloc(this, "Distance Simple C");
        r->set(c, std::hypot(px(b) - px(a), py(b) - py(a)));
        return r;
    }
    // A fixed length of zero needs its own path: solveSingle() would fail for it whenever the
    // points differ on the other axis. The mirrored case is tried first, because copying one point
    // onto the other would ignore the value they share.
    if (c->readOnly && lenEqual(c->value, 0)) {
        if (ConsRule* r = connMirror(solver))
            return r;
        ConsRule* r = ConsRule::alloc(this, "Distance Simple C=0");
        // The less firmly fixed point takes the other's coordinate; an axis
        // counts only when it changes a coordinate or a level, so that
        // propagation ends.
        if (a->levelX != b->levelX) {
            // The axes are handled separately, so a may take b's x while b takes a's y. On an axis
            // where the levels are equal neither point is preferred, and nothing is edited.
            ConsPoint* lo = a->levelX < b->levelX ? a : b;
            ConsPoint* hi = lo == a ? b : a;
            if (double(lo->x) != double(hi->x) || lo->levelX < s)
                r->setx(lo, hi->x);
        }
        if (a->levelY != b->levelY) {
            ConsPoint* lo = a->levelY < b->levelY ? a : b;
            ConsPoint* hi = lo == a ? b : a;
            if (double(lo->y) != double(hi->y) || lo->levelY < s)
                r->sety(lo, hi->y);
        }
        if (!r->hasEdits()) {
            r->free();
            return nullptr;
        }
        return r;
    }
    // One coordinate of a point follows when it is the least firmly fixed
    // of the constraint.
    const double len = c->value;
    // Moves one coordinate of m with o standing still. It needs a level below the step and
    // strictly below m's other coordinate, both of o's and the length's, and gives null when the
    // length cannot be reached along that axis.
    auto single = [&](ConsPoint* m, ConsPoint* o, bool xAxis, const char* name) -> ConsRule* {
        const int level = xAxis ? m->levelX : m->levelY;
        const int others[4] = {xAxis ? m->levelY : m->levelX, o->levelX, o->levelY, lc};
        if (!(level < s))
            return nullptr;
        for (int other : others)
            if (!(level < other))
                return nullptr;
        double coord = xAxis ? px(m) : py(m);
        if (!solveSingle(&coord, xAxis ? px(o) : py(o), len, xAxis ? py(m) - py(o) : px(m) - px(o)))
            return nullptr;
        ConsRule* r = ConsRule::alloc(this, name);
        xAxis ? r->setx(m, coord) : r->sety(m, coord);
        return r;
    };
    // A coordinate qualifies only below the other three, so at most one of
    // them does: the one strictly lowest, when it is.
    const int levels[4] = {a->levelX, a->levelY, b->levelX, b->levelY};
    int low = 0;
    for (int k = 1; k < 4; ++k)
        if (levels[k] < levels[low])
            low = k;
    // Levels {2, 4, 3, 5} select a's x. With {2, 2, 3, 5} the first 2 is kept as low, the second
    // one fails this test, and the tie is left to query().
    for (int k = 0; k < 4; ++k)
        if (k != low && !(levels[low] < levels[k]))
            return nullptr;
    // The case numbers are indexes into levels, so the two orders must be changed together.
    switch (low) {
    case 0: return single(a, b, true, "Distance Simple A.x");
    case 1: return single(a, b, false, "Distance Simple A.y");
    case 2: return single(b, a, true, "Distance Simple B.x");
    default: return single(b, a, false, "Distance Simple B.y");
    }
}

void DistanceCons::solveCompLinear(DynList<ConsRule>& rules, ConsPoint* p, ConsPoint* r, ConsPoint* q,
                                   ConsPoint* t, ConsValue* v, const char* name)
{
    // Slides t along the ray from q through r until it is equally far from p and q, and sets v to
    // that distance. The triangle p, q, t is then isosceles with the angle e at both p and q.
    const double a1 = std::atan2(py(p) - py(q), px(p) - px(q));
    const double a2 = std::atan2(py(r) - py(q), px(r) - px(q));
    double e = std::fabs(a1 - a2);
    // The difference of two atan2 results can exceed half a turn: directions of 170 and -170
    // degrees differ by 340, while the angle between them is 20.
    if (e > kPi)
        e = 2 * kPi - e;
    // f is the angle left at t. From e = 90 degrees upwards no such triangle exists, so nothing is
    // added.
    const double f = kPi - 2 * e;
    if (f <= 0)
        return;
    // This is the law of sines. With p and q 10 apart and e = 60 degrees, f is also 60 and len is
    // 10; with e = 45 degrees, f is 90 and len is about 7.07.
    const double len = distance(p, q) * std::sin(e) / std::sin(f);
    const double drq = distance(r, q);
    ConsRule* rule = ConsRule::alloc(this, name);
    rule->set(t, px(q) + len * (px(r) - px(q)) / drq, py(q) + len * (py(r) - py(q)) / drq);
    rule->set(v, len);
    rule->addTo(rules);
}

void DistanceCons::solveAngLinear(DynList<ConsRule>& rules, ConsPoint* p, ConsPoint* m, ConsPoint* q,
                                  ConsValue* v, const char* name)
{
    // Combines an angle with two equal distances: m has to stay on the arm that the angle
    // prescribes at its vertex p, and also be equally far from p and q. Only angles that have p as
    // vertex and m as the end of an arm count.
    for (int i = 0; i < m->constraints.count(); ++i) {
        Constraint* k = m->constraints.at(i);
        if (!k->active || k->kind != Angle || k->vars[1] != p)
            continue;
        auto* ang = static_cast<AngleCons*>(k);
        Dim x, y;
        bool ok = false;
        if (ang->vars[0] == m)
            ok = ang->solveForAxy(&x, &y);
        else if (ang->vars[2] == m)
            ok = ang->solveForCxy(&x, &y);
        if (!ok)
            continue;
        // temp only gives solveCompLinear() the direction of the arm as seen from p. The rule
        // itself moves m, so nothing refers to temp once the call is over.
        ConsPoint temp(x, y, false);
        solveCompLinear(rules, q, &temp, p, m, v, name);
    }
}

void DistanceCons::solveCompanion(DynList<ConsRule>& rules, Solver* solver, ConsPoint* p, ConsPoint* m)
{
    // Looks for a second Euclidean distance on m, leading to another point q, and proposes places
    // for m that satisfy both distances at once. Repairing one distance at a time would tend to
    // break the other.
    ConsValue* own = val(2);
    for (int i = 0; i < m->constraints.count(); ++i) {
        Constraint* k = m->constraints.at(i);
        if (k == this || !k->active || k->kind != Distance)
            continue;
        auto* r = static_cast<DistanceCons*>(k);
        if (r->axis != Both)
            continue;
        ConsPoint* q = r->vars[0] == m ? r->point(1) : r->point(0);
        if (q == p || q == m)
            continue;
        const double d = distance(q, p);
        const double b = own->value;
        const double c = r->val(2)->value;
        // The places are where the circle of radius b around p meets the one of radius c around q.
        // At d = b + c or more the circles do not cross, and no pair is proposed.
        if (d < b + c) {
            const double phi = std::atan2(py(q) - py(p), px(q) - px(p));
            // The law of cosines gives the angle at p. With p = (0, 0), q = (5, 0), b = 3 and c =
            // 4 the cosine is 18 / 30 = 0.6, so the candidates are (1.8, 2.4) and (1.8, -2.4).
            // Both are offered, as either side of the line may be wanted.
            const double gamma = std::acos((d * d + b * b - c * c) / (2 * d * b));
            ConsRule* r1 = ConsRule::alloc(this, "Distance Companion 1");
            r1->set(m, px(p) + b * std::cos(phi + gamma), py(p) + b * std::sin(phi + gamma));
            r1->addTo(rules);
            ConsRule* r2 = ConsRule::alloc(this, "Distance Companion 2");
            r2->set(m, px(p) + b * std::cos(phi - gamma), py(p) + b * std::sin(phi - gamma));
            r2->addTo(rules);
        }
        // When both distances use the same changeable value, the length is free as well and only
        // equality is required. m then slides along its present line from q or from p, and the new
        // length goes into the same rule as the move.
        if (r->vars[2] == own && !own->readOnly) {
            solveCompLinear(rules, p, m, q, m, own, "Distance CLinear ABC");
            solveCompLinear(rules, q, m, p, m, own, "Distance CLinear CBA");
            if (m->levelX < p->levelX || m->levelY < p->levelY)
                solveAngLinear(rules, p, m, q, own, "Distance ALinear ABC");
            if (m->levelX < q->levelX || m->levelY < q->levelY)
                solveAngLinear(rules, q, m, p, own, "Distance ALinear CBA");
        }
    }
}

void DistanceCons::query(DynList<ConsRule>& rules, Solver* solver)
{
    if (axis == X || axis == Y) {
        queryAxis(rules, solver);
        return;
    }
    if (axis != Both)
        return;
    ConsPoint* a = point(0);
    ConsPoint* b = point(1);
    ConsValue* c = val(2);
    const int lc = c->level;
    const double len = c->value;

    auto radial = [&](ConsPoint* m, ConsPoint* p, const char* name) {
        // m := p + len * unit(m - p); a zero vector stays zero.
        const double dx = px(m) - px(p), dy = py(m) - py(p);
        // The direction from p to m is kept and only the length changes: with p at the origin, m =
        // (3, 4) and len 10, m goes to (6, 8).
        const double n = std::hypot(dx, dy);
        const double ux = n > 0 ? dx / n : 0.0, uy = n > 0 ? dy / n : 0.0;
        ConsRule* r = ConsRule::alloc(this, name);
        r->set(m, px(p) + len * ux, py(p) + len * uy);
        r->addTo(rules);
    };
    // Unlike its namesake in simpleSolve(), this one does not look at levels; moveEnd has to check
    // them with modifiable() before the call.
    auto single = [&](ConsPoint* m, ConsPoint* o, bool xAxis, const char* name) {
        double coord = xAxis ? px(m) : py(m);
        const double offset = xAxis ? py(m) - py(o) : px(m) - px(o);
        if (!solveSingle(&coord, xAxis ? px(o) : py(o), len, offset))
            return;
        ConsRule* r = ConsRule::alloc(this, name);
        xAxis ? r->setx(m, coord) : r->sety(m, coord);
        r->addTo(rules);
    };

    // The rules that move one end m, the other end o staying.
    auto moveEnd = [&](ConsPoint* m, ConsPoint* o, const char* xy, const char* x, const char* y) {
        const int maxM = maxL(m), maxO = maxL(o);
        if (modifiable(solver, maxM, {o->levelX, o->levelY, lc})) {
            // Companion places need m to be looser than o. The radial move also accepts an m that
            // is merely looser than the length. When all levels tie, neither is offered and only
            // the one-axis rules remain.
            if (maxM < maxO)
                solveCompanion(rules, solver, o, m);
            if (maxM < maxO || maxM < lc)
                radial(m, o, xy);
        }
        if (modifiable(solver, m->levelX, {m->levelY, o->levelX, o->levelY, lc}))
            single(m, o, true, x);
        if (modifiable(solver, m->levelY, {m->levelX, o->levelX, o->levelY, lc}))
            single(m, o, false, y);
    };
    // Both ends are tried with their roles exchanged, so with tied levels the search can choose
    // which point gives way.
    moveEnd(a, b, "Distance A.xy", "Distance A.x", "Distance A.y");
    moveEnd(b, a, "Distance B.xy", "Distance B.x", "Distance B.y");
    if (modifiable(solver, lc, {a->levelX, a->levelY, b->levelX, b->levelY})) {
        ConsRule* r = ConsRule::alloc(this, "Distance C");
        r->set(c, std::hypot(px(b) - px(a), py(b) - py(a)));
        r->addTo(rules);
    }
}

// ---- angle ----

bool AngleCons::solveForAxy(Dim* x, Dim* y) const
{
    // The value is the turn in degrees from the arm b-c to the arm b-a. With b at the origin, c =
    // (1, 0), a value of 90 and a 2 away from b, a goes to (0, 2). An arm of length zero is
    // refused.
    const ConsPoint* a = point(0);
    const ConsPoint* b = point(1);
    const ConsPoint* c = point(2);
    const double r = distance(b, a);
    if (!(r > 0))
        return false;
    const double alpha = std::atan2(py(c) - py(b), px(c) - px(b)) + double(val(3)->value) * kDegToRad;
    *x = px(b) + r * std::cos(alpha);
    *y = py(b) + r * std::sin(alpha);
    return true;
}

bool AngleCons::solveForCxy(Dim* x, Dim* y) const
{
    // The inverse of solveForAxy(): the value is subtracted from the direction of b-a, which gives
    // that of b-c. With b at the origin, a = (0, 2) and a value of 90, c lands on the positive x
    // axis.
    const ConsPoint* a = point(0);
    const ConsPoint* b = point(1);
    const ConsPoint* c = point(2);
    const double r = distance(b, c);
    if (!(r > 0))
        return false;
    const double beta = std::atan2(py(a) - py(b), px(a) - px(b)) - double(val(3)->value) * kDegToRad;
    *x = px(b) + r * std::cos(beta);
    *y = py(b) + r * std::sin(beta);
    return true;
}

bool AngleCons::solveForBxy(bool fromC, Dim* x, Dim* y) const
{
    // Moves the vertex while both ends stay. The length of one arm, from p to b, is kept and the
    // other follows; fromC selects which one is kept, so the two calls give different places.
    const ConsPoint* p = fromC ? point(2) : point(0);
    const ConsPoint* q = fromC ? point(0) : point(2);
    const ConsPoint* b = point(1);
    double theta = double(val(3)->value) * kDegToRad;
    bool t = fromC;
    // An angle beyond half a turn is the smaller angle seen from the other side, so 270 degrees is
    // solved as 90 with b mirrored across the line p-q.
    if (theta > kPi) {
        t = !t;
        theta = 2 * kPi - theta;
    }
    const double a = distance(p, b);
    const double d = distance(p, q);
    // The law of sines gives the angle at q. With theta 90 degrees, an arm of 3 and the ends 5
    // apart, the angle at q is about 36.87 degrees, that at p about 53.13, and b is put 3 from p
    // in that direction.
    const double atQ = std::asin(std::sin(theta) * a / d);
    const double atP = kPi - theta - atQ;
    // Written as a negated range so that it also catches NaN, which asin gives when the arm is too
    // long for the angle and its argument exceeds 1.
    if (!(atP >= 0 && atP <= kPi))
        return false;
    const double phi = std::atan2(py(q) - py(p), px(q) - px(p));
    const double psi = t ? phi + atP : phi - atP;
    *x = px(p) + a * std::cos(psi);
    *y = py(p) + a * std::sin(psi);
    return true;
}

ConsRule* AngleCons::solveAxy()
{
    Dim x, y;
    const bool found = solveForAxy(&x, &y);
    return placeRule(this, point(0), found, x, y, "Angle Axy");
}

ConsRule* AngleCons::solveBxy(bool fromC)
{
    // b may be repaired from either arm; query() asks for both and adds those that really move it.
    Dim x, y;
    const bool found = solveForBxy(fromC, &x, &y);
    return placeRule(this, point(1), found, x, y, "Angle Bxy");
}

ConsRule* AngleCons::solveCxy()
{
    Dim x, y;
    const bool found = solveForCxy(&x, &y);
    return placeRule(this, point(2), found, x, y, "Angle Cxy");
}

ConsRule* AngleCons::simpleSolve(Solver* solver)
{
    // Only the arm ends a and c are moved during propagation; moving the vertex or changing the
    // angle is left to query(). When a solver finds its point already in place, it returns null
    // and the next test gets its turn.
    const ConsPoint* a = point(0);
    const ConsPoint* b = point(1);
    const ConsPoint* c = point(2);
    const int ld = val(3)->level;
    // Both axes must lie below every level given: levels 1 and 2 pass against 3 but not against 2.
    auto belowAll = [](const ConsPoint* p, std::initializer_list<int> levels) {
        for (int l : levels)
            if (!(p->levelX < l && p->levelY < l))
                return false;
        return true;
    };
    auto belowSome = [](const ConsPoint* p, const ConsPoint* o) {
        return p->levelX < o->levelX || p->levelY < o->levelY;
    };
    if (belowAll(a, {b->levelX, b->levelY, c->levelX, c->levelY, ld}))
        if (ConsRule* r = solveAxy())
            return r;
    if (belowAll(c, {b->levelX, b->levelY, a->levelX, a->levelY, ld}))
        if (ConsRule* r = solveCxy())
            return r;
    // A weaker condition is enough when the arm has a fixed length, because a is then bound to a
    // circle around b: one axis looser than b's and one looser than c's will do, though both must
    // still be looser than the angle.
    if (belowSome(a, b) && belowSome(a, c) && a->levelX < ld && a->levelY < ld && findDistanceCons(a, b, true))
        if (ConsRule* r = solveAxy())
            return r;
    if (belowSome(c, b) && belowSome(c, a) && c->levelX < ld && c->levelY < ld && findDistanceCons(c, b, true))
        if (ConsRule* r = solveCxy())
            return r;
    return nullptr;
}

void AngleCons::query(DynList<ConsRule>& rules, Solver* solver)
{
    const ConsPoint* a = point(0);
    const ConsPoint* b = point(1);
    const ConsPoint* c = point(2);
    ConsValue* d = val(3);
    const int ld = d->level;
    if (modifiable(solver, maxL(a), {b->levelX, b->levelY, c->levelX, c->levelY, ld}))
        if (ConsRule* r = solveAxy())
            r->addTo(rules);
    // The vertex can give up to two candidates, one for each arm length that is kept.
    if (modifiable(solver, maxL(b), {a->levelX, a->levelY, c->levelX, c->levelY, ld})) {
        if (ConsRule* r = solveBxy(false))
            r->addTo(rules);
        if (ConsRule* r = solveBxy(true))
            r->addTo(rules);
    }
    if (modifiable(solver, maxL(c), {a->levelX, a->levelY, b->levelX, b->levelY, ld}))
        if (ConsRule* r = solveCxy())
            r->addTo(rules);
    if (modifiable(solver, ld, {a->levelX, a->levelY, b->levelX, b->levelY, c->levelX, c->levelY})) {
        ConsRule* r = ConsRule::alloc(this, "Angle D");
        r->set(d, angle(a, b, c));
        r->addTo(rules);
    }
}

// ---- midpoint ----

ConsRule* MidpointCons::simpleSolve(Solver* solver)
{
    // a is the midpoint of b and c. The axes are decided independently but edit one rule, so a may
    // follow on x while b follows on y.
    ConsPoint* a = point(0);
    ConsPoint* b = point(1);
    ConsPoint* c = point(2);
    const int s = solver->step;
    ConsRule* rule = ConsRule::alloc(this, "Midpoint Simple");
    for (int axisX = 1; axisX >= 0; --axisX) {
        const int la = axisX ? a->levelX : a->levelY;
        const int lb = axisX ? b->levelX : b->levelY;
        const int lc = axisX ? c->levelX : c->levelY;
        const double ca = axisX ? px(a) : py(a);
        const double cb = axisX ? px(b) : py(b);
        const double cc = axisX ? px(c) : py(c);
        ConsPoint* target = nullptr;
        double value = 0;
        if (la < lb && la < lc && la < s) {
            // The midpoint follows as soon as it is strictly the loosest of the three. An end
            // follows only when the other two have reached the step: with a = 5 and c = 8, b
            // becomes 2 * 5 - 8 = 2.
            target = a;
            value = (cb + cc) / 2;
        } else if (la >= s && lc >= s && lb < s) {
            target = b;
            value = 2 * ca - cc;
        } else if (la >= s && lb >= s && lc < s) {
            target = c;
            value = 2 * ca - cb;
        }
        if (target)
            axisX ? rule->setx(target, value) : rule->sety(target, value);
    }
    // With nothing chosen on either axis the rule is given back, and the caller gets null.
    if (!rule->hasEdits()) {
        rule->free();
        return nullptr;
    }
    return rule;
}

void MidpointCons::query(DynList<ConsRule>& rules, Solver* solver)
{
    // The position in parts is also the choice number stored in sets and switched on in edit, so
    // all three must keep the same order. The longest name takes 18 characters and its terminator,
    // which fits the 20 reserved.
    static const char* const parts[5] = {"OK", "BC", "A", "B", "C"};
    static char names[25][20];
    static bool named = false;
    if (!named) {
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                std::snprintf(names[y * 5 + x], sizeof(names[0]), "Midpoint %s.x %s.y", parts[x], parts[y]);
        named = true;
    }
    ConsPoint* a = point(0);
    ConsPoint* b = point(1);
    ConsPoint* c = point(2);
    const int s = solver->step;
    int sets[2][5];
    int counts[2] = {0, 0};
    for (int ax = 0; ax < 2; ++ax) {
        const bool isX = ax == 0;
        const int la = isX ? a->levelX : a->levelY;
        const int lb = isX ? b->levelX : b->levelY;
        const int lc = isX ? c->levelX : c->levelY;
        const double ca = isX ? px(a) : py(a);
        const double mid = ((isX ? px(b) : py(b)) + (isX ? px(c) : py(c))) / 2;
        int* set = sets[ax];
        int& n = counts[ax];
        // An axis that already holds still needs an entry: the rules are the product of both sets,
        // and an empty set here would suppress the repairs of the other axis.
        if (lenEqual(ca, mid)) {
            set[n++] = 0;
            continue;
        }
        const int m = std::max(lb, lc);
        // The ends move as a pair when both are below the step and the midpoint is firmer than,
        // level with, or constant against the firmer end. With la = 4, lb = 1, lc = 2 and step 6,
        // m is 2 and only choice 1 is entered. Moving one end alone is considered only when this
        // fails.
        if (m < s && (m == 0 || (m < la && la < K) || la == m || la == K)) {
            set[n++] = 1;
            if (modifiable(solver, la, {lb, lc}))
                set[n++] = 2;
        } else {
            if (modifiable(solver, la, {lb, lc}))
                set[n++] = 2;
            if (modifiable(solver, lb, {la, lc}))
                set[n++] = 3;
            if (modifiable(solver, lc, {la, lb}))
                set[n++] = 4;
        }
    }
    auto edit = [&](ConsRule* r, bool isX, int which) {
        auto put = [&](ConsPoint* p, double v) { isX ? r->setx(p, v) : r->sety(p, v); };
        auto co = [&](const ConsPoint* p) { return isX ? px(p) : py(p); };
        auto saved = [&](const ConsPoint* p) { return double(isX ? p->savedX : p->savedY); };
        switch (which) {
        case 1: {
            // Both ends take the shift that a has made since its saved position. If a went from 5
            // to 7, ends saved at 2 and 8 go to 4 and 10, which keeps their spacing and puts their
            // middle at 7, provided that the saved places had a in the middle.
            const double shift = co(a) - saved(a);
            put(b, saved(b) + shift);
            put(c, saved(c) + shift);
            break;
        }
        case 2: put(a, (co(b) + co(c)) / 2); break;
        case 3: put(b, 2 * co(a) - co(c)); break;
        case 4: put(c, 2 * co(a) - co(b)); break;
        default: break;
        }
    };
    // Every choice for y is paired with every choice for x: 2 and 3 choices give 6 rules, and an
    // axis that has none leaves no rule at all.
    for (int iy = 0; iy < counts[1]; ++iy) {
        for (int ix = 0; ix < counts[0]; ++ix) {
            const int rx = sets[0][ix], ry = sets[1][iy];
            ConsRule* r = ConsRule::alloc(this, names[ry * 5 + rx]);
            // Both parts are computed from the positions before the rule.
            edit(r, true, rx);
            edit(r, false, ry);
            r->addTo(rules);
        }
    }
}

// ---- spiral ----

ConsRule* SpiralCons::simpleSolve(Solver* solver)
{
    // Propagation only snaps a onto the curve, and only while its firmer axis is looser than that
    // of point(1) and than the value.
    ConsPoint* a = point(0);
    if (!(maxL(a) < maxL(point(1)) && maxL(a) < val(2)->level))
        return nullptr;
    double x, y;
    // The present position is turned into a curve parameter and back, which yields a place on the
    // curve; placeRule() drops it when a is there already.
    theta2Pos(pos2Theta(a->x, a->y), &x, &y);
    return placeRule(this, a, true, x, y, "Spiral Simple A");
}

// ---- points on curves ----

void CurveCons::queryOnCurve(DynList<ConsRule>& rules, const char* follow, const char* snap)
{
    // Adds one rule in either case, without comparing levels with the solver's step.
    ConsPoint* a = point(0);
    ConsPoint* b = point(1);
    ConsRule* r;
    if (maxL(a) < maxL(b)) {
        r = ConsRule::alloc(this, follow);
        // a repeats the move that b has made since the saved positions: if b went from (0, 0) to
        // (2, 1), an a saved at (3, 3) goes to (5, 4). Its place relative to b is thus kept rather
        // than computed anew from the curve.
        r->set(a, double(a->savedX) + px(b) - double(b->savedX), double(a->savedY) + py(b) - double(b->savedY));
    } else {
        double x, y;
        // When b is not firmer than a there is no move to follow, so a is projected from where it
        // stands now, not from its saved position.
        theta2Pos(pos2Theta(a->x, a->y), &x, &y);
        r = ConsRule::alloc(this, snap);
        r->set(a, x, y);
    }
    r->addTo(rules);
}

void SpiralCons::query(DynList<ConsRule>& rules, Solver*)
{
    queryOnCurve(rules, "Spiral MP", "Spiral A");
}

// ---- sine ----

ConsRule* SineCons::simpleSolve(Solver*)
{
    // Gives propagation nothing to do for this kind; its point is repaired only by the candidates
    // from query().
    return nullptr;
}

void SineCons::query(DynList<ConsRule>& rules, Solver*)
{
    queryOnCurve(rules, "Sine MP", "Sine A");
}
