#include "model/generated/GeneratedSurfaces.h"

#include "curves/SmCurve.h"
#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"
#include "foundation/runtime/AppHooks.h"
#include "model/carving/Carving.h"
#include "model/carving/CarvingRegion.h"
#include "relief/pattern/Pattern.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {
// Largest profile count and curve count a record may hold.
constexpr int MaxProfiles = 4096;
constexpr int MaxCurves = 65536;

bool badRecord(Fio* f)
{
    f->setError(QString::fromLatin1(badMagic));
    return false;
}

QString evaluating()
{
    return QStringLiteral("Evaluating surface... please wait");
}

bool sameProfiles(const QList<ProfilePtr>& a, const QList<ProfilePtr>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// The carvings that surface records read away from any board, in the arena
// of the read that made them. Each arena is known by its carvings, so that
// a later record of the same stream naming one of them (copies of a surface
// share profiles) shares the arena instead of owning the carving twice.
struct Arena
{
    std::vector<Carving*> carvings;
    ~Arena();
};

std::mutex& arenaMutex()
{
    static std::mutex m;
    return m;
}

std::unordered_map<const Carving*, std::weak_ptr<Arena>>& arenas()
{
    static std::unordered_map<const Carving*, std::weak_ptr<Arena>> map;
    return map;
}

Arena::~Arena()
{
    {
        std::lock_guard<std::mutex> lock(arenaMutex());
        for (Carving* c : carvings)
            arenas().erase(c);
    }
    for (Carving* c : carvings)
        delete c;
}

std::shared_ptr<Arena> arenaOf(const Carving* c)
{
    std::lock_guard<std::mutex> lock(arenaMutex());
    auto it = arenas().find(c);
    return it == arenas().end() ? nullptr : it->second.lock();
}

// The depth of surface payloads being read on this thread.
thread_local int payloadDepth = 0;
} // namespace

ProfilePtr makeProfile(const SmPath& outline)
{
    auto* c = new Carving(nullptr, TopFace, &outline);
    c->giveOwnCut();
    return ProfilePtr(c);
}

// The carving records of one payload being read. Carvings of a board (the
// region and rail in a project, read before their surface) stay the
// board's; carvings the records make away from any board go to an arena
// that the surface keeps (with the carvings they mirror); a carving only
// named that belongs to no arena and no board is a damaged record. A
// failed read hands what it made to the stream, which frees it.
class GeneratedSurface::Reading
{
public:
    explicit Reading(Fio* f) : m_f(f), m_mark(f->tagCount()) { ++payloadDepth; }
    ~Reading()
    {
        --payloadDepth;
        if (m_arena) {
            // Not taken: the read failed.
            for (Carving* c : m_arena->carvings)
                m_f->own(std::shared_ptr<void>(c, [](void* p) { delete static_cast<Carving*>(p); }));
            m_arena->carvings.clear();
        }
    }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

    bool tooDeep() const { return payloadDepth > maxNesting; }

    // One carving record, or, in files of ours written before payloads held
    // carving records, a curve list, made a carving here.
    Carving* read()
    {
        unsigned short head = 0, version = 0;
        if (!m_f->readShort(head))
            return nullptr;
        if (head == Magic::Carving) {
            if (!m_f->readShort(version))
                return nullptr;
            Carving* c = Carving::load(m_f, head, version, nullptr, Face(0), 0);
            if (!c) {
                if (!m_f->hasError())
                    badRecord(m_f);
                return nullptr;
            }
            return take(c) ? c : nullptr;
        }
        // A curve list: its count, an i32 of at most 65536, begins with 0
        // (or 1 for 65536 itself), far below the carving magic.
        unsigned short low = 0;
        if (!m_f->readShort(low)) {
            badRecord(m_f);
            return nullptr;
        }
        const long n = long(head) << 16 | low;
        // A curve record takes at least four integers.
        if (n > MaxCurves || !m_f->checkCount(int(n), 16)) {
            badRecord(m_f);
            return nullptr;
        }
        SmPath path;
        for (int i = 0; i < n; ++i) {
            auto* c = new SmCurve;
            if (!c->load(m_f)) {
                delete c;
                return nullptr;
            }
            path.append(c);
        }
        auto* made = new Carving(nullptr, TopFace, &path);
        made->giveOwnCut();
        keep(made);
        return made;
    }

