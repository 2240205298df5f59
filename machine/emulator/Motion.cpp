#include "machine/emulator/Motion.h"
#include "machine/emulator/Config.h"
#include "machine/emulator/Frame.h"
#include <algorithm>
#include <cstdlib>

namespace emu {

TrajMain trajMain;
TrajBase* traj = &trajMain;
BacklashQueue blq;

bool slowMotionMode = false;
i32 motionDir[3] = {};
bool xDoBacklash = true;
bool encodersOffFlag = false;
i32 currEncoder[3] = {};
i32 currPosition[3] = {};
i32 currBacklash[3] = {};
i32 servoSetPoint[3] = {};
i32 auxPosition = 0;
u16 PIDSetFlags = 0;
u16 PIDCurFlags = 0;
u16 PIDLastFlags = 0;
const u16 backlashMask[3] = {0x000f, 0x0030, 0x00c0};
i32 idles = 0;
i32 globalTimestamp = 0;
Point ZeroPosition;
Point SizeVector;
bool vectorPreview = false;

namespace {
constexpr i32 kBacklashFeed = 3072;
constexpr i32 kHomeFeed = 1536;

i32& at(Point& p, int axis)
{
    return axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
}
Point vec(const i32 v[3])
{
    return Point {v[0], v[1], v[2]};
}
i16 cornerLimit(u16 previousKind, u16 kind)
{
    return ((previousKind & 0xf) && !(kind & 0xf)) ? 10 : 70;
}
i64 iabs64(i64 v)
{
    return v < 0 ? -v : v;
}
i32 sat32(i64 v)
{
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<i32>(v));
}
// The low 32 bits, as the machine's unsigned long arithmetic keeps them.
u32 low32(i64 v)
{
    return static_cast<u32>(static_cast<u64>(v));
}
} // namespace

void resetMotionState()
{
    trajMain.reset();
    traj = &trajMain;
    blq = BacklashQueue {};
    slowMotionMode = false;
    xDoBacklash = true;
    encodersOffFlag = false;
    vectorPreview = false;
    for (int a = 0; a < 3; ++a) {
        motionDir[a] = 0;
        currEncoder[a] = 0;
        currPosition[a] = 0;
        currBacklash[a] = 0;
        servoSetPoint[a] = 0;
    }
    auxPosition = 0;
    PIDSetFlags = PIDCurFlags = PIDLastFlags = 0;
    idles = 0;
    ZeroPosition = Point {};
    SizeVector = Point {};
}

// ---- square root and trigonometry -----------------------------------------

u32 approx_sqrt(u32 n)
{
    bump(counters.sqrts);
    if (n <= 2047)
        return (sqrt_table[n] + 2u) / 4u;
    int k = -1;
    while (n > 2046) {
        n >>= 6;
        ++k;
    }
    return (static_cast<u32>(sqrt_table[n]) + sqrt_table[n + 1] + 1u) << (3 * k);
}

i32 sin_f(u16 angle)
{
    const int quadrant = angle >> 14;
    const int k = (angle >> 8) & 63;
    const i32 f = angle & 255;
    i32 v;
    if (quadrant & 1)
        v = sintab[64 - k] * (256 - f) + sintab[63 - k] * f;
    else
        v = sintab[k] * (256 - f) + sintab[k + 1] * f;
    return (quadrant & 2) ? -v : v;
}

i32 cos_f(u16 angle)
{
    return sin_f(static_cast<u16>(angle + 16384u));
}

// ---- trajectory ------------------------------------------------------------

void TrajBase::newTimestamp()
{
    globalTimestamp = wadd(globalTimestamp, 1);
    timestamp = globalTimestamp;
}

void TrajBase::init(TRAJQ_ELEMENT_T* out, i32 nOut, SETPOINT_T* sp, i32 nSp, PENDING_T* pend, i16 nPend)
{
    for (i32 i = 0; i < nOut; ++i) {
        out[i] = TRAJQ_ELEMENT_T {};
        out[i].next = &out[(i + 1) % nOut];
    }
    for (i32 i = 0; i < nSp; ++i) {
        sp[i] = SETPOINT_T {};
        sp[i].next = &sp[(i + 1) % nSp];
        sp[i].prev = &sp[(i + nSp - 1) % nSp];
    }
    for (i32 i = 0; i < nPend; ++i) {
        pend[i] = PENDING_T {};
        pend[i].next = &pend[(i + 1) % nPend];
        pend[i].prev = &pend[(i + nPend - 1) % nPend];
        pend[i].velocity = 999;
    }
    offset = Point {};
    outBase = outRead = outWrite = out;
    outSize = nOut;
    spBase = spCur = sp;
    spSize = nSp;
    pendBase = pendRead = pendWrite = pend;
    pendSize = nPend;
    halted = false;
    outFull = false;
    stopped = true;
    prevTraj = nullptr;
    endMarkOutstanding = false;
    prevKind = 0;
    newTimestamp();
}

