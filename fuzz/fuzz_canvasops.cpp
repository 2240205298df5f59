// links: patterneditor relief
// Sequences of the pattern editor's canvas commands on artworks at its
// bounds (a relief of 2000 x 2000 samples, a layer of 60,000 x 100, the
// thinnest canvas Canvas Size takes, a relief near the farthest place a
// layer may lie, and a small one): turns, scaling, Canvas Size, pastes,
// settings, depths, filters, strokes and fills, undo and redo. The first
// byte picks the artwork, each later pair a command and its value. After
// every command the program is still running, the canvas is one its file
// holds, and that file, read again, gives the same layers; a pattern file
// written of it is one the editor opens, or it is refused. Outside the
// sanitizers the address space is bounded, so that a command whose work
// grows without bound fails here as it would on a smaller machine.
#include "fuzz/FuzzCommon.h"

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
#include <cmath>
#include <sys/resource.h>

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

// A relief covering all of a w x h map, its heights varying gently.
Pattern fullRelief(int w, int h)
{
    return canvastest::makePattern(w, h, [](int x, int y) { return 2000 + (x * 7 + y * 13) % 9000; });
}

void setUp(CanvasEdit& c, unsigned kind)
{
    c.resolution = 128;
    switch (kind % 5) {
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

// Lets the canvas's worker finish what it runs (a result is taken on this
// thread, as the window's events take it).
void settle(CanvasEdit& c)
{
    const QDeadlineTimer deadline(30 * 60 * 1000);
    while ((c.filterRunning() || c.editOpen()) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    fuzz::require(!c.filterRunning(), "a filter run ends");
}

void filter(CanvasEdit& c, int effect, float value)
{
    c.beginFilter(effect);
    QString why;
    if (!c.applyFilter(effect, value, true, &why)) {
        c.endFilter(false);
        return;
    }
    settle(c);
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

void click(CanvasEdit& c, canvastest::Host& host, int tool, unsigned at)
{
    host.options.tool = tool;
    host.options.brushSize = 4 + int(at % 60);
    host.options.foregroundOnly = at & 1;
    host.options.contiguous = at & 2;
    mapWidgetToCanvas(c);
    const QRect r = c.canvasRect();
    // Mostly inside the canvas, near its edges above all, where a stroke
    // grows the relief.
    const QPoint p(int(at * 37 % unsigned(std::max(1, r.width()))), int(at * 53 % unsigned(std::max(1, r.height()))));
    const int mode = c.mousePress({p, Qt::LeftButton, {}});
    c.mouseRelease({p, Qt::LeftButton, {}}, mode);
}

void command(CanvasEdit& c, canvastest::Host& host, unsigned op, unsigned value)
{
    static const float angles[] = {90, -90, 180, 45, -45, 30, 1, 135};
    static const double factors[] = {0.5, 2, 1.5, 3, 0.25, 8, 1.01, 40};
    static const QSize pictures[] = {{100, 100}, {3000, 3000}, {70000, 2}, {2500, 2500}, {2449, 2449}, {1, 6000}};
    static const double depths[] = {0.05, 0.5, 2.125, 0.001};
    QString why;
    switch (op % 12) {
    case 0:
        filter(c, Filter::Rotate, angles[value % 8]);
        break;
    case 1:
        c.scale(factors[value % 8], factors[(value / 8) % 8], &why);
        break;
    case 2: {
        CanvasEdit::SizeInches s;
        if (c.sizeInches(s))
            c.editSize(s.canvasWidth * factors[value % 8], s.canvasHeight * factors[(value / 8) % 8], &why);
        break;
    }
    case 3: {
        QImage picture(pictures[value % 6], QImage::Format_Grayscale8);
        picture.fill(Qt::black);
        c.pasteImage(picture, &why);
        break;
    }
    case 4:
        c.applySettings(factors[value % 8], factors[(value / 8) % 8], int(value % 101), &why);
        break;
    case 5:
        c.setReliefDepth(depths[value % 4], &why);
        break;
    case 6: {
        static const int effects[] = {Filter::Blur, Filter::Invert, Filter::RaiseLower, Filter::Denoise,
                                      Filter::FlipHorizontally, Filter::TrimEdges};
        const int effect = effects[value % 6];
        filter(c, effect, effect == Filter::RaiseLower ? -8192.0f + float(value * 64 % 16384) : float(1 + value % 10));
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
    default:
        click(c, host, EditorTool::Blur, value);
        break;
    }
    settle(c);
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
    if (!CanvasEdit::openRefusal(relief, false).isEmpty())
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    boundAddressSpace();
    fuzz::Input input(data, size);
    canvastest::Host host;
    CanvasEdit c(&host);
    setUp(c, input.byte());
    reopens(c);
    for (int i = 0; i < 8 && input.size() >= 2; ++i) {
        const unsigned op = input.byte();
        command(c, host, op, input.byte());
        reopens(c);
    }
    patternFileOpens(c);
    return 0;
}