    // A profile, shared with the arena that keeps it (a board's carving may
    // not be a profile).
    ProfilePtr share(Carving* c)
    {
        if (c->board()) {
            badRecord(m_f);
            return nullptr;
        }
        if (owned(c))
            return ProfilePtr(m_arena, c);
        if (std::shared_ptr<Arena> other = arenaOf(c)) {
            m_others.push_back(other);
            return ProfilePtr(other, c);
        }
        badRecord(m_f);
        return nullptr;
    }

    // Everything read: the surface keeps the arena (and the others met).
    void keepIn(std::vector<std::shared_ptr<void>>& kept)
    {
        kept.clear();
        if (m_arena) {
            std::lock_guard<std::mutex> lock(arenaMutex());
            for (Carving* c : m_arena->carvings)
                arenas()[c] = m_arena;
            kept.push_back(m_arena);
        }
        for (const std::shared_ptr<Arena>& a : m_others)
            kept.push_back(a);
        m_arena.reset();
    }

private:
    // A carving the record made is kept with the carvings it mirrors or
    // pairs with that the record made too. They keep no surface: a profile
    // is an outline, and a surface held there could only close a loop of
    // ownership back to this one.
    bool take(Carving* c)
    {
        std::vector<Carving*> todo{c};
        while (!todo.empty()) {
            Carving* k = todo.back();
            todo.pop_back();
            if (!k || k->board() || owned(k))
                continue;
            if (m_f->tagOf(Magic::Carving, k) < m_mark) {
                // Named, not made here: it must belong to another read,
                // which the surface then keeps too.
                if (std::shared_ptr<Arena> other = arenaOf(k)) {
                    m_others.push_back(other);
                    continue;
                }
                return badRecord(m_f);
            }
            keep(k);
            k->surface = QelPtr<Surface>(new Surface());
            todo.push_back(k->master);
            todo.push_back(k->sweepMate);
        }
        return true;
    }
    bool owned(const Carving* k) const
    {
        return m_arena && std::find(m_arena->carvings.begin(), m_arena->carvings.end(), k) != m_arena->carvings.end();
    }
    void keep(Carving* k)
    {
        if (!m_arena)
            m_arena = std::make_shared<Arena>();
        m_arena->carvings.push_back(k);
    }

    Fio* m_f;
    int m_mark;
    std::shared_ptr<Arena> m_arena;
    std::vector<std::shared_ptr<Arena>> m_others;
};

// ---- GeneratedSurface --------------------------------------------------------

GeneratedSurface::GeneratedSurface(Type t) : Surface(t)
{
    itemName = QStringLiteral("Unknown");
}

GeneratedSurface::GeneratedSurface(const GeneratedSurface& other) : Surface()
{
    assignBase(other);
    profiles = other.profiles;
    mapDepth = other.mapDepth;
    profileTop = other.profileTop;
    m_kept = other.m_kept;
}

GeneratedSurface::~GeneratedSurface() = default;

Surface& GeneratedSurface::operator=(const Surface& other)
{
    if (&other == this)
        return *this;
    assignBase(other);
    if (const auto* g = dynamic_cast<const GeneratedSurface*>(&other); g && typeid(*g) == typeid(*this)) {
        profiles = g->profiles;
        mapDepth = g->mapDepth;
        profileTop = g->profileTop;
        m_kept = g->m_kept;
        copyFields(*g);
    }
    return *this;
}

bool GeneratedSurface::operator==(const Surface& other) const
{
    const auto* g = dynamic_cast<const GeneratedSurface*>(&other);
    if (!g || typeid(*g) != typeid(*this))
        return false;
    return Surface::operator==(other) && sameProfiles(profiles, g->profiles) && mapDepth == g->mapDepth
        && sameFields(*g);
}

