// links: patterneditor relief
// Sequences of the pattern editor's canvas commands on small artworks of
// several layers (overlapping, apart, an empty one, with and without the
// layer margin, one alone): turns, scaling, Canvas Size, pastes, pattern
// settings, depths, filters, levelling, trim, padding, delete and crop,
// strokes and fills, each followed by undo and redo as
// the input says. The first byte picks the artwork; each later pair is a
// command (its low four bits), what follows it (bits 4 and 5: that many
// rounds of undo then redo; bit 6: one more undo, so that the next command
// starts from an undone step) and its value (the high bit of a turn's or
// a filter's: the system refuses its worker). After every step the program
// is still running; a layer's map and its place agree whenever the canvas
// redraws; the composite is the layers drawn in order; an undo brings back
// exactly the layers (samples and places) and the depth scale the command
// began with and a redo exactly what it made; a quarter turn keeps every
// sample of each layer's relief; the canvas is one its file
// holds, and that file, read again, gives the same layers. At the end, at
// the bounds, a pattern file written of the relief is one the editor
// opens, or it is refused. An input takes milliseconds: a sequence stops once its layers
// hold more than 60,000 samples (or four times what they began with).
//
// First bytes 0 to 4 pick artworks at the canvas's bounds instead (a relief
// of 2000 x 2000 samples, a layer of 60,000 x 100, the thinnest canvas
// Canvas Size takes, a relief near the farthest place a layer may lie, and
// a small one) with commands at the bounds; such an input takes seconds.
// Their regression inputs replay them in every test build; a fuzzing run
// takes them as small artworks unless QEL_FUZZ_CANVAS_BOUNDS is set.
// Outside the sanitizers the address space is bounded, so that a command
// whose work grows without bound fails here as it would on a smaller
// machine.
#include "fuzz/FuzzCommon.h"

#include "foundation/threads/ThreadStart.h"
#include "patterneditor/canvas/tests/CanvasTestUtil.h"
#include "patterneditor/file/ArtworkFile.h"
#include "patterneditor/file/tests/ArtworkBytes.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QThread>
#include <algorithm>
#include <climits>
#include <cmath>
#include <sys/resource.h>
#include <tuple>

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CANVASOPS_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CANVASOPS_SANITIZED 1
#endif

// Three gigabytes more than the process has mapped when it starts: far
// more than any command at the bounds needs, far less than a work map
// hundreds of times a layer's size.
void boundAddressSpace()
{
#ifndef CANVASOPS_SANITIZED
    static bool done = false;
    if (done)
        return;
    done = true;
    QFile status(QStringLiteral("/proc/self/status"));
    qint64 mappedKb = -1;
    if (status.open(QIODevice::ReadOnly))
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
            if (line.startsWith("VmSize:"))
                mappedKb = line.mid(7).trimmed().split(' ').value(0).toLongLong();
    rlimit limit{};
    if (mappedKb > 0 && getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY) {
        limit.rlim_cur = rlim_t(mappedKb) * 1024 + (rlim_t(3) << 30);
        setrlimit(RLIMIT_AS, &limit);
    }
#endif
}

// Whether first bytes 0 to 4 pick the artworks at the bounds.
bool boundsTaken()
{
#ifdef QEL_LIBFUZZER
    static const bool taken = !qEnvironmentVariableIsEmpty("QEL_FUZZ_CANVAS_BOUNDS");
    return taken;
#else
    return true;
#endif
}

// A relief covering all of a w x h map, its heights varying gently.
Pattern fullRelief(int w, int h)
{
    return canvastest::makePattern(w, h, [](int x, int y) { return 2000 + (x * 7 + y * 13) % 9000; });
}

// A disc of relief in a w x h map, empty around it.
Pattern disc(int w, int h)
{
    return canvastest::makePattern(w, h, [w, h](int x, int y) {
        return std::hypot(x - w / 2.0, y - h / 2.0) < std::min(w, h) / 2.5 ? 3000 + 40 * x + 7 * y : 0;
    });
}

// The commands' values: small ones for the small artworks, the bounds'
// own for the artworks at the bounds.
struct Values
{
    float angles[8];
    double factors[8];
    QSize pictures[6];
};

const Values smallValues = {{90, -90, 180, 45, -45, 30, 270, 1},
                            {0.5, 2, 1.5, 3, 0.25, 1.2, 1.01, 0.75},
                            {{8, 8}, {30, 20}, {1, 60}, {120, 2}, {64, 64}, {3, 3}}};
