// The sample projects shipped in share/samples: each loads without a word
// of complaint, renders, compiles and has a time estimate; the showcase
// shows what the program does (a relief, text in two modes, a V-carve and a
// cut-out on a new board's defaults). The samples and their pictures are
// written by the disabled tests below; run them again only to change them:
//
//   xvfb-run build/shell/shell_tests --gtest_also_run_disabled_tests
//       --gtest_filter='Samples.DISABLED_*'
#include "machine/emulator/exec/Estimate.h"
#include "model/board/Board.h"
#include "model/board/ProjectFile.h"
#include "model/carving/Carving.h"
#include "model/document/DocumentController.h"
#include "model/cut/Cut.h"
#include "bits/StandardBits.h"
#include "patterneditor/ui/editor/PatternEditor.h"
#include "relief/pattern/Pattern.h"
#include "shell/mainwindow/DocumentCommands.h"
#include "shell/mainwindow/tests/WindowFixture.h"
#include "shell/window/tests/ShellTestUtil.h"
#include "text/ui/TextDialog.h"
#include "views/board/CanvasTools.h"

#include <QDir>
#include <QFileInfo>
#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>

using namespace shelltest;

namespace {

// Everything the program logs while `work` runs.
QStringList logged(const std::function<void()>& work)
{
    static QStringList* sink = nullptr;
    QStringList lines;
    sink = &lines;
    const QtMessageHandler old = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
        if (type != QtDebugMsg && sink)
            *sink << m;
    });
    work();
    qInstallMessageHandler(old);
    sink = nullptr;
    return lines;
}

Carving* addRectangle(Board& b, double x0, double y0, double x1, double y1, const QString& name)
{
    auto* c = new Carving(&b, TopFace, Carving::VectorOutline);
    FigureState st;
    const D<Dim> a(x0, y0), e(x1, y1);
    DrawingTool::forTool(CanvasTool::Rectangle)->makeCarving(c, &a, &e, false, st);
    c->setName(name);
    return c;
}

// A dome with eight ripples, `size` cells across, its top left corner at
// (x, y) of the top face.
Carving* addRosette(Board& b, double x, double y, double size, const QString& name)
{
    const int n = 3 * 128;
    std::vector<uint16_t> heights(size_t(n) * size_t(n));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double dx = (i - n / 2.0) / (n / 2.0), dy = (j - n / 2.0) / (n / 2.0);
            const double r = std::hypot(dx, dy);
            const double a = std::atan2(dy, dx);
            const double h = r >= 1 ? 0 : (1 - r * r) * (0.8 + 0.2 * std::cos(8 * a) * r);
            heights[size_t(j) * size_t(n) + size_t(i)] = uint16_t(h * 8000);
        }
    const Pattern rosette(QStringLiteral("Rosette"), n, n, heights.data());
    auto* relief = new Carving(&b, TopFace, rosette, Dim(x), Dim(y), Dim(size), Dim(size), Dim(0));
    relief->setName(name);
    return relief;
}

// A new board's defaults (128 cells per inch), 14 x 9 inches, 3/4 inch
// thick: a domed rosette relief, a V-carved border and a cut-out around it
// all (the text is added through the window's text tool). The cut-out keeps
// clear of the board's left and top edges, where the machine's rollers
// hold the board.
std::unique_ptr<Board> showcase()
{
    initStandardBits();
    const int cpi = 128;
    auto b = std::make_unique<Board>(cpi, 14 * cpi, 9 * cpi, 96, Inches, QStringLiteral("Showcase"));
    b->skinTexture = QStringLiteral("Pine_Natural.jpg");

    // The relief: a dome with eight ripples, 3 inches across.
    addRosette(*b, 2.5 * cpi, 3 * cpi, 3 * cpi, QStringLiteral("Rosette"));

    Carving* border = addRectangle(*b, 1.75 * cpi, 1.25 * cpi, 12.25 * cpi, 7.75 * cpi, QStringLiteral("Border"));
    if (border->cut) {
        border->cut->setBit(vg90);
        border->cut->setDepth(Dim(cpi / 8.0));
    }
    Carving* outline = addRectangle(*b, 1.25 * cpi, 0.75 * cpi, 12.75 * cpi, 8.25 * cpi, QStringLiteral("Cut-out"));
    outline->setCutOut(true);
    b->clearSelected();
    return b;
}


