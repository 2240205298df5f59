// Thousands of random drags of random constrained figures, each scenario's
// outcome (which drags succeeded and where every variable ended, to 1/65536
// of a unit) reduced to a digest and compared with a recorded fixture. The
// fixture pins the solver's exact choices, so any change to the order in
// which it propagates or searches shows up here.
//
// To record the fixture again after a deliberate change of behaviour, run
// the test with QEL_WRITE_FIXTURES=1.
#include "SolverTestUtil.h"
#include "ZigzagOutline.h"
#include "tests/common/Fixture.h"
#include <QFile>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

using namespace solvertest;

namespace {

// A small generator of our own, so the scenarios are the same with every
// standard library.
class Rng
{
public:
    explicit Rng(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t next()
    {
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(m_state >> 33);
    }
    int below(int n) { return int(next() % uint32_t(n)); }
    double range(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }

private:
    uint64_t m_state;
};

class Figure
{
public:
    explicit Figure(Rng& rng)
    {
        const int n = 4 + rng.below(6);
        for (int i = 0; i < n; ++i) {
            ConsPoint* p = point(rng.range(0, 800), rng.range(0, 800));
            if (i > 0 && rng.chance(10))
                p->setReadOnly(true);
            if (rng.chance(50))
                p->setSticky(true);
        }
        const int wanted = n + rng.below(n + 2);
        for (int k = 0; k < wanted; ++k)
            addOne(rng);
        for (Constraint* c : cons)
            c->activate(SolveNone, nullptr);
    }
    ~Figure()
    {
        Constraint::clearAll();
        points.clear();
        values.clear();
    }

    ConsPoint* pick(Rng& rng) const { return points[size_t(rng.below(int(points.size())))].get(); }

    std::vector<std::unique_ptr<ConsPoint>> points;
    std::vector<std::unique_ptr<ConsValue>> values;
    std::vector<ConsValue*> freeValues;
    std::vector<Constraint*> cons;

private:
    ConsPoint* point(double x, double y)
    {
        points.emplace_back(new ConsPoint(x, y));
        return points.back().get();
    }
    ConsValue* value(double v, bool readOnly)
    {
        values.emplace_back(new ConsValue(v, readOnly));
        if (!readOnly)
            freeValues.push_back(values.back().get());
        return values.back().get();
    }
    // Two distinct points, or false.
    bool pair(Rng& rng, ConsPoint*& a, ConsPoint*& b) const
    {
        a = pick(rng);
        b = pick(rng);
        return a != b;
    }