void TrajBase::insert(const Point& from, const Point& to, i32 velocity, u16 kind)
{
    spendSegment();
    const i32 e = std::clamp(velocity, 1, 70);
    if (!ticksPending()) {
        PENDING_T* t = pendWrite;
        t->segment = spCur;
        t->stepOffset = 0;
        t->x = from.x;
        t->y = from.y;
        t->z = from.z;
        t->dx = t->dy = t->dz = 0;
        t->velocity = static_cast<i16>(std::min(e, 2));
        pendWrite = t->next;
        const u16 f = (kind & 0x100) ? 0x100 : 0;
        spCur->x = from.x;
        spCur->y = from.y;
        spCur->z = from.z;
        spCur->steps = 0;
        spCur->maxVelocity = static_cast<i16>(e);
        spCur->cornerLimit = cornerLimit(prevKind, f);
        spCur->flags = f;
        prevKind = f;
        spCur = spCur->next;
    } else if (spCur == pendRead->segment) {
        if (halted)
            return;
        exthrow(24, 590);
    }
    SETPOINT_T* s = spCur->prev;
    const i64 dx = static_cast<i64>(to.x) - s->x;
    const i64 dy = static_cast<i64>(to.y) - s->y;
    const i64 dz = static_cast<i64>(to.z) - s->z;
    const i32 m = static_cast<i32>((approx_sqrt(low32(dx * dx + dy * dy + dz * dz)) + 128u) / 256u);
    if (m <= 4)
        return; // too short: measured again together with the next segment
    s->steps = static_cast<i16>(m);
    s->maxVelocity = static_cast<i16>(e);
    s->dx = static_cast<i16>(dx * 256 / m);
    s->dy = static_cast<i16>(dy * 256 / m);
    s->dz = static_cast<i16>(dz * 256 / m);
    spCur->x = to.x;
    spCur->y = to.y;
    spCur->z = to.z;
    spCur->steps = 0;
    spCur->maxVelocity = static_cast<i16>(e);
    spCur->cornerLimit = cornerLimit(prevKind, kind);
    spCur->flags = kind;
    prevKind = kind;
    spCur = spCur->next;
    flushPending(false);
}

i32 TrajBase::rampPoint(PENDING_T* p)
{
    bump(counters.totMoves);
    globalTimestamp = wadd(globalTimestamp, 1);
    p->timestamp = globalTimestamp;
    i32 c = p->velocity + p->stepOffset;
    SETPOINT_T* s = p->segment;
    while (c >= s->steps && s->steps != 0) {
        c -= s->steps;
        s = s->next;
    }
    i32 nx, ny, nz;
    if (c < s->steps) {
        nx = wadd(s->x, asr(s->dx * c, 8));
        ny = wadd(s->y, asr(s->dy * c, 8));
        nz = wadd(s->z, asr(s->dz * c, 8));
    } else {
        nx = s->x;
        ny = s->y;
        nz = s->z;
        c = 0;
    }
    PENDING_T* n = p->next;
    n->dx = static_cast<i16>(wsub(nx, p->x));
    n->dy = static_cast<i16>(wsub(ny, p->y));
    n->dz = static_cast<i16>(wsub(nz, p->z));
    n->x = nx;
    n->y = ny;
    n->z = nz;
    n->segment = s;
    n->stepOffset = static_cast<i16>(c);
    n->velocity = static_cast<i16>(
        std::min({static_cast<i32>(n->velocity), static_cast<i32>(s->maxVelocity), p->velocity + 2}));
    const i32 turn = std::max(0, std::abs(n->dx - p->dx) - 3) + std::max(0, std::abs(n->dy - p->dy) - 3)
        + std::max(0, std::abs(n->dz - p->dz) - 3);
    return turn;
}

