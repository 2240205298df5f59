/*
 * Builds and stores reliefs shaped from outlines: extrusions, revolutions, sweeps along one rail
 * and sweeps between two. A fill joins the profile outlines into curves, lets them write depths
 * into a map and turns that into the pattern; the two-rail sweep works out its heights itself.
 * Loading reads a payload in the order saving wrote it, through a Reading that gathers the
 * carvings made away from any board in a shared arena. Surfaces, their copies and their profiles
 * hold that arena, so plain pointers to its carvings stay valid while one of them lives.
 */
#include "model/surface/GeneratedSurfaces.h"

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

// Copies of the path's curves as one rail composite.
void addToComposite(const SmPath& path, SmCompositeCurve& rail)
{
    for (SmCurve* c : path.curves())
        if (c && c->getCurve())
            rail.addCurve(c->getCurve());
}

// Profiles are compared by pointer and in order, not by outline. Copies of a surface share their
// profiles and so match; two separate carvings with the same curves do not.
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

// Tells which arena holds a carving. The pointers are weak, so the map keeps no arena alive, and
// ~Arena takes its own entries out. Touch it only with arenaMutex held, as ~Arena, arenaOf() and
// keepIn() do.
std::unordered_map<const Carving*, std::weak_ptr<Arena>>& arenas()
{
    static std::unordered_map<const Carving*, std::weak_ptr<Arena>> map;
    return map;
}

Arena::~Arena()
{
    {
        // The entries go before the carvings are deleted: the keys are addresses, and a later
        // carving given the same address must not be found under a dead arena. The lock ends with
        // this block, so that a delete below can end another arena, whose destructor takes the
        // same mutex.
        std::lock_guard<std::mutex> lock(arenaMutex());
        for (Carving* c : carvings)
            arenas().erase(c);
    }
    for (Carving* c : carvings)
        delete c;
}