Surface* GeneratedSurface::clone(SurfaceRegion* carving) const
{
    GeneratedSurface* s = makeCopy();
    s->setRegion(carving, true);
    if (carving)
        carving->setDirty();
    return s;
}

bool GeneratedSurface::save(Fio* hf, Fio* df) const
{
    bool body = false;
    if (!saveRecord(hf, df, hasPatternData() ? 0u : unsigned(NoPattern), body))
        return false;
    return !body || savePayload(hf);
}

bool GeneratedSurface::load(Fio* f, bool header, bool detail, int version, int flags)
{
    std::unique_ptr<GeneratedSurface> saved(makeCopy());
    bool shared = false;
    if (!loadBase(f, header, detail, version, flags, shared))
        return false;
    if (shared)
        return true;
    bool ok = true;
    if (detail) {
        Reading reading(f);
        ok = !reading.tooDeep() || badRecord(f);
        ok = ok && loadPayload(f, flags, reading);
        if (ok) {
            reading.keepIn(m_kept);
        } else {
            // Everything read so far goes back to what it was.
            assignBase(*saved);
            profiles = saved->profiles;
            mapDepth = saved->mapDepth;
            m_kept = saved->m_kept;
            copyFields(*saved);
        }
    }
    regenerate = !hasPatternData();
    return ok;
}

bool GeneratedSurface::saveProfiles(Fio* f) const
{
    if (!f->writeInt(int(profiles.size())))
        return false;
    for (const ProfilePtr& p : profiles)
        if (!p || !p->save(f))
            return false;
    return true;
}

bool GeneratedSurface::loadProfiles(Fio* f, Reading& reading, CommonFields& read) const
{
    int n = 0;
    if (!f->readInt(n))
        return false;
    if (n < 0 || n > MaxProfiles)
        return badRecord(f);
    // A carving record takes at least its head and tag.
    if (!f->checkCount(n, 8))
        return false;
    read.given = n > 0; // a count of 0 keeps the profiles held before
    for (int i = 0; i < n; ++i) {
        Carving* c = reading.read();
        ProfilePtr p = c ? reading.share(c) : nullptr;
        if (!p)
            return false;
        read.profiles.append(p);
    }
    return true;
}

Carving* GeneratedSurface::loadCarving(Reading& reading)
{
    return reading.read();
}

bool GeneratedSurface::saveLevels(Fio* f) const
{
    return f->writeInt(mapDepth) && f->writeFloat(patternRise) && f->writeInt(cutDepth);
}

bool GeneratedSurface::loadLevels(Fio* f, CommonFields& read)
{
    return f->readInt(read.depth) && f->readFloat(read.rise) && f->readInt(read.cut);
}

void GeneratedSurface::takeCommon(const CommonFields& read, int flags)
{
    mapDepth = read.depth;
    patternRise = float(read.rise);
    cutDepth = read.cut;
    if (read.given)
        profiles = read.profiles;
    *pattern = (flags & NoPattern) ? Pattern() : read.pattern;
}

bool GeneratedSurface::saveOutlineCarving(Fio* f, const SurfaceRegion* region, const Carving* read,
    const SmPath& outline)
{
    if (Carving* c = CarvingRegion::carvingOf(region))
        return c->save(f);
    if (read)
        return read->save(f);
    SmPath curves = outline;
    if (auto* r = dynamic_cast<const CurveRegion*>(region)) {
        SmPath fromRegion;
        if (r->outlineCurves(fromRegion) && fromRegion.count() > 0)
            curves = fromRegion;
    }
    // The stream keeps the carving until it closes: its tag names it by
    // address, which another carving must not take over meanwhile.
    ProfilePtr made = makeProfile(curves);
    f->own(made);
    return made->save(f);
}

SmPath GeneratedSurface::outlineOf(Carving* read, const SmPath& outline)
{
    SmPath* p = read ? read->getSmPath() : nullptr;
    return p ? *p : outline;
}