void TrajBase::flushPending(bool final)
{
    PENDING_T* p = pendWrite->prev;
    // Lowers the speeds before p so that p can be reached; returns the tick
    // to plan from next.
    auto slowDown = [this](PENDING_T* q, i32 r) -> PENDING_T* {
        i32 d = 2;
        if (r > 22 && q->velocity > 2) {
            q->velocity = static_cast<i16>(q->velocity / 2);
            d = 0;
        }
        while (q->prev->velocity > q->velocity) {
            q->prev->velocity = static_cast<i16>(std::min<i32>(q->prev->velocity, q->velocity + 2));
            q = q->prev;
            if (q == pendRead) {
                if (halted)
                    return q;
                exthrow(24, 505);
            }
        }
        q->velocity = static_cast<i16>(q->velocity - d);
        if (q->velocity <= 0 && !halted)
            exthrow(24, 521);
        return q;
    };
    while (!halted) {
        const i32 r = rampPoint(p);
        if (r > 0 && (p->velocity > 2 || (p->prev->velocity > 2 && p != pendRead))) {
            if (final || p->next->segment->steps != 0) {
                p = slowDown(p, r);
                continue;
            }
            break;
        }
        p = p->next;
        if (p->segment->steps != 0) {
            if (p->next == pendRead) {
                const SETPOINT_T* emittedSegment = pendRead->segment;
                transferPoint();
                if (!final && pendRead->segment != emittedSegment)
                    break;
            }
            continue;
        }
        // p has reached the open end of the path.
        if (!final) {
            p = p->prev;
            break;
        }
        const bool atRest = std::abs(p->dx) <= 3 && std::abs(p->dy) <= 2 && std::abs(p->dz) <= 2;
        if (atRest || p->prev->velocity <= 2) {
            // Hand out every pending tick up to and including p (with a full
            // ring the oldest tick already follows p).
            do
                transferPoint();
            while (pendRead != p->next && !halted);
            break;
        }
        p = slowDown(p->prev, r);
    }
    if (halted)
        return;
    pendWrite = p->next;
    if (pendWrite == pendRead)
        newTimestamp();
    if (final && (outFull || outRead != outWrite)) {
        TRAJQ_ELEMENT_T* last = outRead;
        while (last->next != outWrite)
            last = last->next;
        last->flags |= 0x1000;
        endMarkOutstanding = true;
        stopped = false;
    }
}

void TrajBase::transferPoint()
{
    PENDING_T* t = pendRead;
    if ((t->dx || t->dy || t->dz) && !halted) {
        // The emulator hands every tick straight to outpoint: the output
        // ring's write position never advances and it never fills.
        TRAJQ_ELEMENT_T& e = *outWrite;
        e.x = t->x;
        e.y = (t->segment->flags & 0x100) ? wdiv(t->y, 8) : t->y;
        e.z = t->z;
        e.flags = static_cast<u16>(t->segment->next->flags & ~0x100);
        e.velocity = t->velocity;
        outpoint(e);
    }
    t->velocity = 999;
    pendRead = pendRead->next;
}

void TrajBase::flush()
{
    if (!ticksPending())
        return;
    if (pendRead->segment->steps != 0)
        flushPending(true);
    pendWrite = pendRead;
    newTimestamp();
}

void TrajBase::clear()
{
    outRead = outWrite;
    outFull = false;
    pendWrite = pendRead;
    newTimestamp();
    stopped = true;
}

void TrajBase::halt(bool)
{
    clear();
    halted = true;
    endMarkOutstanding = false;
}

void TrajBase::enable()
{
    if (!halted)
        return;
    halted = false;
    pendWrite = pendRead;
    newTimestamp();
}

bool TrajBase::isEmpty() const
{
    return !((ticksPending() && !halted) || outFull || outRead != outWrite);
}

Point TrajBase::endingPosition() const
{
    if (ticksPending() && !halted) {
        const SETPOINT_T* s = spCur->prev;
        return Point {s->x, (s->flags & 0x100) ? wdiv(s->y, 8) : s->y, s->z};
    }
    if (isEmpty())
        return vec(currEncoder);
    const TRAJQ_ELEMENT_T* last = outRead;
    while (last->next != outWrite)
        last = last->next;
    return Point {last->x, last->y, last->z};
}

