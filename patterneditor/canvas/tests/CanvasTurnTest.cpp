// Turns of artworks of two to four layers at different places, through the
// canvas's own filter run as the window starts it: the artwork turns as
// one picture, the way each layer's samples turn; a turn and its opposite,
// and four quarter turns, bring every sample back to its place; the
// composite that every saving road reads is what the canvas shows, a later
// layer's relief over earlier ones and its zeros over nothing, so that a
// turn never erases another layer's relief.
#include "patterneditor/canvas/tests/CanvasTestUtil.h"
#include "tests/common/Wait.h"

#include <QCoreApplication>
#include <cmath>
#include <gtest/gtest.h>
#include <iostream>

using namespace canvastest;

namespace {

// A disc of relief filling a w x h map, each sample of it told apart.
Pattern turnDisc(int w, int h, int seed)
{
    return makePattern(w, h, [w, h, seed](int x, int y) {
        return std::hypot(x + 0.5 - w / 2.0, y + 0.5 - h / 2.0) <= std::min(w, h) / 2.0
                   ? 1000 + (x * 31 + y * 17 + seed * 101) % 15000
                   : 0;
    });
}

// A block of relief filling a w x h map.
Pattern turnBlock(int w, int h, int seed)
{
    return makePattern(w, h, [seed](int x, int y) { return 1000 + (x * 13 + y * 7 + seed * 59) % 15000; });
}

// Turns the canvas as the window does (its run accepting itself when
// done); false when it was refused.
bool turnCanvas(CanvasEdit& c, float degrees)
{
    c.beginFilter(Filter::Rotate);
    bool done = false;
    auto link = QObject::connect(&c, &CanvasEdit::filterNotify, [&] { done = true; });
    QString why;
    const bool began = c.applyFilter(Filter::Rotate, degrees, true, &why);
    if (began)
        testutil::waitFor([&] { return done && !c.filterRunning() && !c.editOpen(); });
    else
        c.endFilter(false);
    QObject::disconnect(link);
    return began && done;
}

struct TurnArtwork
{
    const char* name;
    int margin;
    std::function<void(CanvasEdit&)> make;
};

// Artworks of two to four layers at different places: apart, overlapping,
// one inside another's rectangle, reliefs an odd number of samples wider
// than high, stored layers with no margin, one layer empty.
const std::vector<TurnArtwork>& turnArtworks()
{
    static const std::vector<TurnArtwork> all = {
        {"two 20 x 20 layers 200 apart east and west", 200,
         [](CanvasEdit& c) {
             c.addPattern(0, 0, turnBlock(20, 20, 1));
             c.addPattern(200, 0, turnBlock(20, 20, 2));
         }},
        {"three layers of different sizes, overlapping", 30,
         [](CanvasEdit& c) {
             c.addPattern(0, 0, turnBlock(75, 50, 1));
             c.addPattern(60, -10, turnDisc(41, 40, 2));
             c.addPattern(-50, 5, turnBlock(45, 16, 3));
         }},
        {"a relief 21 x 20 and one 7 x 30 below it", 8,
         [](CanvasEdit& c) {
             c.addPattern(0, 0, turnBlock(21, 20, 1));
             c.addPattern(5, 40, turnBlock(7, 30, 2));
         }},
        {"four stored layers, one empty, one over another", 0,
         [](CanvasEdit& c) {
             c.addStoredPattern(-40, -40, makePattern(30, 30, [](int, int) { return 0; }));
             c.addStoredPattern(0, 0, turnBlock(50, 21, 1));
             c.addStoredPattern(55, 0, turnDisc(20, 51, 2));
             c.addStoredPattern(20, 5, turnDisc(13, 12, 3));
         }},
    };
    return all;
}

struct TurnCanvas
{
    Host host;
    CanvasEdit canvas{&host};
    explicit TurnCanvas(const TurnArtwork& a)
    {
        canvas.resolution = 128;
        canvas.paddingMargin = a.margin;
        canvas.padding = a.margin > 0;
        a.make(canvas);
    }
};

// The composite as the old rule drew it (each later layer over its whole
// rectangle, zeros included): its relief samples.
qint64 reliefUnderTheOldRule(const CanvasEdit& c)
{
    const QRect span = layersSpan(c);
    std::vector<uint16_t> out(size_t(span.width()) * size_t(span.height()), 0);
    for (const CanvasEdit::EditObj* l : c.layers()) {
        const auto* p = static_cast<const CanvasEdit::PatternObj*>(l);
        const QRect r = l->rect().translated(-span.topLeft());
        for (int y = 0; y < p->height(); ++y)
            std::copy(p->samples() + size_t(y) * size_t(p->width()), p->samples() + size_t(y + 1) * size_t(p->width()),
                      out.begin() + std::ptrdiff_t(size_t(y + r.top()) * size_t(span.width()) + size_t(r.left())));
    }
    return std::count_if(out.begin(), out.end(), [](uint16_t v) { return v != 0; });
}

qint64 turnReliefSamples(const Pattern& p)
{
    if (!p.data || !p.data->heights)
        return 0;
    return std::count_if(p.data->heights.get(), p.data->heights.get() + p.data->sampleCount(),
                         [](uint16_t v) { return v != 0; });
}

// The samples where any layer holds relief.
qint64 reliefOfTheLayers(const CanvasEdit& c)
{
    const std::vector<qint64> shown = samplesShownOfEachLayer(c);
    qint64 n = 0;
    for (const qint64 s : shown)
        n += s;
    return n;
}

} // namespace