const Values boundsValues = {{90, -90, 180, 45, -45, 30, 1, 135},
                             {0.5, 2, 1.5, 3, 0.25, 8, 1.01, 40},
                             {{100, 100}, {3000, 3000}, {70000, 2}, {2500, 2500}, {2449, 2449}, {1, 6000}}};

void setUpAtTheBounds(CanvasEdit& c, unsigned kind)
{
    switch (kind) {
    case 0: // 2000 x 2000, padded as a picture opened in the editor is
        c.addOpenedPattern(fullRelief(2000, 2000));
        break;
    case 1: // one stored layer of 60,000 x 100, as an artwork holds it
        c.addStoredPattern(0, 0, fullRelief(60000, 100));
        break;
    case 2: { // the thinnest canvas Canvas Size takes: 37,555 x 639
        c.addOpenedPattern(fullRelief(200, 100));
        QString why;
        c.editSize(37555.0 / 128, 639.0 / 128, &why);
        break;
    }
    case 3: // a small relief near the farthest place a layer may lie
        c.addStoredPattern(artwork::MaxPosition - 300, artwork::MaxPosition - 300, fullRelief(300, 200));
        break;
    default:
        c.addOpenedPattern(canvastest::makePattern(
            120, 90, [](int x, int y) { return std::hypot(x - 60, y - 45) < 36 ? 3000 + 40 * x : 0; }));
        break;
    }
}

// Small artworks of several layers, a layer's margin 8 samples (30 in one
// of them).
void setUpSmall(CanvasEdit& c, unsigned kind)
{
    c.paddingMargin = 8;
    switch (kind % 8) {
    case 0: // the three layers of the window's tests, at a twentieth
        c.addStoredPattern(0, 0, fullRelief(75, 50));
        c.addStoredPattern(80, -10, disc(40, 40));
        c.addStoredPattern(-50, 5, fullRelief(45, 15));
        break;
    case 1: // the same, each layer padded as a new layer is
        c.addOpenedPattern(fullRelief(75, 50));
        c.addPattern(80, -10, disc(40, 40));
        c.addPattern(-50, 5, fullRelief(45, 15));
        break;
    case 2: // two overlapping layers
        c.addStoredPattern(0, 0, disc(60, 40));
        c.addStoredPattern(30, 20, fullRelief(50, 50));
        break;
    case 3: // one layer alone (its samples are the composite's)
        c.addStoredPattern(0, 0, fullRelief(40, 30));
        break;
    case 4: // four, one of them empty, one on top of another
        c.addStoredPattern(-40, -40, canvastest::makePattern(30, 30, [](int, int) { return 0; }));
        c.addStoredPattern(0, 0, fullRelief(50, 20));
        c.addStoredPattern(55, 0, disc(20, 50));
        c.addStoredPattern(20, 5, disc(12, 12));
        break;
    case 5: // two layers apart
        c.addStoredPattern(0, 0, disc(40, 40));
        c.addStoredPattern(200, 120, fullRelief(30, 20));
        break;
    case 6: // a wider margin around a small relief, and a layer beside it
        c.paddingMargin = 30;
        c.addOpenedPattern(disc(24, 18));
        c.addStoredPattern(90, 0, fullRelief(30, 30));
        break;
    default: // a row and a column
        c.addStoredPattern(0, 0, fullRelief(60, 1));
        c.addStoredPattern(10, -30, fullRelief(1, 60));
        break;
    }
}

// Every layer's place and samples, one after another.
std::vector<uint16_t> allSamples(const CanvasEdit& c)
{
    std::vector<uint16_t> all;
    for (const CanvasEdit::EditObj* l : c.layers()) {
        const auto* p = static_cast<const CanvasEdit::PatternObj*>(l);
        for (const int v : {l->rect().x(), l->rect().y(), l->rect().width(), l->rect().height()})
            all.push_back(uint16_t(v));
        all.insert(all.end(), p->samples(), p->samples() + size_t(p->width()) * size_t(p->height()));
    }
    return all;
}