// A house plaque on a new board's defaults, 12 x 5 inches, 3/4 inch thick:
// a name in raised letters between two rosettes, a V-carved border and a
// cut-out round it all (the text is added through the window's text tool),
// clear of the board's left and top edges.
std::unique_ptr<Board> plaque()
{
    initStandardBits();
    const int cpi = 128;
    auto b = std::make_unique<Board>(cpi, 12 * cpi, 5 * cpi, 96, Inches, QStringLiteral("Plaque"));
    b->skinTexture = QStringLiteral("Pine_Natural.jpg");
    addRosette(*b, 1.95 * cpi, 1.75 * cpi, 1.5 * cpi, QStringLiteral("Left rosette"));
    addRosette(*b, 8.8 * cpi, 1.75 * cpi, 1.5 * cpi, QStringLiteral("Right rosette"));
    Carving* border = addRectangle(*b, 1.6 * cpi, 1.1 * cpi, 10.9 * cpi, 3.9 * cpi, QStringLiteral("Border"));
    if (border->cut) {
        border->cut->setBit(vg90);
        border->cut->setDepth(Dim(cpi / 10.0));
    }
    Carving* outline = addRectangle(*b, 1.25 * cpi, 0.75 * cpi, 11.25 * cpi, 4.25 * cpi, QStringLiteral("Cut-out"));
    outline->setCutOut(true);
    b->clearSelected();
    return b;
}

// A picture as the samples window shows it: 100 x 70 pixels, the whole of
// it in proportion on the dark grey of the views.
QImage pictureOf(const QImage& image)
{
    QImage picture(100, 70, QImage::Format_RGB888);
    picture.fill(QColor(48, 48, 48));
    const QImage scaled = image.scaled(100, 70, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter p(&picture);
    p.drawImage((100 - scaled.width()) / 2, (70 - scaled.height()) / 2, scaled);
    return picture;
}

// The samples window's picture of a view: the part from (x0, y0) to (x1,
// y1) of the board's top face, 100 x 70 pixels.
bool savePicture(BoardWin* canvas, double x0, double y0, double x1, double y1, const QString& path)
{
    canvas->update(false);
    const QImage frame = grabWithViews(canvas);
    const QPoint a = pixelOf(canvas, canvas->board(), x0, y0, 2);
    const QPoint z = pixelOf(canvas, canvas->board(), x1, y1, 2);
    const qreal r = frame.devicePixelRatio();
    const QRect face(QPoint(int(a.x() * r), int(a.y() * r)), QPoint(int(z.x() * r), int(z.y() * r)));
    return pictureOf(frame.copy(face.normalized())).save(path);
}

// Text placed with the text tool as a user places it: a click, the text
// typed, the mode chosen, OK once the outlines are there.
bool placeText(MainForm& w, BoardWin* canvas, const QString& text, Pattern::RenderMode mode, double x, double y,
               int points = 72)
{
    bool ran = false, ok = false;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* d = qobject_cast<TextDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible() || GLWin::doingRender || ran)
            return;
        ran = true;
        answer.stop();
        d->setMode(mode);
        d->setPtSize(points);
        d->textBox->selectAll();
        QTest::keyClicks(d->textBox, text);
        ok = waitFor([&] { return d->preview() && d->generator; });
        waitFor([] { return false; }, 1500);
        QTest::mouseClick(ok ? static_cast<QWidget*>(d->buttonOk) : d->buttonCancel, Qt::LeftButton);
    });
    answer.start();
    w.setTool(CanvasTool::Text);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, pixelOf(canvas, canvas->board(), x, y, 2));
    waitFor([&] { return ran && !QApplication::activeModalWidget(); });
    return ok;
}

} // namespace