// Every quarter turn of every artwork: the relief after it is the relief
// before turned as one picture, each layer's samples turned the same way
// and the layers carried round with them; the composite is the layers
// drawn and what the saving roads read; undo and redo bring back each side.
TEST(CanvasTurn, QuarterTurnsTurnTheArtworkAsOneWayItsSamplesTurn)
{
    for (const TurnArtwork& a : turnArtworks())
        for (const float degrees : {-90.0f, 90.0f, 180.0f, 270.0f, -180.0f}) {
            SCOPED_TRACE(std::string(a.name) + " by " + std::to_string(degrees));
            TurnCanvas t(a);
            const PlacedRelief before = placedRelief(t.canvas);
            const auto statesBefore = layerStates(t.canvas);
            ASSERT_TRUE(turnCanvas(t.canvas, degrees));
            EXPECT_TRUE(turnedAsOne(before, placedRelief(t.canvas), Filter::quarterTurns(degrees)));
            EXPECT_TRUE(compositeIsTheLayers(t.canvas));
            EXPECT_TRUE(savedReliefIsTheLayers(t.canvas));
            const auto statesAfter = layerStates(t.canvas);
            ASSERT_TRUE(t.canvas.editUndo());
            EXPECT_TRUE(layerStates(t.canvas) == statesBefore);
            EXPECT_TRUE(compositeIsTheLayers(t.canvas));
            ASSERT_TRUE(t.canvas.editRedo());
            EXPECT_TRUE(layerStates(t.canvas) == statesAfter);
            EXPECT_TRUE(compositeIsTheLayers(t.canvas));
        }
}

// Rotate 90 CW of two 20 x 20 layers 200 samples apart, the second east of
// the first: the second lies south of the first after it (rows run down the
// screen), 200 samples apart still; Rotate 90 CCW puts it north.
TEST(CanvasTurn, ClockwiseTurnCarriesTheEastLayerSouth)
{
    const struct
    {
        float degrees;
        QPoint offset; // of the second layer's relief from the first's
    } cases[] = {{-90, {0, 200}}, {90, {0, -200}}, {180, {-200, 0}}};
    for (const auto& k : cases) {
        TurnCanvas t(turnArtworks()[0]);
        const auto* west = static_cast<const CanvasEdit::PatternObj*>(t.canvas.layers()[0]);
        const auto* east = static_cast<const CanvasEdit::PatternObj*>(t.canvas.layers()[1]);
        ASSERT_EQ((reliefMiddle(east) - reliefMiddle(west)) / 2, QPoint(200, 0));
        ASSERT_TRUE(turnCanvas(t.canvas, k.degrees));
        EXPECT_EQ((reliefMiddle(east) - reliefMiddle(west)) / 2, k.offset) << k.degrees;
    }
}