    void addOne(Rng& rng)
    {
        ConsPoint *a, *b, *c;
        switch (rng.below(8)) {
        case 0:
        case 1: // a fixed length
            if (pair(rng, a, b))
                cons.push_back(new DistanceCons(a, b, value(std::hypot(double(b->x) - double(a->x), double(b->y) - double(a->y)), true),
                                                Constraint::Both, nullptr));
            break;
        case 2: { // a fixed x or y distance
            if (!pair(rng, a, b))
                break;
            const bool x = rng.chance(50);
            const double d = x ? double(b->x) - double(a->x) : double(b->y) - double(a->y);
            cons.push_back(new DistanceCons(a, b, value(d, true), x ? Constraint::X : Constraint::Y, nullptr));
            break;
        }
        case 3: // a length the solver may change
            if (pair(rng, a, b))
                cons.push_back(new DistanceCons(a, b, value(std::hypot(double(b->x) - double(a->x), double(b->y) - double(a->y)), false),
                                                Constraint::Both, nullptr));
            break;
        case 4: // a fixed angle
            if (!pair(rng, a, b))
                break;
            c = pick(rng);
            if (c == a || c == b)
                break;
            cons.push_back(new AngleCons(a, b, c, value(double(AngleCons::angle(a, b, c)), true), nullptr));
            break;
        case 5: // a midpoint of its own
            if (!pair(rng, b, c))
                break;
            a = point((double(b->x) + double(c->x)) / 2, (double(b->y) + double(c->y)) / 2);
            cons.push_back(new MidpointCons(a, b, c, nullptr));
            break;
        case 6: { // a rigid corner between two points (a composite)
            if (!pair(rng, a, c))
                break;
            b = point(rng.range(0, 800), rng.range(0, 800));
            if (lenEqual(b->x, a->x) && lenEqual(b->y, a->y))
                break;
            cons.push_back(new DistanceCons(a, b, value(std::hypot(double(b->x) - double(a->x), double(b->y) - double(a->y)), true),
                                            Constraint::Both, nullptr));
            cons.push_back(new DistanceCons(b, c, value(std::hypot(double(c->x) - double(b->x), double(c->y) - double(b->y)), true),
                                            Constraint::Both, nullptr));
            cons.push_back(new AngleCons(a, b, c, value(double(AngleCons::angle(a, b, c)), true), nullptr));
            break;
        }
        case 7: // a coincidence with a point of its own
            a = pick(rng);
            b = point(a->x, a->y);
            cons.push_back(new DistanceCons(a, b, value(0, true), Constraint::Both, nullptr));
            break;
        }
    }
};

class Digest
{
public:
    void add(uint64_t v)
    {
        for (int i = 0; i < 8; ++i) {
            m_hash ^= (v >> (8 * i)) & 0xFF;
            m_hash *= 0x100000001B3ull;
        }
    }
    void add(Dim d) { add(uint64_t(std::llround(double(d) * 65536.0))); }
    uint64_t value() const { return m_hash; }

private:
    uint64_t m_hash = 0xCBF29CE484222325ull;
};

struct Outcome
{
    int drags = 0;
    int failed = 0;
    uint64_t digest = 0;
};

// Drags random points (and now and then a free value) of one random figure
// in quick steps with a snapshot and in full solves, committing what
// succeeds.
Outcome runScenario(uint64_t seed)
{
    Rng rng(seed);
    Figure fig(rng);
    Digest digest;
    Outcome out;
    SnapShot snap;
    const int drags = 6;
    for (int i = 0; i < drags; ++i) {
        const SolveType type = (i % 3 == 2) ? SolveFull : SolveQuick;
        bool ok;
        if (!fig.freeValues.empty() && rng.chance(15)) {
            ConsValue* v = fig.freeValues[size_t(rng.below(int(fig.freeValues.size())))];
            Solver s(v);
            s.reset();
            s.set(v, std::max(1.0, double(v->value) + rng.range(-40, 40)));
            ok = s.solve(type);
            s.finish(ok, nullptr);
        } else {
            ConsPoint* p = fig.pick(rng);
            const double dx = rng.range(-60, 60);
            const double dy = rng.range(-60, 60);
            Solver s(p);
            s.reset();
            s.set(p, double(p->x) + dx, double(p->y) + dy);
            ok = s.solve(type, 0, type == SolveQuick ? &snap : nullptr);
            if (ok && type == SolveQuick)
                snap.record(&s);
            s.finish(ok, nullptr);
        }
        if (type == SolveFull)
            snap.clear();
        ++out.drags;
        out.failed += ok ? 0 : 1;
        digest.add(uint64_t(ok));
        for (const auto& p : fig.points) {
            digest.add(p->x);
            digest.add(p->y);
        }
        for (const auto& v : fig.values)
            digest.add(v->value);
    }
    out.digest = digest.value();
    return out;
}

// A long random outline: a chain of vertices whose edges are held by fixed
// lengths, fixed x and y distances or free lengths, with midpoints, rigid
// handles, fixed corner angles and coincidences along it. Dragging one of
// its vertices propagates far and leaves long unmet lists to the search.
class Chain
{
public:
    explicit Chain(Rng& rng)
    {
        const int n = 20 + rng.below(100);
        ConsPoint* from = vertex(rng.range(0, 100), rng.range(0, 100), rng);
        for (int i = 1; i < n; ++i) {
            ConsPoint* to = vertex(double(from->x) + rng.range(40, 160), double(from->y) + rng.range(-80, 80), rng);
            const double dx = double(to->x) - double(from->x);
            const double dy = double(to->y) - double(from->y);
            switch (rng.below(6)) {
            case 0:
            case 1: // fixed x and y distances
                add(new DistanceCons(from, to, value(dx, true), Constraint::X, nullptr));
                add(new DistanceCons(from, to, value(dy, true), Constraint::Y, nullptr));
                break;
            case 2:
            case 3: // a fixed length
                add(new DistanceCons(from, to, value(std::hypot(dx, dy), true), Constraint::Both, nullptr));
                break;
            case 4: // a length the solver may change
                add(new DistanceCons(from, to, value(std::hypot(dx, dy), false), Constraint::Both, nullptr));
                break;
            case 5: // only the x distance
                add(new DistanceCons(from, to, value(dx, true), Constraint::X, nullptr));
                break;
            }
            if (rng.chance(40)) {
                ConsPoint* mid = point((double(from->x) + double(to->x)) / 2, (double(from->y) + double(to->y)) / 2);
                add(new MidpointCons(mid, from, to, nullptr));
            }
            if (rng.chance(20)) { // a handle on a fixed arm at a fixed angle
                ConsPoint* h = point(double(from->x) + rng.range(-40, 40), double(from->y) - rng.range(20, 60));
                add(new DistanceCons(from, h, value(std::hypot(double(h->x) - double(from->x), double(h->y) - double(from->y)), true),
                                     Constraint::Both, nullptr));
                add(new AngleCons(h, from, to, value(double(AngleCons::angle(h, from, to)), true), nullptr));
            }
            if (i >= 2 && rng.chance(10)) { // a fixed corner
                ConsPoint* before = vertices[size_t(i - 2)];
                add(new AngleCons(before, from, to, value(double(AngleCons::angle(before, from, to)), true), nullptr));
            }
            if (rng.chance(5)) { // a coincidence with a point of its own
                ConsPoint* c = point(to->x, to->y);
                add(new DistanceCons(to, c, value(0, true), Constraint::Both, nullptr));
            }
            from = to;
        }
        for (Constraint* c : cons)
            c->activate(SolveNone, nullptr);
    }
    ~Chain()
    {
        Constraint::clearAll();
        points.clear();
        values.clear();
    }

