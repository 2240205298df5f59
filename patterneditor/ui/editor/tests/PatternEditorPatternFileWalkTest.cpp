// Pattern files walked through the window: shallow artworks saved as
// pattern files with File > Save As and opened again with File > Open, and
// the Adjust Size bar of a pattern file or an artwork whose samples are all
// zero.
#include "patterneditor/file/tests/ArtworkBytes.h"
#include "patterneditor/ui/editor/tests/EditorTestUtil.h"
#include "patterneditor/ui/editor/tests/EditorWalk.h"

#include <QLineEdit>
#include <cmath>
#include <gtest/gtest.h>

using namespace editortest;

namespace {

// An artwork file of one 120 x 90 layer at the origin at the 0.25 in depth
// scale: a dome of heights 1 to top (when top is reached at its middle) on
// a ring of zeros.
void writeShallowArtwork(const QString& path, int top)
{
    Pattern p = makePattern(120, 90, [top](int x, int y) {
        if (x < 4 || y < 4 || x >= 116 || y >= 86)
            return 0;
        const double dx = (x - 60) / 56.0, dy = (y - 45) / 41.0;
        return 1 + int(std::lround(std::max(0.0, 1.0 - (dx * dx + dy * dy) / 2.0) * (top - 1)));
    });
    p.name = QStringLiteral("shallow");
    p.data->depth = Pattern::MaxHeight;
    p.data->rise = 0.25f;
    p.data->resolution = 128;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(artworktest::layersAt({QPoint(0, 0)}, p));
}

// Each sample of the canvas's finished relief in inches.
std::vector<double> inchesOf(CanvasEdit* c)
{
    const Pattern p = c->getPattern(true);
    std::vector<double> out;
    for (size_t i = 0; i < p.data->sampleCount(); ++i)
        out.push_back(p.data->heights[i] * double(c->depthScale) / Pattern::MaxHeight);
    return out;
}

void closeEveryTab(Editor& e)
{
    for (PatternEditor::EditPane* p : e.w->panes())
        p->canvas()->undoStack().setState(false, false, false);
    while (!e.w->panes().isEmpty())
        chooseMenu(e.w, e.w->fileMenu, e.w->fileCloseAction);
}

} // namespace

// Artworks whose largest height is 1 to 1000 at the 0.25 in scale, each
// opened with File > Open, saved with File > Save As as a pattern file,
// closed and the pattern file opened: every sample stands for the inches
// it stood for, within one height of the artwork's own (opening a pattern
// stretches its heights over the full range, its lowest at 1, rounding
// each down to a step of the stretched scale: top / 16383 heights). Beside it
// the file the writer wrote before (the largest height as the depth) opened
// the same way: 255 / top times as deep wherever top is below 255; at 255
// the one-byte scale happens to be the artwork's own.
TEST(PatternEditorWalk, AShallowArtworkSavedAsAPatternFileOpensAsDeepAsItWas)
{
    SKIP_WITHOUT_X();
    Editor e;
    for (const int top : {1, 2, 100, 190, 254, 255, 256, 1000}) {
        const QString name = QStringLiteral("shallow%1").arg(top);
        writeShallowArtwork(e.path("shallow.mpw"), top);
        ASSERT_TRUE(openThroughMenu(e, e.path("shallow.mpw"))) << e.boxes.seen.join('\n').toStdString();
        CanvasEdit* c = e.w->currentCanvas();
        const std::vector<double> before = inchesOf(c);
        const double depth = c->reliefDepth();
        const double unit = c->depthScale / Pattern::MaxHeight;
        ASSERT_NEAR(depth, top * unit, 1e-9) << top;
        // Saving asks for a name first when the artwork has none.
        c->name = name;
        // The artwork's relief as the writer wrote it before.
        Pattern oldRule(c->getPattern(true), true);
        oldRule.name = name;
        ASSERT_TRUE(oldRule.save(e.path("old.ptn"), 7));
        ASSERT_TRUE(saveAsThroughMenu(e, QStringLiteral("Patterns"), name));
        ASSERT_TRUE(QFile::exists(e.path(qPrintable(name + ".ptn")))) << e.boxes.seen.join('\n').toStdString();
        closeEveryTab(e);

        ASSERT_TRUE(openThroughMenu(e, e.path(qPrintable(name + ".ptn")))) << e.boxes.seen.join('\n').toStdString();
        CanvasEdit* r = e.w->currentCanvas();
        const std::vector<double> after = inchesOf(r);
        ASSERT_EQ(after.size(), before.size()) << top;
        int off = 0;
        for (size_t i = 0; i < after.size(); ++i)
            off += std::fabs(after[i] - before[i]) > unit * (1.0 + top / 16383.0) * 1.0001;
        EXPECT_EQ(off, 0) << top;
        EXPECT_NEAR(r->reliefDepth(), depth, depth * 1e-4) << top;
        EXPECT_EQ(e.w->depthLineEdit->text(), QString::number(depth, 'f', 3)) << top;
        closeEveryTab(e);

        ASSERT_TRUE(openThroughMenu(e, e.path("old.ptn"))) << e.boxes.seen.join('\n').toStdString();
        const double oldDepth = e.w->currentCanvas()->reliefDepth();
        EXPECT_NEAR(oldDepth / depth / (top < 255 ? 255.0 / top : 1.0), 1.0, 1e-3) << top;
        closeEveryTab(e);
    }
    EXPECT_TRUE(e.boxes.seen.isEmpty()) << e.boxes.seen.join('\n').toStdString();
}

// A pattern file and an artwork of 300 x 200 samples at 128 per inch, every
// sample 0, opened with File > Open: the Adjust Size bar gives the file's
// size, 2.344 x 1.563 in, and a depth of 0. Before, it gave 0.008 x 0.008
// (one sample).
TEST(PatternEditorWalk, AFileOfZerosShowsItsOwnSizeOnTheSizeBar)
{
    SKIP_WITHOUT_X();
    Editor e;
    Pattern zeros = makePattern(300, 200, [](int, int) { return 0; });
    zeros.name = QStringLiteral("zeros");
    zeros.data->depth = Pattern::MaxHeight;
    zeros.data->rise = 0.25f;
    zeros.data->resolution = 128;
    ASSERT_TRUE(zeros.save(e.path("zeros.ptn"), 7));
    QFile file(e.path("zeros.mpw"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(artworktest::layersAt({QPoint(0, 0)}, zeros));
    file.close();
    for (const char* name : {"zeros.ptn", "zeros.mpw"}) {
        ASSERT_TRUE(openThroughMenu(e, e.path(name))) << name << e.boxes.seen.join('\n').toStdString();
        EXPECT_EQ(e.w->widthLineEdit->text(), QStringLiteral("2.344")) << name;
        EXPECT_EQ(e.w->heightLineEdit->text(), QStringLiteral("1.563")) << name;
        EXPECT_EQ(e.w->depthLineEdit->text(), QStringLiteral("0.000")) << name;
        closeEveryTab(e);
    }
    EXPECT_TRUE(e.boxes.seen.isEmpty()) << e.boxes.seen.join('\n').toStdString();
}