bool TrajBase::deQ(Point* point, u16* flags)
{
    if (stopped || (outRead == outWrite && !outFull))
        return false;
    TRAJQ_ELEMENT_T* e = outRead;
    if (point)
        *point = Point {e->x, e->y, e->z};
    u16 f = e->flags;
    if (f & 0x1000) {
        stopped = true;
        endMarkOutstanding = false;
        f = static_cast<u16>(f & ~0x1000);
    }
    if (flags)
        *flags = f;
    outFull = false;
    outRead = outRead->next;
    return true;
}

bool TrajBase::peekQ(Point* point, u16* flags) const
{
    if (stopped || (outRead == outWrite && !outFull))
        return false;
    if (point)
        *point = Point {outRead->x, outRead->y, outRead->z};
    if (flags)
        *flags = outRead->flags;
    return true;
}

int TrajBase::nQueued() const
{
    if (outFull)
        return outSize;
    int n = 0;
    for (const TRAJQ_ELEMENT_T* e = outRead; e != outWrite; e = e->next)
        ++n;
    return n;
}

int TrajBase::nPending() const
{
    int n = 0;
    for (const PENDING_T* p = pendRead; p != pendWrite; p = p->next)
        ++n;
    return n;
}

// ---- backlash queue ----------------------------------------------------------

namespace {
bool blqEmpty()
{
    return blq.head == blq.tail && !blq.full;
}
void confirmReversal(BLQ_data_s* entry, i32 dir)
{
    // The take-up move goes with the move that confirms the reversal, as
    // the machine does it: the small moves of the new direction before it
    // run without it, and the estimate times what the machine does.
    blq.XPend = 65535;
    blq.XTravDir = dir;
    entry->marker = static_cast<i16>(dir);
}
} // namespace

bool BLQ_enQ(BLQ_data_s* entry)
{
    if (blq.full)
        return false;
    const i32 dist = wsub(entry->x, blq.lastin.x);
    const i32 dir = sign(dist);
    blq.lastin = *entry;
    entry->marker = 0;
    if (blqEmpty())
        blq.XPend = 65535;
    if (blq.XPend != 65535) {
        if (dir != 0 && dir == blq.XTravDir) {
            blq.XPend = 65535;
        } else {
            blq.XPendDist = wadd(blq.XPendDist, dist);
            if (wabs(blq.XPendDist) > 37)
                confirmReversal(entry, dir);
        }
    } else if (dir != 0 && dir != blq.XTravDir) {
        if (blq.XTravDir == 0) {
            blq.XTravDir = dir;
        } else {
            blq.XPend = static_cast<u16>(blq.head);
            blq.XPendDist = dist;
            if (wabs(dist) > 37)
                confirmReversal(entry, dir);
        }
    }
    blq.q[blq.head] = *entry;
    blq.head = (blq.head + 1) % 16;
    blq.full = blq.head == blq.tail;
    return true;
}

bool BLQ_deQ(BLQ_data_s* out, bool drain)
{
    if (!blq.full && !(drain && !blqEmpty()))
        return false;
    const int index = blq.tail;
    *out = blq.q[index];
    blq.tail = (blq.tail + 1) % 16;
    blq.full = false;
    if (index == blq.XPend)
        blq.XPend = static_cast<u16>((index + 1) % 16);
    return true;
}

// ---- moves -----------------------------------------------------------------

i32 lastOutVelocity = 0;

void outpoint(const TrajBase::TRAJQ_ELEMENT_T& point)
{
    lastOutVelocity = point.velocity;
    if (DUZCommand == 3)
        bump(counters.totPointsRaster);
    else
        bump(counters.totPointsVector);
    callOutPoint(point.x, point.y, point.z);
    UpdateEncoders(point.x, point.y, point.z);
    if (LogCapture::instance)
        LogCapture::instance->logPoint(point.x, point.y, point.z);
}