// Lets the canvas's worker finish what it runs (a result is taken on this
// thread, as the window's events take it: the wait ends with the event
// that brings it).
void settle(CanvasEdit& c)
{
    const QDeadlineTimer deadline(30 * 60 * 1000);
    while ((c.filterRunning() || c.editOpen()) && !deadline.hasExpired())
        QCoreApplication::processEvents(c.filterRunning() ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
    fuzz::require(!c.filterRunning(), "a filter run ends");
}

// A filter run as the window runs it. With refused, the system refuses
// the run's worker: the run ends at once, saying why, every layer as it
// was and the canvas free for the next command.
QString filter(CanvasEdit& c, int effect, float value, bool refused)
{
    const std::vector<uint16_t> before = refused ? allSamples(c) : std::vector<uint16_t>();
    QelThreads::refuseStarts(refused ? 1 : 0);
    c.beginFilter(effect);
    QString why;
    const bool began = c.applyFilter(effect, value, true, &why);
    QelThreads::refuseStarts(0);
    if (!began) {
        c.endFilter(false);
        // A turn past the file's bounds is refused for them before any
        // worker is asked for; otherwise a refused worker is said as
        // memory running out.
        const bool sizeRefused = effect == Filter::Rotate && !why.isEmpty() && why == c.rotationRefusal(value);
        fuzz::require(!refused || sizeRefused || why == QString::fromLatin1(CanvasEdit::noMemoryText),
                      "a worker the system refuses is said as memory running out", why);
        fuzz::require(!refused || allSamples(c) == before, "a run whose worker is refused changes nothing");
        return why;
    }
    fuzz::require(!refused, "a run whose worker is refused does not begin");
    settle(c);
    return QString();
}

// Each layer's relief: how many samples are not zero, and their sum.
std::vector<std::pair<qint64, qint64>> reliefCounts(const CanvasEdit& c)
{
    std::vector<std::pair<qint64, qint64>> counts;
    for (const CanvasEdit::EditObj* l : c.layers()) {
        const auto* p = static_cast<const CanvasEdit::PatternObj*>(l);
        qint64 n = 0, sum = 0;
        for (size_t i = 0, end = size_t(p->width()) * size_t(p->height()); i < end; ++i) {
            n += p->samples()[i] != 0;
            sum += p->samples()[i];
        }
        counts.emplace_back(n, sum);
    }
    return counts;
}

// The layers as far as an edit and its undo may change them.
struct CanvasState
{
    std::vector<canvastest::LayerState> layers;
    float depthScale = 0;
    bool operator==(const CanvasState&) const = default;
};

CanvasState stateOf(const CanvasEdit& c)
{
    return {canvastest::layerStates(c), c.depthScale};
}

// A turn by a whole number of quarter turns moves every sample: each
// layer keeps its relief's samples, none lost, none made, and the relief
// keeps its size (transposed), so one within the pattern limit is never
// refused for it. The artwork turns as one picture, the way its samples
// turn; the opposite turn brings every layer and sample back to its
// place, and the turn again to where the first one took them (taken back
// by two undos).
void turn(CanvasEdit& c, float degrees, bool refused)
{
    const int q = Filter::quarterTurns(degrees);
    const auto before = q >= 0 ? reliefCounts(c) : decltype(reliefCounts(c))();
    const canvastest::PlacedRelief placedBefore = q >= 0 ? canvastest::placedRelief(c) : canvastest::PlacedRelief();
    const QSize relief = c.compositeBounds().size();
    const CanvasState start = q >= 0 ? stateOf(c) : CanvasState();
    const QString why = filter(c, Filter::Rotate, degrees, refused);
    if (q < 0)
        return;
    fuzz::require(reliefCounts(c) == before, "a quarter turn keeps every sample of each layer's relief");
    fuzz::require(!why.startsWith(QStringLiteral("The pattern has ")) ||
                      qint64(relief.width()) * relief.height() > Pattern::MaxEditorSamples,
                  "a quarter turn of a relief within the pattern limit is not refused for it", why);
    if (!why.isEmpty())
        return;
    fuzz::require(canvastest::turnedAsOne(placedBefore, canvastest::placedRelief(c), q),
                  "a quarter turn turns the artwork as one, the way its samples turn");
    const auto turned = stateOf(c);
    // A turn that moved nothing (no relief, or a relief the turn maps onto
    // itself) may leave no step of its own to undo.
    if (turned == start || !filter(c, Filter::Rotate, -degrees, false).isEmpty())
        return;
    fuzz::require(canvastest::placedRelief(c) == placedBefore, "a turn and its opposite bring every sample back");
    const bool again = filter(c, Filter::Rotate, degrees, false).isEmpty();
    fuzz::require(!again || stateOf(c) == turned, "the turn again gives the layers the first turn gave");
    fuzz::require((!again || c.editUndo()) && c.editUndo() && stateOf(c) == turned,
                  "undo takes back the opposite turn and the turn again");
}

// Widget pixel (x, y) is canvas sample (x, y) from the canvas's corner.
void mapWidgetToCanvas(CanvasEdit& c)
{
    CanvasViewport v;
    v.width = v.height = 8000;
    v.panX = v.panY = -4000;
    v.originX = c.canvasRect().left();
    v.originY = c.canvasRect().top();
    c.setViewport(v);
}

// A place mostly inside the canvas, near its edges above all (where a
// stroke grows the relief), from the canvas's corner.
QPoint placeIn(const CanvasEdit& c, unsigned at)
{
    const QRect r = c.canvasRect();
    return QPoint(int(at * 37 % unsigned(std::max(1, r.width()))), int(at * 53 % unsigned(std::max(1, r.height()))));
}

void click(CanvasEdit& c, canvastest::Host& host, int tool, unsigned at)
{
    host.options.tool = tool;
    host.options.brushSize = 4 + int(at % 60);
    host.options.foregroundOnly = at & 1;
    host.options.contiguous = at & 2;
    mapWidgetToCanvas(c);
    const QPoint p = placeIn(c, at);
    const int mode = c.mousePress({p, Qt::LeftButton, {}});
    c.mouseRelease({p, Qt::LeftButton, {}}, mode);
}

// A picture as a clipboard holds one: black (the highest relief), or
// grey levels.
QImage picture(const QSize& size, bool black, unsigned value)
{
    QImage p(size, QImage::Format_Grayscale8);
    if (black) {
        p.fill(Qt::black);
        return p;
    }
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            p.scanLine(y)[x] = uchar(40 + (x * 3 + y * 5 + int(value)) % 200);
    return p;
}

// The first layer's levelling: a plane tilted as value says through a
// point of the relief, taken or cancelled.
void level(CanvasEdit& c, unsigned value)
{
    const QRect b = c.compositeBounds();
    if (b.isEmpty())
        return;
    const QPoint at = b.topLeft() + QPoint(int(value * 7 % unsigned(b.width())), int(value * 11 % unsigned(b.height())));
    c.doLeveling(at);
    if (!c.levelingActive())
        return;
    CanvasEdit::Leveling v;
    const double tilt = double(int(value % 9) - 4) * 40;
    v.plane = Plane3d(Point3d<double>(at.x(), at.y(), 1000), Point3d<double>(at.x() + 10, at.y(), 1000 + tilt),
                      Point3d<double>(at.x(), at.y() + 10, 1000 - tilt / 2));
    v.offset = int(value % 5) * 100;
    v.cancelled = value & 16;
    v.dithering = value & 32;
    v.topClipping = value & 64;
    v.bottomClipping = value & 128;
    c.applyLeveling(v, true);
}

// A rectangle of the canvas selected, then deleted or cropped.
void deleteOrCrop(CanvasEdit& c, unsigned value)
{
    const QRect r = c.canvasRect();
    const QPoint from = r.topLeft() + placeIn(c, value);
    c.addSelectArea(QRect(from, QSize(1 + int(value % 40), 1 + int(value / 4 % 40))), SelectArea::Add);
    c.doDelete(value & 1);
    c.editSelectNone();
}

// The first layer padded (Canvas Size's own step) by a few samples on
// each side, as value says.
void padFirst(CanvasEdit& c, unsigned value)
{
    const CanvasEdit::PatternObj* first = c.firstPattern();
    if (!first)
        return;
    const int left = int(value % 7), top = int(value / 7 % 5);
    const int w = first->width() + left + int(value % 13), h = first->height() + top + int(value / 13 % 11);
    // The step is unchecked (Canvas Size measures before it pads): a
    // padding past the file's bounds is not asked for.
    QRect canvas = first->rect().adjusted(-left, -top, 0, 0);
    canvas.setSize(QSize(w, h));
    artwork::Extent e;
    e.samples = qint64(w) * h;
    e.layers = qint64(c.layers().size());
    for (const CanvasEdit::EditObj* l : c.layers())
        if (l != first) {
            canvas |= l->rect();
            e.samples += qint64(l->rect().width()) * l->rect().height();
        }
    const QRect relief = c.compositeBounds();
    e.width = canvas.width();
    e.height = canvas.height();
    e.left = canvas.left();
    e.top = canvas.top();
    e.reliefWidth = relief.width();
    e.reliefHeight = relief.height();
    if (artwork::canvasRefusal(QStringLiteral("The padded layer"), e, -1).isEmpty())
        c.pad(-left, -top, w, h);
}

void command(CanvasEdit& c, canvastest::Host& host, const Values& values, unsigned op, unsigned value)
{
    static const double depths[] = {0.05, 0.5, 2.125, 0.001};
    QString why;
    // The high bit of a filter's value: the system refuses its worker.
    const bool refused = value & 128;
    switch (op & 15) {
    case 0:
        turn(c, values.angles[value % 8], refused);
        break;
    case 1:
        c.scale(values.factors[value % 8], values.factors[(value / 8) % 8], &why);
        break;
    case 2: {
        CanvasEdit::SizeInches s;
        if (c.sizeInches(s))
            c.editSize(s.canvasWidth * values.factors[value % 8], s.canvasHeight * values.factors[(value / 8) % 8],
                       &why);
        break;
    }
    case 3:
        c.pasteImage(picture(values.pictures[value % 6], &values == &boundsValues || (value & 8), value), &why);
        break;
    case 4:
        c.applySettings(values.factors[value % 8], values.factors[(value / 8) % 8], int(value % 101), &why);
        break;
    case 5:
        c.setReliefDepth(depths[value % 4], &why);
        break;
    case 6: {
        static const int effects[] = {Filter::Blur,   Filter::Invert,         Filter::RaiseLower,
                                      Filter::Denoise, Filter::FlipHorizontally, Filter::TrimEdges,
                                      Filter::FlipVertically, Filter::RoundEdges};
        const int effect = effects[value % 8];
        filter(c, effect, effect == Filter::RaiseLower ? -8192.0f + float(value * 64 % 16384) : float(1 + value % 10),
               refused);
        break;
    }
    case 7:
        c.editUndo();
        break;
    case 8:
        c.editRedo();
        break;
    case 9:
        click(c, host, EditorTool::Paint, value);
        break;
    case 10:
        click(c, host, EditorTool::Fill, value);
        break;
    case 11:
        click(c, host, EditorTool::Blur, value);
        break;
    case 12:
        c.retrim();
        break;
    case 13:
        level(c, value);
        break;
    case 14:
        deleteOrCrop(c, value);
        break;
    default:
        padFirst(c, value);
        break;
    }
    settle(c);
}

qint64 samplesHeld(const CanvasEdit& c)
{
    qint64 n = 0;
    for (const CanvasEdit::EditObj* l : c.layers())
        n += qint64(l->rect().width()) * l->rect().height();
    return n;
}

// The canvas's file, read as the editor reads it (memory aside: the
// machine running this is not the one that will open it), holds the
// canvas's layers sample for sample.
void reopens(const CanvasEdit& c)
{
    fuzz::require(c.fileRefusal().isEmpty(), "the canvas is one its file holds", c.fileRefusal());
    QByteArray bytes = artworktest::saved(c);
    fuzz::require(!bytes.isEmpty(), "the canvas saves");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    Fio f(&buffer, Fio::Read);
    Fio::Header header;
    artwork::Record record;
    artwork::ReadControl control;
    control.freeMemory = qint64(1) << 50;
    fuzz::require(header.load(&f) && artwork::readRecord(&f, record, control), "the saved canvas reads again",
                  f.errorText());
    fuzz::require(record.layers.size() == c.layers().size(), "every layer reads again");
    for (size_t i = 0; i < record.layers.size(); ++i) {
        const auto* layer = static_cast<const CanvasEdit::PatternObj*>(c.layers()[i]);
        const Pattern::Data* d = record.layers[i].pattern.data;
        fuzz::require(QRect(record.layers[i].x, record.layers[i].y, d->w, d->h) == layer->rect() &&
                          std::equal(d->heights.get(), d->heights.get() + d->sampleCount(), layer->samples()),
                      "a layer reads again as it was");
    }
}

// A pattern file of the relief is one the editor opens, or it is not
// written.
void patternFileOpens(CanvasEdit& c)
{
    const Pattern relief = c.patternToSave();
    if (!CanvasEdit::savedPatternRefusal(relief).isEmpty())
        return;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        Fio f(&buffer, Fio::Write);
        fuzz::require(relief.save(&f, nullptr, 7) && f.close(), "the pattern file is written");
    }
    QByteArray bytes = buffer.data();
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    Fio f(&in, Fio::Read);
    const Pattern read = Pattern::load(&f);
    fuzz::require(read.data && read.data->hasSamples(), "the pattern file reads again", f.errorText());
    fuzz::require(CanvasEdit::openRefusal(read, false).isEmpty(), "the editor opens the pattern file",
                  CanvasEdit::openRefusal(read, false));
}