std::shared_ptr<Arena> arenaOf(const Carving* c)
{
    // lock() gives null once the last holder has gone, even if ~Arena has not yet reached the map,
    // so a dying arena reads as none. A result that is not null holds the arena for as long as the
    // caller keeps it.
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
    // The mark is the stream's tag count before this payload; take() compares with it to tell
    // carvings made here from ones only named here. The depth rises here and falls in the
    // destructor, so each way out of a load keeps the count right, also for a payload inside a
    // payload.
    explicit Reading(Fio* f) : m_f(f), m_mark(f->tagCount()) { ++payloadDepth; }
    ~Reading()
    {
        --payloadDepth;
        if (m_arena) {
            // Not taken: the read failed.
            for (Carving* c : m_arena->carvings)
                m_f->own(std::shared_ptr<void>(c, [](void* p) { delete static_cast<Carving*>(p); }));
            // Emptied so that ~Arena, which runs once m_arena goes, does not delete carvings that
            // the stream now owns.
            m_arena->carvings.clear();
        }
    }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

    // The depth includes this payload, so maxNesting payloads one within another are accepted and
    // the next is refused.
    bool tooDeep() const { return payloadDepth > maxNesting; }

    // One carving record, or, in files of ours written before payloads held
    // carving records, a curve list, made a carving here.
    Carving* read()
    {
        // The first two bytes tell the forms apart: the carving magic starts a record, anything
        // else is the upper half of a curve count. A result that is not null may belong to a
        // board, to this arena or to another one; share() and takeRegion() sort out which.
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
        // The upper half came first: head 0 and low 12 make 12 curves, head 1 and low 0 make
        // 65536, the most accepted.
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
        // The pointer aims at the carving but counts as a hold on the whole arena, so a single
        // profile still in use also keeps alive the carvings it mirrors or pairs with.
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
        // Done before the lock is taken: this could drop the last hold on an earlier arena, and
        // ~Arena locks arenaMutex, which one thread must not lock twice.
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
        // Walks a work list from c through masters and sweep mates. Null, a board's carving and
        // one already in the arena are passed over, and the last of these also ends loops: two
        // carvings that are each other's sweepMate are kept once each. False means that a carving
        // without a known owner was named.
        std::vector<Carving*> todo{c};
        while (!todo.empty()) {
            Carving* k = todo.back();
            todo.pop_back();
            if (!k || k->board() || owned(k))
                continue;
            // Tags below the mark were there before this payload began. With a mark of 40, a
            // carving tagged 12 was only named here, while one tagged 40 or more was made here and
            // is kept.
            if (m_f->tagOf(Magic::Carving, k) < m_mark) {
                // Named, not made here: it must belong to another read,
                // which the surface then keeps too.
                if (std::shared_ptr<Arena> other = arenaOf(k)) {
                    m_others.push_back(other);
                    continue;
                }
                return badRecord(m_f);
            }
            // Kept before its links are followed, so that a failure further along still finds it
            // in the arena and passes it to the stream.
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

// m_kept has to be copied with the profiles: plain pointers to carvings read from a file, such as
// regionRead, stay valid only while something holds their arena.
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
    // The exact type is asked for, not just the common base, because copyFields() casts without a
    // check. From another kind of surface only the base is taken.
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
    // saveRecord() tells through body whether the payload is to follow; if body stays false, the
    // save ends here with success. NoPattern is set exactly when savePatternIfAny() will write
    // nothing.
    bool body = false;
    if (!saveRecord(hf, df, hasPatternData() ? 0u : unsigned(NoPattern), body))
        return false;
    return !body || savePayload(hf);
}

bool GeneratedSurface::load(Fio* f, bool header, bool detail, int version, int flags)
{
    // The copy is taken first because loadBase() may change the base before the payload proves
    // damaged; a failed payload is undone from it.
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

bool GeneratedSurface::loadProfiles(Fio* f, Reading& reading, QList<ProfilePtr>& out, bool& given) const
{
    // Profiles collect in out, a local of the caller, so that a failure halfway leaves the
    // surface's own list alone. The count is checked before any record is read: -1 or 4097 is
    // damage, 0 is valid.
    int n = 0;
    if (!f->readInt(n))
        return false;
    if (n < 0 || n > MaxProfiles)
        return badRecord(f);
    // A carving record takes at least its head and tag.
    if (!f->checkCount(n, 8))
        return false;
    given = n > 0; // a count of 0 keeps the profiles held before
    for (int i = 0; i < n; ++i) {
        Carving* c = reading.read();
        ProfilePtr p = c ? reading.share(c) : nullptr;
        if (!p)
            return false;
        out.append(p);
    }
    return true;
}

// The sources are tried in order: the region's own carving, then the one read with the surface,
// then a carving made for this save. The last takes the region's curves if it has some and the
// given outline otherwise.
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

bool GeneratedSurface::loadPatternUnlessFlag(Fio* f, int flags, Pattern& out) const
{
    if (flags & NoPattern)
        return true;
    out = Pattern::load(f);
    if (!(out.data && out.data->hasSamples())) {
        f->setError(QString::fromLatin1(badMagic)); // the first error wins
        return false;
    }
    return true;
}

bool GeneratedSurface::regionPath(SmPath& out, const SmPath* fallback) const
{
    // A curve region decides alone: if it has no curves the answer is false, even with a usable
    // fallback. The fallback serves only when there is no region or the region is not a curve
    // region.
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

void GeneratedSurface::takeMap(std::vector<double>& map, int w, int h, const QString& name)
{
    // fix() turns the depths into 16-bit heights. The pattern object is assigned to, not
    // exchanged, so pointers to it stay good, and the rise is set afterwards because the
    // assignment overwrites the whole pattern.
    std::vector<unsigned short> heights(size_t(w) * size_t(h), 0);
    fix(map.data(), w, h, mapDepth, heights.data());
    *pattern = Pattern(name, w, h, heights.data());
    pattern->setRise(patternRise);
}

// The fills return this result directly: the pattern, kept or emptied, with regenerate set to show
// that a fill is still due.
Pattern* GeneratedSurface::failed(bool cancelled)
{
    // A cancelled fill keeps what the surface showed before; any other
    // failure leaves no relief.
    if (!cancelled)
        *pattern = Pattern();
    regenerate = true;
    return pattern;
}

// The reporter to work with comes back in use. The returned pointer owns it if it was made here
// and is null if m_progress serves. The fills hold that pointer in own to their end, because they
// still ask the reporter about cancelling after hiding it.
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

namespace {
bool wasCancelled(ProgressReporter* p)
{
    return p && p->wasCancelled();
}
} // namespace

// ---- ExtrudeSurface ----------------------------------------------------------

ExtrudeSurface::ExtrudeSurface() : GeneratedSurface(Extrude)
{
    regenerate = true;
}

bool ExtrudeSurface::savePayload(Fio* f) const
{
    // The order of these writes is the format: loadPayload() reads the same fields in the same
    // order, with the pattern last and only when NoPattern is not set.
    return f->writeFloat(angle) && f->writeInt(mapDepth) && f->writeFloat(patternRise)
        && f->writeInt(cutDepth) && saveProfiles(f) && savePatternIfAny(f);
}

bool ExtrudeSurface::loadPayload(Fio* f, int flags, Reading& reading)
{
    // Everything is read into locals and assigned only after the last part has come through, so a
    // damaged payload leaves these fields as they were.
    double a = 0, rise = 0;
    int depth = 0, cut = 0;
    QList<ProfilePtr> read;
    bool given = false;
    Pattern p;
    if (!(f->readFloat(a) && f->readInt(depth) && f->readFloat(rise) && f->readInt(cut)
            && loadProfiles(f, reading, read, given) && loadPatternUnlessFlag(f, flags, p)))
        return false;
    angle = a;
    mapDepth = depth;
    patternRise = float(rise);
    cutDepth = cut;
    if (given)
        profiles = read;
    *pattern = (flags & NoPattern) ? Pattern() : p;
    return true;
}

bool ExtrudeSurface::sameFields(const GeneratedSurface& other) const
{
    const auto& o = static_cast<const ExtrudeSurface&>(other);
    return angle == o.angle;
}

void ExtrudeSurface::copyFields(const GeneratedSurface& other)
{
    angle = static_cast<const ExtrudeSurface&>(other).angle;
}

Pattern* ExtrudeSurface::fill(float, int w, int h, int* x, int* y)
{
    // x and y must not be null here, as both are read below. The sides are checked before they
    // size the map, and their product is taken in size_t so that it does not overflow an int.
    SmPath outline;
    if (w <= 0 || h <= 0 || w > MaxMapSide || h > MaxMapSide || !regionPath(outline))
        return failed(false);
    std::unique_ptr<SmCurve> regionCurve(outline.join(false));
    if (!regionCurve)
        return failed(false);
    std::vector<double> map(size_t(w) * size_t(h), -1.0);
    ProgressReporter* progress = nullptr;
    auto own = progressFor("Extrude", progress);
    bool ok = true;
    // Each profile, and right after a mirror copy the carving it mirrors.
    auto extrudeOne = [&](SmPath& outline) {
        // Orienting comes before the join, so the curve is built from the oriented outline. Unlike
        // in a revolve, a profile that joins into nothing fails the whole fill.
        outline.orientProfile();
        std::unique_ptr<SmCurve> curve(outline.join(false));
        return curve && curve->extrude(map.data(), regionCurve.get(), *x, *y, w, h, mapDepth, angle, progress);
    };
    for (const ProfilePtr& profile : profiles) {
        SmPath outline, mirrored;
        ok = profileOutline(profile, outline) && extrudeOne(outline);
        if (ok && mirroredOutline(profile, mirrored))
            ok = extrudeOne(mirrored);
        if (!ok)
            break;
    }
    progress->hide();
    if (!ok)
        return failed(wasCancelled(progress));
    takeMap(map, w, h, QStringLiteral("Extrude"));
    // The mask works on the finished pattern, so it has to follow takeMap(); the pattern's own fix
    // comes last so that it sees the masked heights.
    regionMask(w, h, *x, *y);
    pattern->detach()->fix(false, 0);
    regenerate = false;
    return pattern;
}

// Sets to 0 the cells that the region outline's map marks with 2. A rectangular outline is left
// out, and one that cannot be mapped leaves the heights as filled.
void ExtrudeSurface::regionMask(int w, int h, int x, int y)
{
    SmPath outline;
    if (!regionPath(outline) || outline.isRectangular() || !hasPatternData())
        return;
    const int mw = w + 3, mh = h + 3;
    std::vector<unsigned short> mask(size_t(mw) * size_t(mh), 0);
    if (!outline.map(mask.data(), x - 1, y - 1, mw, mh))
        return;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (mask[size_t(i + 1) + size_t(j) * mw] == 2)
                pattern->setZ(i, j, 0);
}

// ---- RevolveSurface ----------------------------------------------------------

RevolveSurface::RevolveSurface() : GeneratedSurface(Revolve) { }

bool RevolveSurface::savePayload(Fio* f) const
{
    return f->writeInt(mapDepth) && f->writeFloat(patternRise) && f->writeInt(cutDepth) && saveProfiles(f)
        && savePatternIfAny(f);
}

bool RevolveSurface::loadPayload(Fio* f, int flags, Reading& reading)
{
    double rise = 0;
    int depth = 0, cut = 0;
    QList<ProfilePtr> read;
    bool given = false;
    Pattern p;
    if (!(f->readInt(depth) && f->readFloat(rise) && f->readInt(cut) && loadProfiles(f, reading, read, given)
            && loadPatternUnlessFlag(f, flags, p)))
        return false;
    mapDepth = depth;
    patternRise = float(rise);
    cutDepth = cut;
    if (given)
        profiles = read;
    *pattern = (flags & NoPattern) ? Pattern() : p;
    return true;
}

bool RevolveSurface::sameFields(const GeneratedSurface& other) const
{
    const auto& o = static_cast<const RevolveSurface&>(other);
    return patternX == o.patternX && patternY == o.patternY;
}

void RevolveSurface::copyFields(const GeneratedSurface& other)
{
    const auto& o = static_cast<const RevolveSurface&>(other);
    patternX = o.patternX;
    patternY = o.patternY;
}

Pattern* RevolveSurface::fill(float, int w, int h, int* x, int* y)
{
    if (w <= 0 || h <= 0 || w > MaxMapSide || h > MaxMapSide)
        return failed(false);
    // Leaves a margin of three cells on each side: a 100 by 40 map at x 50 becomes 106 by 46 at x
    // 47. The caller's origin is moved to match, so each call must be given the origin without the
    // margin, and x and y must not be null.
    const int W = w + 6, H = h + 6;
    *x -= 3;
    *y -= 3;
    std::vector<double> map(size_t(W) * size_t(H), -1.0);
    ProgressReporter* progress = nullptr;
    auto own = progressFor("Revolve", progress);
    bool ok = true;
    // Each profile, and right after a mirror copy the carving it mirrors; a
    // profile that joins into nothing is skipped.
    auto revolveOne = [&](const SmPath& outline) {
        std::unique_ptr<SmCurve> curve(outline.join(false));
        return !curve || curve->revolve(map.data(), *x, *y, W, H, mapDepth, progress);
    };
    for (const ProfilePtr& profile : profiles) {
        SmPath outline, mirrored;
        profileOutline(profile, outline);
        ok = revolveOne(outline);
        if (ok && mirroredOutline(profile, mirrored))
            ok = revolveOne(mirrored);
        if (!ok)
            break;
    }
    progress->hide();
    if (!ok)
        return failed(wasCancelled(progress));
    takeMap(map, W, H, QStringLiteral("Revolve"));
    pattern->detach()->fix(false, 0);
    regenerate = false;
    return pattern;
}

// ---- SweepSurface ------------------------------------------------------------

SweepSurface::SweepSurface(Type t) : GeneratedSurface(t) { }

bool SweepSurface::railCurves(SmPath& out) const
{
    // The fallback matters for a sweep read away from any board: it has no region, and its rail is
    // the path of regionRead.
    const SmPath fallback = outlineOf(regionRead, regionOutline);
    if (!regionPath(out, &fallback))
        return false;
    // A mirror copy sweeps its master's outline too.
    if (auto* master = region ? dynamic_cast<CurveRegion*>(region->mirrorSource()) : nullptr) {
        // The master's curves are copied because the path that holds them goes at the end of this
        // block. A master without curves is no error.
        SmPath more;
        if (master->outlineCurves(more))
            for (SmCurve* c : more.curves())
                out.append(new SmCurve(*c));
    }
    return true;
}

void SweepSurface::getPatternSize()
{
    // An inverted box, with the least above the largest, stands until real bounds are found, so
    // each early return below leaves a size that can be told from a measured one.
    patternX = patternY = 5000;
    patternMaxX = patternMaxY = 0;
    SmPath outline;
    if (!region || profiles.isEmpty() || !regionPath(outline))
        return;
    std::unique_ptr<SmCurve> rail(outline.join(false));
    auto* r = dynamic_cast<CurveRegion*>(region);
    if (!rail || !r)
        return;
    int w = r->boardWidth(), h = r->boardHeight(), in = 0, out = 0;
    bool reversed = false;
    SmCompositeCurve inner, outer;
    rail->getBoardDimensions(true, w, h, in, out, &inner, &outer, reversed);
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    inner.updateBoundingBox(minX, minY, maxX, maxY);
    outer.updateBoundingBox(minX, minY, maxX, maxY);
    if (minX > maxX)
        return;
    patternX = int(minX);
    patternY = int(minY);
    patternMaxX = int(maxX);
    patternMaxY = int(maxY);
}

bool SweepSurface::savePayload(Fio* f) const
{
    return f->writeFloat(railX) && f->writeInt(patternX) && f->writeInt(patternY) && f->writeInt(patternMaxX)
        && f->writeInt(patternMaxY) && f->writeInt(regionX) && f->writeInt(regionY) && f->writeInt(mapDepth)
        && f->writeFloat(patternRise) && f->writeInt(cutDepth) && f->writeInt(railOrientation ? 1 : 0)
        && saveProfiles(f) && saveOutlineCarving(f, region, regionRead, regionOutline) && savePatternIfAny(f);
}

bool SweepSurface::loadPayload(Fio* f, int flags, Reading& reading)
{
    double rx = 0, rise = 0;
    int px, py, pmx, pmy, rgx, rgy, depth, cut, orient;
    QList<ProfilePtr> read;
    bool given = false;
    Carving* regionCarving = nullptr;
    Pattern p;
    if (!(f->readFloat(rx) && f->readInt(px) && f->readInt(py) && f->readInt(pmx) && f->readInt(pmy)
            && f->readInt(rgx) && f->readInt(rgy) && f->readInt(depth) && f->readFloat(rise)
            && f->readInt(cut) && f->readInt(orient) && loadProfiles(f, reading, read, given)
            && (regionCarving = reading.read()) && loadPatternUnlessFlag(f, flags, p)))
        return false;
    railX = rx;
    patternX = px;
    patternY = py;
    patternMaxX = pmx;
    patternMaxY = pmy;
    regionX = rgx;
    regionY = rgy;
    mapDepth = depth;
    patternRise = float(rise);
    cutDepth = cut;
    railOrientation = orient != 0;
    if (given)
        profiles = read;
    takeRegion(regionCarving, region, regionRead);
    *pattern = (flags & NoPattern) ? Pattern() : p;
    // The bounds came with the record and need no measuring. fill() clears the flag again, as it
    // sets patternX and patternY but not the two maxima.
    sizeValid = true;
    return true;
}

bool SweepSurface::sameFields(const GeneratedSurface& other) const
{
    const auto& o = static_cast<const SweepSurface&>(other);
    return railX == o.railX && railOrientation == o.railOrientation && patternX == o.patternX
        && patternY == o.patternY && patternMaxX == o.patternMaxX && patternMaxY == o.patternMaxY
        && regionX == o.regionX && regionY == o.regionY;
}

void SweepSurface::copyFields(const GeneratedSurface& other)
{
    const auto& o = static_cast<const SweepSurface&>(other);
    railX = o.railX;
    railOrientation = o.railOrientation;
    patternX = o.patternX;
    patternY = o.patternY;
    patternMaxX = o.patternMaxX;
    patternMaxY = o.patternMaxY;
    regionX = o.regionX;
    regionY = o.regionY;
    regionOutline = o.regionOutline;
    regionRead = o.regionRead;
}

void SweepSurface::followMirrorOrigin(const Surface& source, int* x, int* y)
{
    if (const auto* s = dynamic_cast<const SweepSurface*>(&source)) {
        patternX = s->patternX;
        patternY = s->patternY;
        if (x && y) {
            *x = patternX;
            *y = patternY;
        }
    }
}

Pattern* SweepSurface::fill(float, int, int, int* x, int* y)
{
    // The size asked for is ignored: the map's size comes from the rail and the profiles. x and y
    // are written only on success, and may be null.
    const bool corner = type == SweepCorner;
    SmPath railPath;
    if (!railCurves(railPath))
        return failed(false);
    SmCompositeCurve rail;
    addToComposite(railPath, rail);

    // Profile extent about the rail position.
    double lo = 1e300, hi = -1e300;
    for (const ProfilePtr& p : profiles) {
        double minX = 1e300, maxX = -1e300;
        SmPath outline;
        profileOutline(p, outline);
        for (SmCurve* c : outline.curves()) {
            double a, b, cx, d;
            if (c->getBoundingBox(a, b, cx, d, false)) {
                minX = std::min(minX, a);
                maxX = std::max(maxX, cx);
            }
        }
        if (minX <= maxX) {
            lo = std::min(lo, double(std::lround(minX)));
            hi = std::max(hi, double(std::lround(maxX)));
        }
    }
    if (lo > hi)
        return failed(false);
    // How far the profiles reach to either side of the rail: with railX 10 and profiles from 4 to
    // 25, left is 6 and right is 15.
    const double left = std::fabs(railX - lo), right = std::fabs(hi - railX);

    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    rail.updateBoundingBox(minX, minY, maxX, maxY);
    SmCompositeCurve one, other;
    rail.offset(right, true, corner, &one);
    rail.offset(left, false, corner, &other);
    one.updateBoundingBox(minX, minY, maxX, maxY);
    other.updateBoundingBox(minX, minY, maxX, maxY);
    // The box round the rail and its two offsets gets the wider reach as a margin on every side.
    // With x from 40 to 100 and a margin of 15, px is 25 and w is 60 + 30 + 1 = 91, which covers
    // columns 25 to 115. If minX is not above the margin, px stops at 0 and w stays the same.
    const int margin = int(std::max(left, right));
    int px = minX > margin ? int(minX - margin) : 0;
    int py = minY > margin ? int(minY - margin) : 0;
    int w = int(maxX - minX) + 2 * margin + 1;
    int h = int(maxY - minY) + 2 * margin + 1;
    if (w <= 0 || h <= 0 || w > MaxMapSide || h > MaxMapSide)
        return failed(false);

    std::vector<double> map(size_t(w) * size_t(h), -1.0);
    // Path carvings are swept by normals, all else by offsets. Without a region, as after a read
    // away from a board, the cast gives null and offsets are used.
    const bool normals
        = dynamic_cast<CurveRegion*>(region) && static_cast<CurveRegion*>(region)->isPathCarving();
    ProgressReporter* progress = nullptr;
    auto own = progressFor(normals ? "Sweep Using Normals" : "Sweep Using Offsets", progress);
    bool ok = true;
    for (const ProfilePtr& profile : profiles) {
        SmPath outline;
        profileOutline(profile, outline);
        std::unique_ptr<SmCurve> curve(outline.join(false));
        double* m = map.data();
        ok = curve
            && (normals ? rail.sweepNormal(
                    curve.get(), corner, railX, mapDepth, !railOrientation, m, px, py, w, h, progress)
                        : rail.sweepOffset(curve.get(), corner, railX, mapDepth, !railOrientation, m, px, py,
                            w, h, progress));
        if (!ok)
            break;
    }
    progress->hide();
    if (!ok)
        return failed(wasCancelled(progress));
    takeMap(map, w, h, QStringLiteral("Sweep"));
    pattern->detach()->fix(false, 0);
    patternX = px;
    patternY = py;
    if (x && y) {
        *x = px;
        *y = py;
    }
    sizeValid = false;
    regenerate = false;
    return pattern;
}

// ---- SweepRailSurface --------------------------------------------------------

SweepRailSurface::SweepRailSurface() : GeneratedSurface(None) { }

bool SweepRailSurface::save(Fio* hf, Fio* df) const
{
    unsigned flags = hasPatternData() ? 0u : unsigned(NoPattern);
    // This test must stay the exact opposite of hasMate in savePayload(): the flag is all that
    // loadPayload() has to tell it whether a second carving follows the pattern.
    if (!sweepMate && !mateRead && mateOutline.count() == 0)
        flags |= NoSweepMate;
    bool body = false;
    if (!saveRecord(hf, df, flags, body))
        return false;
    return !body || savePayload(hf);
}

bool SweepRailSurface::savePayload(Fio* f) const
{
    // The mate's record follows exactly when save() left flag 2 unset.
    const bool hasMate = sweepMate || mateRead || mateOutline.count() > 0;
    return f->writeInt(mapDepth) && f->writeFloat(patternRise) && f->writeInt(cutDepth)
        && f->writeInt(patternX) && f->writeInt(patternY) && f->writeByte(reverseMate ? 1 : 0)
        && f->writeByte(scaleByWidth ? 1 : 0) && saveProfiles(f)
        && saveOutlineCarving(f, region, regionRead, regionOutline) && savePatternIfAny(f)
        && (!hasMate || saveOutlineCarving(f, sweepMate, mateRead, mateOutline));
}

bool SweepRailSurface::loadPayload(Fio* f, int flags, Reading& reading)
{
    double rise = 0;
    int depth, cut, px, py;
    unsigned char rev = 0, scale = 0;
    QList<ProfilePtr> read;
    bool given = false;
    Carving* regionCarving = nullptr;
    Carving* mateCarving = nullptr;
    Pattern p;
    if (!(f->readInt(depth) && f->readFloat(rise) && f->readInt(cut) && f->readInt(px) && f->readInt(py)
            && f->readByte(rev) && f->readByte(scale) && loadProfiles(f, reading, read, given)
            && (regionCarving = reading.read()) && loadPatternUnlessFlag(f, flags, p)
            && ((flags & NoSweepMate) || (mateCarving = reading.read()))))
        return false;
    mapDepth = depth;
    patternRise = float(rise);
    cutDepth = cut;
    patternX = px;
    patternY = py;
    reverseMate = rev != 0;
    scaleByWidth = scale != 0;
    if (given)
        profiles = read;
    takeRegion(regionCarving, region, regionRead);
    SurfaceRegion* mate = nullptr;
    // Cleared first, so that a record without a mate does not leave the former one in place. A
    // mate read away from any board goes to mateRead and leaves sweepMate null.
    mateRead = nullptr;
    if (mateCarving)
        takeRegion(mateCarving, mate, mateRead);
    sweepMate = dynamic_cast<CurveRegion*>(mate);
    *pattern = (flags & NoPattern) ? Pattern() : p;
    return true;
}

bool SweepRailSurface::sameFields(const GeneratedSurface& other) const
{
    const auto& o = static_cast<const SweepRailSurface&>(other);
    return sweepMate == o.sweepMate && patternX == o.patternX && patternY == o.patternY
        && reverseMate == o.reverseMate && scaleByWidth == o.scaleByWidth;
}

void SweepRailSurface::copyFields(const GeneratedSurface& other)
{
    const auto& o = static_cast<const SweepRailSurface&>(other);
    sweepMate = o.sweepMate;
    patternX = o.patternX;
    patternY = o.patternY;
    reverseMate = o.reverseMate;
    scaleByWidth = o.scaleByWidth;
    regionOutline = o.regionOutline;
    mateOutline = o.mateOutline;
    regionRead = o.regionRead;
    mateRead = o.mateRead;
}

namespace {
// Points of the path's curves every step along their length.
std::vector<IwVector3d> samplePath(const SmPath& path, double step)
{
    // Each curve is cut into equal pieces no longer than step: a length of 2.5 with a step of 1
    // gives 3 pieces, with points at 0, 0.83, 1.67 and 2.5. Once there are points, a curve's start
    // is left out, so that the joint with the curve before is not doubled.
    std::vector<IwVector3d> out;
    for (SmCurve* c : path.curves()) {
        if (!c || !c->getCurve())
            continue;
        const double len = c->length();
        const int n = std::max(1, int(std::ceil(len / step)));
        for (int i = out.empty() ? 0 : 1; i <= n; ++i) {
            double x = 0, y = 0;
            if (c->getPointAtDistance(len * i / n, x, y))
                out.emplace_back(x, y, 0);
        }
    }
    return out;
}

// Every point with the midpoint of each pair of neighbours between them.
std::vector<IwVector3d> densify(const std::vector<IwVector3d>& p)
{
    // n points become 2n - 1: points at 0, 1, 2 turn into 0, 0.5, 1, 1.5, 2. The rails are sampled
    // about a cell apart, so this brings them to about half a cell.
    std::vector<IwVector3d> out;
    for (size_t i = 0; i < p.size(); ++i) {
        if (i > 0)
            out.push_back((p[i - 1] + p[i]) * 0.5);
        out.push_back(p[i]);
    }
    return out;
}

// The box only grows, so calls can follow each other over several paths from an inverted start; a
// curve without a box is passed over.
void widen(const SmPath& path, double& minX, double& minY, double& maxX, double& maxY)
{
    for (SmCurve* c : path.curves()) {
        double a, b, cx, d;
        if (c && c->getBoundingBox(a, b, cx, d, false)) {
            minX = std::min(minX, a);
            minY = std::min(minY, b);
            maxX = std::max(maxX, cx);
            maxY = std::max(maxY, d);
        }
    }
}
} // namespace

Pattern* SweepRailSurface::fill(float, int, int, int* x, int* y)
{
    SmPath railPath, matePath, profilePath;
    const SmPath fallback = outlineOf(regionRead, regionOutline);
    // Only the first profile shapes this sweep; further ones in the list are saved and compared
    // but do not enter the fill.
    if (!regionPath(railPath, &fallback) || profiles.isEmpty() || !profileOutline(profiles.first(), profilePath))
        return failed(false);
    if (sweepMate)
        sweepMate->outlineCurves(matePath);
    else
        matePath = outlineOf(mateRead, mateOutline);
    if (matePath.count() == 0)
        return failed(false); // no second rail: nothing defined to fill
    SmPath mateCopy = reverseMate ? matePath.reversed() : matePath;
    const std::vector<IwVector3d> P1 = densify(samplePath(railPath, 1.0));
    const std::vector<IwVector3d> P2 = densify(samplePath(mateCopy, 1.0));
    const std::vector<IwVector3d> Pr = samplePath(profilePath, 1.0);
    if (P1.empty() || P2.empty() || Pr.empty())
        return failed(false);
    const size_t a = P1.size(), b = P2.size();
    const size_t steps = std::max(a, b);
    // Both rails are walked in the same number of steps, that of the longer list, with the index
    // into the shorter one scaled down. With a = 5 and b = 9, s1 is 5/9 and s2 is 1, so step 8
    // pairs P1[4] with P2[8], the last points of both.
    const double s1 = b < a ? 1.0 : double(a) / b;
    const double s2 = b < a ? double(b) / a : 1.0;

    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    widen(railPath, minX, minY, maxX, maxY);
    widen(matePath, minX, minY, maxX, maxY);
    const int W = int(maxX - minX + 1), H = int(maxY - minY + 1);
    if (W <= 0 || H <= 0 || W > MaxMapSide || H > MaxMapSide)
        return failed(false);
    std::vector<unsigned short> heights(size_t(W) * size_t(H), 0);

    // Profile columns: the largest depth below the top per whole cell.
    double pminX = 1e300, pminY = 1e300, pmaxX = -1e300, pmaxY = -1e300;
    widen(profilePath, pminX, pminY, pmaxX, pmaxY);
    const int thickness
        = dynamic_cast<CurveRegion*>(region) ? static_cast<CurveRegion*>(region)->boardThickness() : 0;
    // T is the profile's greatest depth, cut off at the board's thickness if that is known, and B
    // its least, raised to 0 if negative. T <= B fails below, because k divides by their
    // difference.
    double T = pmaxY, B = pminY;
    if (thickness > 0 && T > thickness)
        T = thickness;
    if (B < 0)
        B = 0;
    const int count = int(pmaxX - pminX + 1);
    if (count <= 0 || count > MaxMapSide || T <= B)
        return failed(false);
    std::vector<double> column(size_t(count), 0.0);
    for (const IwVector3d& p : Pr) {
        // Points are sorted into whole cells from the profile's least x: with pminX 12.4, a point
        // at 15.9 falls into column 3.
        const int c = int(p.x - pminX);
        if (c >= 0 && c < count)
            column[size_t(c)] = std::max(column[size_t(c)], std::max(0.0, p.y));
    }
    // Empty columns ramp between their filled neighbours; a trailing run
    // ramps toward 0 over the run itself.
    int lastFilled = -1;
    // Runs one step past the end so that a trailing gap is met too. Depths of 2 in column 1 and 8
    // in column 4 put 4 and 6 between them. A leading gap rises from 0 just before the first
    // column, so 8 in column 3 gives 2, 4, 6. Three empty columns after a last 8 get 6, 4, 2. A
    // measured depth of exactly 0 counts as empty.
    for (int c = 0; c <= count; ++c) {
        if (c < count && column[size_t(c)] == 0)
            continue;
        const int from = lastFilled;
        const double v0 = from >= 0 ? column[size_t(from)] : 0.0;
        if (c < count) {
            const double v1 = column[size_t(c)];
            for (int k = from + 1; k < c; ++k)
                column[size_t(k)] = v0 + (v1 - v0) * (k - from) / double(c - from);
            lastFilled = c;
        } else if (from >= 0) {
            const int run = count - 1 - from;
            for (int k = from + 1; k < count; ++k)
                column[size_t(k)] = v0 * (1.0 - double(k - from) / (run + 1));
        }
    }
    // Scales depths to heights: with the 1 added below, depth T gives 1 and depth B gives 16384.
    // Before any scaling by width, even the deepest point thus differs from 0, the value of cells
    // that no sample reached.
    const double k = 16383.0 / (T - B);
    auto sampleAt
        = [](const std::vector<IwVector3d>& v, double t) { return v[std::min(v.size() - 1, size_t(t))]; };

    // Doubled like across below, so that their quotient is a ratio of widths: a gap of 5 where the
    // widest is 20 gives 10/40, a quarter of the height.
    double maxWidth = 0;
    if (scaleByWidth)
        for (size_t t = 0; t < steps; ++t)
            maxWidth = std::max(maxWidth, 2 * (sampleAt(P2, t * s2) - sampleAt(P1, t * s1)).Length());
    for (size_t t = 0; t < steps; ++t) {
        const IwVector3d A = sampleAt(P1, t * s1), C = sampleAt(P2, t * s2);
        // Takes two samples for each cell of the gap, so that slanting lines miss fewer cells.
        // Where the rails are less than half a cell apart this is 0 and nothing is drawn.
        const int across = int(2 * (C - A).Length());
        for (int n = 0; n < across; ++n) {
            // The place across the gap as a place in the profile: with 10 columns and 40 samples,
            // n = 6 gives q = 1.5, halfway between columns 1 and 2.
            const double q = double(n) * count / across;
            const int c = int(q);
            const int c1 = std::min(c + 1, count - 1);
            const double lim = thickness > 0 ? thickness : 1e300;
            const double va = std::clamp(column[size_t(std::min(c, count - 1))], 0.0, lim);
            const double vb = std::clamp(column[size_t(c1)], 0.0, lim);
            const double v = va + (vb - va) * (q - c);
            double height = (T - v) * k + 1;
            if (scaleByWidth && maxWidth > 0)
                height *= across / maxWidth;
            const IwVector3d p = A + (C - A) * (double(n) / across);
            const int px = int(p.x - minX), py = int(p.y - minY);
            if (px >= 0 && py >= 0 && px < W && py < H) {
                // Several lines can cross one cell, for instance where a rail bends, and the
                // highest sample wins whatever the order.
                unsigned short& cell = heights[size_t(px) + size_t(py) * W];
                const double hv = std::clamp(height, 0.0, 65535.0);
                if (hv > cell)
                    cell = (unsigned short)hv;
            }
        }
    }
    *pattern = Pattern(QStringLiteral("SweepRail"), W, H, heights.data());
    pattern->setRise(patternRise);
    patternX = int(minX);
    patternY = int(minY);
    if (x && y) {
        *x = patternX;
        *y = patternY;
    }
    regenerate = false;
    return pattern;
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
        // The constructor starts the type as None, so without this line the surface would not
        // carry its kind.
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
    // Runs once, however often this is called, since a local static is initialised a single time.
    // A new kind has to be added to this list and to makeGenerated(), which gives null for types
    // it does not know.
    static const bool done = [] {
        for (Type t : {Extrude, Revolve, SweepCorner, SweepRound, SweepRail})
            registerKind(t, &makeGenerated);
        return true;
    }();
    (void)done;
}