bool MakeMove(const Point* point, const i32* feed)
{
    Point e = traj->endingPosition();
    const i32 z0 = wsub(e.z, traj->offset.z);
    BLQ_data_s entry;
    if (point) {
        entry.x = point->x;
        entry.y = point->y;
        entry.z = point->z;
        entry.feed = feed ? *feed : 0;
        callInPoint(entry.x, entry.y, entry.z, static_cast<float>(entry.feed) / 256.0f);
    }
    if (config.backlashComp && !traj->prevTraj) {
        if (point)
            BLQ_enQ(&entry);
        if (!BLQ_deQ(&entry, !point))
            return false;
        if (xDoBacklash && entry.marker != 0) {
            const Point old = e;
            const i32 d = entry.marker > 0 ? 100 : -100;
            traj->offset.x = wadd(traj->offset.x, d);
            e.x = wadd(e.x, d);
            InsertMovePoint(old, e, kBacklashFeed, entry.marker > 0 ? 4 : 8);
        }
        const i32 g = sign(wsub(entry.z, z0));
        if (g != 0) {
            if (motionDir[AXIS_Z] != 0 && motionDir[AXIS_Z] != g) {
                const Point old = e;
                const i32 d = g > 0 ? config.backlash[AXIS_Z] : wneg(config.backlash[AXIS_Z]);
                traj->offset.z = wadd(traj->offset.z, d);
                e.z = wadd(e.z, d);
                InsertMovePoint(old, e, kBacklashFeed, g > 0 ? 64 : 128);
            }
            motionDir[AXIS_Z] = g;
        }
    } else if (!point) {
        return false;
    }
    const Point target {
        wadd(entry.x, traj->offset.x), wadd(entry.y, traj->offset.y), wadd(entry.z, traj->offset.z)};
    InsertMovePoint(e, target, entry.feed, 0);
    return true;
}

i32 moveVelocity(const Point& from, const Point& to, i32 feed, bool* none)
{
    const i64 sx = static_cast<i64>(to.x) - from.x;
    const i64 sy = static_cast<i64>(to.y) - from.y;
    const i64 sz = static_cast<i64>(to.z) - from.z;
    const i64 dx = iabs64(sx);
    const i64 dy = slowMotionMode ? iabs64(sy) / 8 : iabs64(sy);
    const i64 dz = iabs64(sz);
    const i64 xEnc = std::max<i32>(config.encPerInch[AXIS_X], 1);
    const i64 yEnc = std::max<i32>(config.encPerInch[AXIS_Y], 1);
    const i64 zEnc = std::max<i32>(config.encPerInch[AXIS_Z], 1);
    // Length in inches, 16.16 fixed point.
    i64 l;
    if (dy != 0 || dz != 0) {
        const i64 a = dy * 1024 / yEnc;
        const i64 b = dz * 1024 / zEnc;
        const i64 c = dx < 0x200000 ? dx * 1024 / xEnc : dx * 256 / std::max<i64>(xEnc / 4, 1);
        if (a > 0x7fff || c > 0x7fff)
            l = static_cast<i64>(
                    approx_sqrt(low32((c / 32) * (c / 32) + (a / 32) * (a / 32) + (b / 32) * (b / 32))))
                * 8;
        else
            l = approx_sqrt(low32(c * c + a * a + b * b)) / 4;
    } else {
        l = (dx & 0xffffff) * 128 / std::max<i64>(xEnc / 512, 1);
    }
    // A feed of 0 never comes from the core; read it as the slowest feed.
    const i64 t = 262295 / std::max<i32>(feed, 1);
    // Duration in ticks x 256.
    i64 c;
    i64 whole;
    if ((l / 256) * (t / 256) > 0x7fffff) {
        c = 0x7fffffff;
        whole = c / 65536;
    } else if (t < 1024) {
        c = t * (l / 16) / 16;
        whole = (t * (l / 16)) / (1 << 20);
    } else {
        c = (t / 16) * (l / 16);
        whole = c / 65536;
    }
    *none = false;
    i64 px, py, pz;
    if (whole == 0) {
        if (c == 0) {
            *none = true;
            return 0;
        }
        // Computed wide: a move longer than 32767 counts in under 256 ticks
        // would wrap in 32 bits and crawl at one count per tick.
        px = sat32(sx * 65536 / c);
        py = sat32(sy * 65536 / c);
        pz = sat32(sz * 65536 / c);
    } else {
        px = iabs64(sx) >= 0x800000 ? sx * 128 / (c / 512) : sx * 256 / (c / 256);
        py = sy * 256 / (c / 256);
        pz = sz * 256 / (c / 256);
    }
    // Deltas in 1/256 count per tick, capped at 60, 60 and 30 counts.
    if (iabs64(px) > 15360 || iabs64(py) > 15360 || iabs64(pz) > 7680) {
        const i64 d = std::max({iabs64(px) / 60, iabs64(py) / 60, iabs64(pz) / 30}) + 1;
        px = px * 256 / d;
        py = py * 256 / d;
        pz = pz * 256 / d;
    }
    const i64 qx = px / 16, qy = py / 16, qz = pz / 16;
    const i32 v = static_cast<i32>((approx_sqrt(low32(qx * qx + qy * qy + qz * qz)) + 2048u) / 4096u);
    return std::max(v, 1);
}