void GeneratedSurface::takeRegion(Carving* read, SurfaceRegion*& region, Carving*& kept)
{
    // A board's carving becomes the region; one read away from any board is
    // kept with the surface and serves while no region is set.
    kept = nullptr;
    if (read->board())
        region = read->surfaceRegion();
    else
        kept = read;
}

bool GeneratedSurface::profileOutline(const ProfilePtr& profile, SmPath& out)
{
    SmPath* p = profile ? profile->getSmPath() : nullptr;
    if (!p)
        return false;
    out = *p;
    return out.count() > 0;
}

bool GeneratedSurface::mirroredOutline(const ProfilePtr& profile, SmPath& out)
{
    if (!profile || !profile->isMirrorCopy() || !profile->master)
        return false;
    SmPath* p = profile->master->getSmPath();
    if (!p)
        return false;
    out = *p;
    return out.count() > 0;
}

bool GeneratedSurface::savePatternIfAny(Fio* f) const
{
    return !hasPatternData() || pattern->save(f, nullptr);
}

bool GeneratedSurface::loadPatternUnlessFlag(Fio* f, int flags, CommonFields& read) const
{
    if (flags & NoPattern)
        return true;
    Pattern& out = read.pattern;
    out = Pattern::load(f);
    if (!(out.data && out.data->hasSamples())) {
        f->setError(QString::fromLatin1(badMagic)); // the first error wins
        return false;
    }
    return true;
}

bool GeneratedSurface::regionPath(SmPath& out, const SmPath* fallback) const
{
    if (auto* r = dynamic_cast<CurveRegion*>(region)) {
        SmPath p;
        if (r->outlineCurves(p) && p.count() > 0) {
            out = p;
            return true;
        }
        return false;
    }
    if (fallback && fallback->count() > 0) {
        out = *fallback;
        return true;
    }
    return false;
}

Pattern* GeneratedSurface::finishFill(bool ok, ProgressReporter* progress, std::vector<double>& map, int w, int h,
                                      int x, int y, const QString& name)
{
    progress->hide();
    if (!ok)
        return failed(wasCancelled(progress));
    std::vector<unsigned short> heights(size_t(w) * size_t(h), 0);
    fix(map.data(), w, h, mapDepth, heights.data());
    *pattern = Pattern(name, w, h, heights.data());
    pattern->setRise(patternRise);
    clipToRegion(w, h, x, y);
    pattern->detach()->fix(false, 0);
    regenerate = false;
    return pattern;
}

Pattern* GeneratedSurface::failed(bool cancelled)
{
    // A cancelled fill keeps what the surface showed before; any other
    // failure leaves no relief.
    if (!cancelled)
        *pattern = Pattern();
    regenerate = true;
    return pattern;
}

std::unique_ptr<ProgressReporter> GeneratedSurface::progressFor(const char* caption, ProgressReporter*& use)
{
    std::unique_ptr<ProgressReporter> own;
    use = m_progress;
    if (!use) {
        own = AppHooks::progress(caption, true, true);
        use = own.get();
    }
    use->setCaption(QString::fromLatin1(caption));
    use->setLabel(evaluating());
    return own;
}

bool GeneratedSurface::wasCancelled(ProgressReporter* p)
{
    return p && p->wasCancelled();
}

// ---- registration ------------------------------------------------------------

namespace {
Surface* makeGenerated(Surface::Type type)
{
    switch (type) {
    case Surface::Extrude:
        return new ExtrudeSurface;
    case Surface::Revolve:
        return new RevolveSurface;
    case Surface::SweepCorner:
    case Surface::SweepRound:
        return new SweepSurface(type);
    case Surface::SweepRail: {
        auto* s = new SweepRailSurface;
        s->type = Surface::SweepRail;
        return s;
    }
    default:
        return nullptr;
    }
}
} // namespace

void GeneratedSurface::registerKinds()
{
    static const bool done = [] {
        for (Type t : {Extrude, Revolve, SweepCorner, SweepRound, SweepRail})
            registerKind(t, &makeGenerated);
        return true;
    }();
    (void)done;
}