    std::vector<std::unique_ptr<ConsPoint>> points;
    std::vector<std::unique_ptr<ConsValue>> values;
    std::vector<ConsPoint*> vertices;
    std::vector<Constraint*> cons;

private:
    ConsPoint* point(double x, double y)
    {
        points.emplace_back(new ConsPoint(x, y));
        return points.back().get();
    }
    ConsPoint* vertex(double x, double y, Rng& rng)
    {
        ConsPoint* p = point(x, y);
        if (!vertices.empty() && rng.chance(3))
            p->setReadOnly(true);
        if (rng.chance(60))
            p->setSticky(true);
        vertices.push_back(p);
        return p;
    }
    ConsValue* value(double v, bool readOnly)
    {
        values.emplace_back(new ConsValue(v, readOnly));
        return values.back().get();
    }
    void add(Constraint* c) { cons.push_back(c); }
};

// Where one drag of p by (dx, dy) ends, added to the digest; whether the
// solve succeeded.
bool dragAndDigest(ConsPoint* p, double dx, double dy, SolveType type, SnapShot& snap,
                   const std::vector<std::unique_ptr<ConsPoint>>& points,
                   const std::vector<std::unique_ptr<ConsValue>>& values, Digest& digest)
{
    Solver s(p);
    s.reset();
    s.set(p, double(p->x) + dx, double(p->y) + dy);
    const bool ok = s.solve(type, 0, type == SolveQuick ? &snap : nullptr);
    if (ok && type == SolveQuick)
        snap.record(&s);
    s.finish(ok, nullptr);
    if (type == SolveFull)
        snap.clear();
    digest.add(uint64_t(ok));
    for (const auto& q : points) {
        digest.add(q->x);
        digest.add(q->y);
    }
    for (const auto& v : values)
        digest.add(v->value);
    return ok;
}

// Drags random vertices of one random chain, mostly in quick steps.
Outcome runChain(uint64_t seed)
{
    Rng rng(seed);
    Chain chain(rng);
    Digest digest;
    Outcome out;
    SnapShot snap;
    for (int i = 0; i < 6; ++i) {
        const SolveType type = (i % 3 == 2) ? SolveFull : SolveQuick;
        // Ends are dragged more often than the middle, as when an outline
        // is stretched.
        const int at = rng.chance(40) ? (rng.chance(50) ? 0 : int(chain.vertices.size()) - 1)
                                      : rng.below(int(chain.vertices.size()));
        const double dx = rng.range(-30, 30);
        const double dy = rng.range(-30, 30);
        ++out.drags;
        out.failed += dragAndDigest(chain.vertices[size_t(at)], dx, dy, type, snap, chain.points, chain.values, digest) ? 0 : 1;
    }
    out.digest = digest.value();
    return out;
}

// The measured zigzag outline, its end dragged back and forth as the
// benchmark does.
Outcome runZigzag(int constraints, SolveType type, int drags)
{
    ZigzagOutline outline(constraints);
    Digest digest;
    Outcome out;
    SnapShot snap;
    for (int i = 0; i < drags; ++i) {
        const double d = (i % 2) ? 3.0 : -3.0;
        ++out.drags;
        out.failed += dragAndDigest(outline.end(), d, d / 2, type, snap, outline.points, outline.values, digest) ? 0 : 1;
    }
    out.digest = digest.value();
    return out;
}

QByteArray outcomeLine(const QByteArray& name, const Outcome& o)
{
    return name + ' ' + QByteArray::number(o.failed) + ' ' +
           QByteArray::number(qulonglong(o.digest), 16).rightJustified(16, '0');
}

class SolverDragFixtureTest : public Clean
{
};

TEST_F(SolverDragFixtureTest, RandomDragsEndWhereTheyAlwaysDid)
{
    const int scenarios = 500;
    QByteArray text;
    int drags = 0;
    int failed = 0;
    std::vector<QByteArray> lines;
    for (int seed = 1; seed <= scenarios; ++seed) {
        const Outcome o = runScenario(uint64_t(seed));
        drags += o.drags;
        failed += o.failed;
        const QByteArray line = QByteArray::number(seed) + ' ' + QByteArray::number(o.failed) + ' ' +
                                QByteArray::number(qulonglong(o.digest), 16).rightJustified(16, '0');
        lines.push_back(line);
        text += line + '\n';
    }
    if (fixture::writeIfAsked("solver", "random-drags.txt", text))
        return;
    const QByteArray expected = fixture::read("solver", "random-drags.txt");
    const QList<QByteArray> want = expected.split('\n');
    ASSERT_GE(want.size(), scenarios);
    int differing = 0;
    for (int i = 0; i < scenarios; ++i) {
        if (want[i] != lines[size_t(i)]) {
            if (++differing <= 10)
                ADD_FAILURE() << "scenario " << (i + 1) << ": recorded " << want[i].constData() << ", now "
                              << lines[size_t(i)].constData();
        }
    }
    EXPECT_EQ(differing, 0);
    // The scenarios are worth their time: most drags succeed, some fail.
    EXPECT_EQ(drags, scenarios * 6);
    EXPECT_GT(failed, 0);
    EXPECT_LT(failed, drags / 2);
}

} // namespace

TEST_F(SolverDragFixtureTest, LongOutlinesEndWhereTheyAlwaysDid)
{
    std::vector<QByteArray> lines;
    int drags = 0;
    int failed = 0;
    for (int seed = 1; seed <= 120; ++seed) {
        const Outcome o = runChain(uint64_t(seed));
        drags += o.drags;
        failed += o.failed;
        lines.push_back(outcomeLine("chain" + QByteArray::number(seed), o));
    }
    const struct
    {
        int constraints;
        SolveType type;
        int drags;
    } zigzags[] = {{50, SolveQuick, 6}, {50, SolveFull, 6},  {200, SolveQuick, 6},
                   {200, SolveFull, 4}, {1000, SolveQuick, 4}, {1000, SolveFull, 2}};
    for (const auto& z : zigzags) {
        const Outcome o = runZigzag(z.constraints, z.type, z.drags);
        EXPECT_EQ(o.failed, 0) << z.constraints << " constraints, mode " << int(z.type);
        lines.push_back(outcomeLine("zigzag" + QByteArray::number(z.constraints) + "/" + QByteArray::number(int(z.type)), o));
    }
    QByteArray text;
    for (const QByteArray& line : lines)
        text += line + '\n';
    if (fixture::writeIfAsked("solver", "long-outline-drags.txt", text))
        return;
    const QList<QByteArray> want = fixture::read("solver", "long-outline-drags.txt").split('\n');
    ASSERT_GE(want.size(), qsizetype(lines.size()));
    int differing = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (want[qsizetype(i)] != lines[i] && ++differing <= 10)
            ADD_FAILURE() << "recorded " << want[qsizetype(i)].constData() << ", now " << lines[i].constData();
    }
    EXPECT_EQ(differing, 0);
    // Worth their time: most chain drags succeed, some fail.
    EXPECT_GT(failed, 0);
    EXPECT_LT(failed, drags / 2);
}