void InsertMovePoint(Point from, Point to, i32 feed, u16 kind)
{
    if (slowMotionMode) {
        kind |= 0x100;
        from.y = wmul(from.y, 8);
        to.y = wmul(to.y, 8);
    }
    bool none = false;
    const i32 v = moveVelocity(from, to, feed, &none);
    if (none)
        return;
    // Halving 2^32 down to 208 counts takes fewer than 25 levels.
    Point stack[40];
    int top = 0;
    stack[0] = to;
    while (!traj->halted) {
        const Point& t = stack[top];
        const i64 dx = static_cast<i64>(t.x) - from.x;
        const i64 dy = static_cast<i64>(t.y) - from.y;
        const i64 dz = static_cast<i64>(t.z) - from.z;
        if ((iabs64(dx) > 208 || iabs64(dy) > 208 || iabs64(dz) > 208) && top + 1 < 40) {
            stack[top + 1] = Point {static_cast<i32>(from.x + dx / 2), static_cast<i32>(from.y + dy / 2),
                static_cast<i32>(from.z + dz / 2)};
            ++top;
            continue;
        }
        traj->insert(from, t, v, kind);
        from = t;
        if (top == 0)
            break;
        --top;
    }
}

void MoveToPoint(const Point& p, i32 feed)
{
    MotionEnable();
    MoveToPointP(p, feed);
    MotionFlush(true);
}

void MoveToPointP(const Point& p, i32 feed)
{
    if (encodersOffFlag) {
        encodersOffFlag = false;
        MotionHalt(true);
        MotionEnable();
        MoveToHome();
    }
    MakeMove(&p, &feed);
}

void VecMoveToPointP(const Point& p, i32 feed)
{
    if (vectorPreview)
        return;
    MoveToPointP(p, feed);
}

void AxisMoveDist(int axis, i32 distance, i32 feed)
{
    MotionEnable();
    Point p = MotionEndingPosition();
    at(p, axis) = wadd(at(p, axis), distance);
    MoveToPoint(p, feed);
}

void AxisMoveToPoint(int axis, i32 coordinate, i32 feed)
{
    MotionEnable();
    Point p = MotionEndingPosition();
    at(p, axis) = coordinate;
    MoveToPoint(p, feed);
}

void MoveToHome()
{
    AxisMoveToPoint(AXIS_Z, 0, kHomeFeed);
    AxisMoveToPoint(AXIS_Y, 0, kHomeFeed);
}

void RehomeHomedAxes()
{
    MoveToHome();
}

void ReoriginX(i32 x)
{
    const bool allowed = allowServoingFlag;
    if (allowed) {
        MotionFlush(true);
        allowServoingFlag = false;
    }
    currEncoder[AXIS_X] = x;
    currPosition[AXIS_X] = wsub(x, currBacklash[AXIS_X]);
    allowServoingFlag = allowed;
}

Point JogToPoint()
{
    return Point {};
}

// ---- control -----------------------------------------------------------------

void MotionInit()
{
    traj->offset = vec(currBacklash);
    blq.XTravDir = (PIDLastFlags & 4) ? 1 : ((PIDLastFlags & 8) ? -1 : 0);
    blq.lastin = BLQ_data_s {};
    blq.lastin.x = currPosition[AXIS_X];
    blq.lastin.y = currPosition[AXIS_Y];
    blq.lastin.z = currPosition[AXIS_Z];
}

void MotionEnable()
{
    traj->enable();
    if (traj->isEmpty())
        MotionInit();
}

void MotionFlush(bool)
{
    if (!allowServoingFlag)
        exthrow(48, 634);
    if (config.backlashComp && !traj->prevTraj) {
        while (MakeMove(nullptr, nullptr)) { }
    }
    traj->flush();
    // Waiting for an empty trajectory: in the emulator every tick has been
    // handed out by now.
}