TEST(Samples, DISABLED_WriteTheShowcase)
{
    SKIP_WITHOUT_X();
    FontHelper helper;
    {
        Window t;
        t.w.resize(1200, 850);
        t.w.show();
        std::unique_ptr<Board> made = showcase();
        const int cpi = made->upm;
        t.w.createWin(std::move(made), nullptr);
        BoardWin* canvas = t.w.activeWin();
        ASSERT_TRUE(waitFor([&] { return canvas->isVisible() && canvas->presentedFrames() > 0; }));
        // Raised letters (a relief of the glyphs) and letters carved along
        // their outlines.
        ASSERT_TRUE(placeText(t.w, canvas, QStringLiteral("Welcome"), Pattern::Raster, 8.5 * cpi, 3.5 * cpi));
        ASSERT_TRUE(placeText(t.w, canvas, QStringLiteral("Home"), Pattern::Vector, 8.5 * cpi, 5.7 * cpi));
        canvas->board()->clearSelected();
        canvas->document()->renderNow();
        ASSERT_TRUE(t.w.documents()->saveBoard(canvas, samplesDir() + QStringLiteral("/Showcase.mpc")));
        // The samples window's picture of it, as large as the others'.
        ASSERT_TRUE(savePicture(canvas, 0, 0, 14 * cpi - 1, 9 * cpi - 1, samplesDir() + QStringLiteral("/Showcase.bmp")));
        t.w.fileClose();
    }
}

TEST(Samples, DISABLED_WriteThePlaque)
{
    SKIP_WITHOUT_X();
    FontHelper helper;
    Window t;
    t.w.resize(1200, 850);
    t.w.show();
    std::unique_ptr<Board> made = plaque();
    const int cpi = made->upm;
    t.w.createWin(std::move(made), nullptr);
    BoardWin* canvas = t.w.activeWin();
    ASSERT_TRUE(waitFor([&] { return canvas->isVisible() && canvas->presentedFrames() > 0; }));
    ASSERT_TRUE(placeText(t.w, canvas, QStringLiteral("Mill House"), Pattern::Raster, 6.25 * cpi, 2.5 * cpi, 60));
    canvas->board()->clearSelected();
    canvas->document()->renderNow();
    ASSERT_TRUE(t.w.documents()->saveBoard(canvas, samplesDir() + QStringLiteral("/Plaque.mpc")));
    shelltest::screenshot(&t.w, QStringLiteral("samples-plaque-written"));
    ASSERT_TRUE(savePicture(canvas, 0, 0, 12 * cpi - 1, 5 * cpi - 1, samplesDir() + QStringLiteral("/Plaque.bmp")));
    t.w.fileClose();
}

TEST(Samples, DISABLED_DrawTheRosettesPicture)
{
    // The artwork sample's picture: its relief as the pattern editor shows
    // it.
    SKIP_WITHOUT_X();
    Window t;
    t.w.resize(1200, 850);
    t.w.show();
    ASSERT_TRUE(t.w.fileOpen(copyInto(t.home, samplesDir() + QStringLiteral("/Rosette.mpw")), true));
    PatternEditor* editor = PatternEditor::instance();
    ASSERT_TRUE(editor);
    GLWin* view = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (GLWin* v : editor->findChildren<GLWin*>())
            if (v->isVisible() && v->presentedFrames() > 0)
                view = v;
        return view != nullptr;
    }));
    shelltest::screenshot(editor, QStringLiteral("samples-rosette-in-editor"));
    // The relief's own part of the view: its wood-coloured pixels, with a
    // margin.
    const QImage frame = grabWithViews(view).convertToFormat(QImage::Format_RGB32);
    QRect relief;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const QColor c = frame.pixelColor(x, y);
            if (c.red() > 90 && c.green() > c.red() * 2 / 5 && c.green() < c.red() * 9 / 10 && c.blue() < c.green() * 3 / 4)
                relief |= QRect(x, y, 1, 1);
        }
    ASSERT_FALSE(relief.isEmpty());
    const int margin = relief.width() / 5;
    ASSERT_TRUE(pictureOf(frame.copy(relief.adjusted(-2 * margin, -margin, 2 * margin, margin)))
                    .save(samplesDir() + QStringLiteral("/Rosette.bmp")));
    editor->close();
}