// A turn and its opposite, two half turns and four quarter turns bring
// every layer's relief back to its place, sample for sample, on reliefs of
// even and odd sides (whose middles lie on a sample's corner, centre or
// between); the layers' places after the turn back are those of any layer
// the turns have made (the relief and its margin).
TEST(CanvasTurn, ATurnAndItsOppositeBringEverySampleBack)
{
    const std::vector<std::vector<float>> walks = {
        {-90, 90}, {90, -90}, {90, 90, 90, 90}, {-90, -90, -90, -90}, {180, 180}, {270, 90}, {-90, -90, 180}};
    for (const TurnArtwork& a : turnArtworks())
        for (const auto& walk : walks) {
            SCOPED_TRACE(a.name);
            TurnCanvas t(a);
            const PlacedRelief before = placedRelief(t.canvas);
            for (const float degrees : walk)
                ASSERT_TRUE(turnCanvas(t.canvas, degrees)) << degrees;
            EXPECT_TRUE(placedRelief(t.canvas) == before) << walk.size() << " turns from " << walk.front();
            // Once more: the places of layers a turn made come back too.
            const auto turned = layerStates(t.canvas);
            ASSERT_TRUE(turnCanvas(t.canvas, walk.front()));
            for (size_t i = 1; i < walk.size(); ++i)
                ASSERT_TRUE(turnCanvas(t.canvas, walk[i]));
            EXPECT_TRUE(layerStates(t.canvas) == turned);
            EXPECT_TRUE(compositeIsTheLayers(t.canvas));
        }
}

// The 45 and 30 degree tweaks and any other angle turn the artwork as one
// too: the middle of each layer's relief goes round the artwork's middle
// by the angle the samples turn by (clockwise on the screen for a negative
// angle), within two samples.
TEST(CanvasTurn, TweaksCarryTheLayersRoundWithTheirSamples)
{
    for (const float degrees : {-45.0f, 45.0f, 30.0f, -30.0f, 135.0f}) {
        TurnCanvas t(turnArtworks()[0]);
        const auto* west = static_cast<const CanvasEdit::PatternObj*>(t.canvas.layers()[0]);
        const auto* east = static_cast<const CanvasEdit::PatternObj*>(t.canvas.layers()[1]);
        ASSERT_TRUE(turnCanvas(t.canvas, degrees));
        const QPointF d = QPointF(reliefMiddle(east) - reliefMiddle(west)) / 2;
        const double a = -degrees * M_PI / 180;
        EXPECT_NEAR(d.x(), 200 * std::cos(a), 2.0) << degrees;
        EXPECT_NEAR(d.y(), 200 * std::sin(a), 2.0) << degrees;
        EXPECT_TRUE(compositeIsTheLayers(t.canvas));
        EXPECT_TRUE(savedReliefIsTheLayers(t.canvas));
    }
}

// The relief the saving roads read after each turn holds every relief
// sample the layers show: none lost under the margin or the empty corners
// of a later layer's rectangle. The old rule (a later layer's rectangle
// over the earlier ones, zeros included) is counted beside it; where the
// two differ it lost relief that lay under a later layer's zeros.
TEST(CanvasTurn, NoTurnErasesAnotherLayersRelief)
{
    for (const TurnArtwork& a : turnArtworks())
        for (const float degrees : {-90.0f, 30.0f, 45.0f}) {
            SCOPED_TRACE(std::string(a.name) + " by " + std::to_string(degrees));
            TurnCanvas t(a);
            ASSERT_TRUE(turnCanvas(t.canvas, degrees));
            const qint64 layers = reliefOfTheLayers(t.canvas);
            const qint64 saved = turnReliefSamples(t.canvas.getPattern(true));
            const qint64 oldRule = reliefUnderTheOldRule(t.canvas);
            std::cout << "[ relief ] " << a.name << ", " << degrees << " degrees: layers " << layers << ", saved "
                      << saved << ", the old rule " << oldRule << "\n";
            EXPECT_EQ(saved, layers);
            EXPECT_LE(oldRule, layers);
            EXPECT_TRUE(savedReliefIsTheLayers(t.canvas));
        }
}