void MotionHalt(bool)
{
    if (config.backlashComp && !traj->prevTraj) {
        blq.head = blq.tail = 0;
        blq.full = false;
    }
    traj->halt(false);
}

void MotionPause()
{
    if (!allowServoingFlag)
        return;
    MotionEnable();
    MotionFlush(true);
}

bool SetSlowMotion(bool on)
{
    MotionPause();
    if (on) {
        config.servoA[AXIS_Y] = 384;
        config.servoB[AXIS_Y] = 12;
        config.servoC[AXIS_Y] = 6144;
    } else {
        config.servoA[AXIS_Y] = 768;
        config.servoB[AXIS_Y] = 38;
        config.servoC[AXIS_Y] = 5120;
    }
    const bool old = slowMotionMode;
    slowMotionMode = on;
    return old;
}

bool GetSlowMotion()
{
    return slowMotionMode;
}
bool IsMotionEnabled()
{
    return !traj->halted;
}

bool IsVelSlowMotion(i32 feed)
{
    const i32 yEnc = std::max<i32>(config.encPerInch[AXIS_Y], 1);
    return feed <= (15737700 / yEnc) / 8;
}

TrajBase* TrajPush(TrajBase* t)
{
    TrajBase* previous = traj;
    if (t && t != traj) {
        t->prevTraj = traj;
        traj = t;
    }
    return previous;
}

bool TrajPop()
{
    if (!traj->prevTraj)
        return false;
    TrajBase* previous = traj->prevTraj;
    traj->prevTraj = nullptr;
    traj = previous;
    return true;
}

Point MotionEndingPosition()
{
    const Point e = traj->endingPosition();
    return Point {wsub(e.x, traj->offset.x), wsub(e.y, traj->offset.y), wsub(e.z, traj->offset.z)};
}

Point MotionSetPoint()
{
    return Point {wsub(servoSetPoint[0], traj->offset.x), wsub(servoSetPoint[1], traj->offset.y),
        wsub(servoSetPoint[2], traj->offset.z)};
}

i32 CorrectedPosition(int axis)
{
    return (axis >= 0 && axis < 3) ? currPosition[axis] : 0;
}

// ---- encoders ----------------------------------------------------------------

void UpdateEncoder(int axis, i32 value)
{
    if (axis < 0 || axis > 2)
        return;
    currEncoder[axis] = value;
    const u16 mask = backlashMask[axis];
    const u16 flags = PIDSetFlags & mask;
    if (flags == 0) {
        currPosition[axis] = wsub(value, currBacklash[axis]);
        return;
    }
    if (flags == (PIDCurFlags & mask))
        return;
    PIDCurFlags = static_cast<u16>((PIDCurFlags & ~mask) | flags);
    switch (axis) {
    case AXIS_X:
        if (flags & 4)
            currBacklash[0] = wadd(currBacklash[0], 100);
        if (flags & 8)
            currBacklash[0] = wsub(currBacklash[0], 100);
        break;
    case AXIS_Y:
        if (flags & 16)
            currBacklash[1] = wadd(currBacklash[1], config.backlash[AXIS_Y]);
        if (flags & 32)
            currBacklash[1] = wsub(currBacklash[1], config.backlash[AXIS_Y]);
        break;
    default:
        if (flags & 64)
            currBacklash[2] = wadd(currBacklash[2], config.backlash[AXIS_Z]);
        if (flags & 128)
            currBacklash[2] = wsub(currBacklash[2], config.backlash[AXIS_Z]);
    }
    PIDLastFlags = static_cast<u16>((PIDLastFlags & ~mask) | flags);
}

void UpdateEncoders(i32 x, i32 y, i32 z)
{
    UpdateEncoder(AXIS_X, x);
    UpdateEncoder(AXIS_Y, y);
    UpdateEncoder(AXIS_Z, z);
}

void ResetEncoder(int axis, i32 value)
{
    if (axis < 0 || axis > 2)
        return;
    currBacklash[axis] = 0;
    servoSetPoint[axis] = value;
    PIDCurFlags = static_cast<u16>(PIDCurFlags & ~backlashMask[axis]);
    UpdateEncoder(axis, value);
}

void UpdateEncoderX(i32 value)
{
    currEncoder[AXIS_X] = value;
}
void UpdateAux(i32 value)
{
    auxPosition = value;
}

} // namespace emu