// A step of the user's: every redraw on the way found each layer's map and
// place agreeing (an undo step putting back one before the other reads
// past a map), and the composite is the layers drawn.
void checked(CanvasEdit& c, const canvastest::AgreementWatch& watch)
{
    fuzz::require(watch.disagreements == 0, "a layer's map and place agree as it is drawn");
    fuzz::require(canvastest::mapsAndPlacesAgree(c), "every layer's map and place agree");
    fuzz::require(canvastest::compositeIsTheLayers(c), "the composite is the layers drawn");
}

// What every saving road reads (getPattern(true): the pattern file, the
// picture, the library, the 3D view) is the layers drawn, layer by layer.
void savedAsShown(CanvasEdit& c)
{
    fuzz::require(canvastest::savedReliefIsTheLayers(c), "the relief saved is the layers drawn");
}

// A command, then undo and redo as its high bits say: an undo of an edit
// that changed the layers brings back what they were, a redo what it
// made; undo then redo of anything brings back what there was.
void commandThenUndoRedo(CanvasEdit& c, const canvastest::AgreementWatch& watch, canvastest::Host& host,
                        const Values& values, unsigned op, unsigned value, bool atTheBounds)
{
    const CanvasState before = stateOf(c);
    command(c, host, values, op, value);
    checked(c, watch);
    if (!atTheBounds)
        savedAsShown(c);
    const CanvasState after = stateOf(c);
    // An edit that changed the layers made a step (undo and redo commands
    // make none: they move over the steps there are).
    const bool stepping = (op & 15) == 7 || (op & 15) == 8;
    const bool changed = !stepping && !(after == before);
    for (unsigned round = 0; round < ((op >> 4) & 3); ++round) {
        const bool undone = c.editUndo();
        checked(c, watch);
        if (changed) {
            fuzz::require(undone, "an edit that changed the layers is a step undo takes back");
            fuzz::require(stateOf(c) == before, "undo brings back the layers as they were");
        }
        if (!undone)
            break;
        fuzz::require(c.editRedo(), "an undone step is redone");
        checked(c, watch);
        fuzz::require(stateOf(c) == after, "redo brings back what the step made");
    }
    if (op & 64) {
        const bool undone = c.editUndo();
        checked(c, watch);
        if (changed)
            fuzz::require(undone && stateOf(c) == before, "undo brings back the layers as they were");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    boundAddressSpace();
    fuzz::Input input(data, size);
    canvastest::Host host;
    CanvasEdit c(&host);
    c.resolution = 128;
    const canvastest::AgreementWatch watch(c);
    const unsigned kind = input.byte();
    const bool atTheBounds = kind < 5 && boundsTaken();
    if (atTheBounds)
        setUpAtTheBounds(c, kind);
    else
        setUpSmall(c, kind);
    const Values& values = atTheBounds ? boundsValues : smallValues;
    checked(c, watch);
    if (atTheBounds)
        reopens(c);
    const qint64 cap = std::max<qint64>(60000, 4 * samplesHeld(c));
    for (int i = 0; i < 12 && input.size() >= 2; ++i) {
        if (!atTheBounds && samplesHeld(c) > cap)
            break;
        const unsigned op = input.byte();
        commandThenUndoRedo(c, watch, host, values, op, input.byte(), atTheBounds);
        // Written and read back after every command at the bounds; on the
        // small artworks (where that would be most of an input's time)
        // measured against the reader's bounds, and read back at the end.
        if (atTheBounds)
            reopens(c);
        else
            fuzz::require(c.fileRefusal().isEmpty(), "the canvas is one its file holds", c.fileRefusal());
    }
    if (!atTheBounds)
        reopens(c);
    // The pattern file's bounds matter at the canvas's bounds; a small
    // relief's pattern file is only measured (its writer and reader have
    // a target of their own).
    if (atTheBounds) {
        savedAsShown(c);
        patternFileOpens(c);
    }
    else
        (void)CanvasEdit::savedPatternRefusal(c.patternToSave());
    return 0;
}