TEST(Samples, EachLoadsQuietlyRendersCompilesAndHasAnEstimate)
{
    PrivateHome home;
    const QFileInfoList samples = QDir(samplesDir()).entryInfoList({QStringLiteral("*.mpc")}, QDir::Files);
    ASSERT_FALSE(samples.isEmpty());
    QStringList names;
    for (const QFileInfo& f : samples) {
        SCOPED_TRACE(f.fileName().toStdString());
        names << f.baseName();
        std::unique_ptr<Board> b;
        QByteArray program;
        QString error;
        const QStringList log = logged([&] {
            b = ProjectFile::load(f.absoluteFilePath(), &error);
            if (!b)
                return;
            b->synchronousRender = true;
            b->render();
            program = b->compile(false, &error);
        });
        ASSERT_TRUE(b) << error.toStdString();
        const Notices notices = b->takeNotices();
        EXPECT_TRUE(notices.isEmpty()) << notices.size() << " notices, the first: "
                                       << (notices.isEmpty() ? std::string() : notices[0].text.toStdString());
        EXPECT_TRUE(log.isEmpty()) << log.join(QLatin1Char('\n')).toStdString();
        ASSERT_FALSE(program.isEmpty()) << error.toStdString();
        const emu::EstimateReport e
            = emu::estimateProgram(reinterpret_cast<const uint8_t*>(program.constData()), size_t(program.size()), 0);
        EXPECT_EQ(e.code, 0);
        EXPECT_GT(e.seconds, 60.0f) << "every sample is real work for the machine";
        if (f.baseName() == QLatin1String("Showcase")) {
            EXPECT_GT(e.seconds, 600.0f) << "the showcase is real work for the machine";
        }
    }
    EXPECT_TRUE(names.contains(QStringLiteral("Showcase")));
}

TEST(Samples, TheShowcaseShowsWhatTheProgramDoes)
{
    PrivateHome home;
    QString error;
    std::unique_ptr<Board> b = ProjectFile::load(samplesDir() + QStringLiteral("/Showcase.mpc"), &error);
    ASSERT_TRUE(b) << error.toStdString();
    EXPECT_EQ(b->upm, 128);
    EXPECT_FALSE(b->rotary);
    bool relief = false, raisedText = false, outlineText = false, vcarve = false, cutOut = false;
    CarvingIterator it(b->nodes(TopFace));
    for (Carving* c = it.toFirst(); c; c = it.next()) {
        const Pattern::Data* d = c->type == Carving::ReliefPattern ? c->pattern.data : nullptr;
        relief = relief || (d && !d->isText());
        raisedText = raisedText || (d && d->isText() && d->renderMode == Pattern::Raster && !c->inverted);
        outlineText = outlineText || (d && d->isText() && d->renderMode == Pattern::Vector);
        vcarve = vcarve || (c->type == Carving::VectorOutline && c->cut && c->cut->bit == vg90);
        cutOut = cutOut || c->isCutOut();
    }
    EXPECT_TRUE(relief);
    EXPECT_TRUE(raisedText);
    EXPECT_TRUE(outlineText);
    EXPECT_TRUE(vcarve);
    EXPECT_TRUE(cutOut);
}