// A wider comparison for changes meant to keep every solution: with
// QEL_SOLVER_DIGESTS=<file>, the outcomes of many more random figures and
// chains than the fixtures hold are written to the file when it does not
// exist, and compared with it when it does (run once before the change and
// once after).
TEST_F(SolverDragFixtureTest, ManyMoreDragsEndAsRecorded)
{
    const QByteArray file = qgetenv("QEL_SOLVER_DIGESTS");
    if (file.isEmpty())
        GTEST_SKIP() << "set QEL_SOLVER_DIGESTS to a file to record or compare";
    QByteArray text;
    for (int seed = 1; seed <= 5500; ++seed)
        text += outcomeLine("figure" + QByteArray::number(seed), runScenario(uint64_t(seed))) + '\n';
    for (int seed = 1; seed <= 1080; ++seed)
        text += outcomeLine("chain" + QByteArray::number(seed), runChain(uint64_t(seed))) + '\n';
    QFile f(QString::fromLocal8Bit(file));
    if (!f.exists()) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(text), text.size());
        return;
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> want = f.readAll().split('\n');
    const QList<QByteArray> now = text.split('\n');
    ASSERT_EQ(want.size(), now.size());
    int differing = 0;
    for (qsizetype i = 0; i < now.size(); ++i) {
        if (want[i] != now[i] && ++differing <= 10)
            ADD_FAILURE() << "recorded " << want[i].constData() << ", now " << now[i].constData();
    }
    EXPECT_EQ(differing, 0);
}
