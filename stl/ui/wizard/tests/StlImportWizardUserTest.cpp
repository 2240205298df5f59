// The import wizard driven as a user drives it, through what is shown: the
// start page's import link, the page buttons, the slicing button and the
// plane's distance field, the save mode and Finish. A big mesh is read,
// shown and cut while the window stays responsive; the slabs the wizard
// writes of a millimetre model cut beside a ring of corners are closed;
// pieces that make no relief, a file too big for the memory and a cut
// through a hole in the mesh are said as such.
#include "library/collection/Collection.h"
#include "library/ui/dialogs/SaveItemDialog.h"
#include "relief/pattern/Pattern.h"
#include "stl/mesh/MeshMemory.h"
#include "stl/mesh/tests/MeshCheck.h"
#include "stl/ui/STLWin.h"
#include "stl/ui/slices/SliceController.h"
#include "stl/ui/wizard/StlImportWizard.h"
#include "stl/ui/wizard/tests/WizardFlow.h"
#include "stl/ui/wizard/tests/WizardTestUtil.h"
#include "tests/common/Screenshot.h"
#include "tests/common/Wait.h"
#include "views/gl/tests/PixelView.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QProgressDialog>
#include <QTimer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QToolButton>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>

using namespace stl;
using P = Point3d<double>;

namespace {

bool onScreen()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && GLWin::hasOpenGL();
}

// Pixels of the mesh (brown or the blue of the undercut) in a frame.
int meshPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const Rgb p = rgbAt(image, x, y);
            if (std::abs(p.r - p.b) > 0.1)
                ++n;
        }
    return n;
}

// A binary file whose header begins with "solid", as many exporters write.
QString writeSolidHeader(const StlShape& mesh, const QString& path)
{
    EXPECT_TRUE(mesh.saveBinary(path, nullptr));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    f.write(QByteArray("solid exported by another program").leftJustified(80, ' '));
    return path;
}

// The wizard on its start page, shown where OpenGL is (its window holds
// OpenGL views; offscreen the pages work unshown, and the clicks reach the
// widgets all the same).
struct WizardUser : testing::Test, wizardtest::Scripted
{
    std::unique_ptr<StlImportWizard> w;

    void SetUp() override
    {
        w = std::make_unique<StlImportWizard>(StlImportWizard::StlMode);
        if (onScreen()) {
            w->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        }
    }

    // The file opened through the start page's import link (its handler,
    // where the page is not shown to be clicked).
    void open(const QString& path)
    {
        files.answers = {path};
        if (!onScreen()) {
            w->startPanel->jobClicked(QStringLiteral("#import"));
            return;
        }
        QTextBrowser* page = w->startPanel->browser();
        const QPoint link = wizardflow::linkPoint(page, QStringLiteral("#import"));
        ASSERT_FALSE(link.isNull());
        QTest::mouseClick(page->viewport(), Qt::LeftButton, Qt::NoModifier, link);
        ASSERT_TRUE(files.answers.isEmpty()) << "the link asked for no file";
    }

    void click(QAbstractButton* b)
    {
        ASSERT_TRUE(b->isEnabled() && (b->isVisible() || !onScreen())) << qPrintable(b->objectName());
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Typed into the field, then Return.
    void type(QLineEdit* e, const QString& text)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }

    void shot(const char* name) { screenshot::save(w->grab().toImage(), QString::fromLatin1(name)); }
};

} // namespace

// A mesh of 300,000 facets (a binary file headed "solid ...") read from the
// start page, shown, Next, cut, Next and finished as pattern files: in each
// step the window keeps handling its events (a 5 ms timer on its thread
// runs again and again while the work goes on: a window blocked through a
// step would let it run once or twice), the views show the mesh, the
// load's progress window, when it shows, has a total, and a relief is
// written of each piece. The most memory alive at once through Finish
// grows with the facets by less than the bound the reading assumes
// (FacetCopies facets' worth a facet), measured between a mesh of 100,000
// facets and this one. How long the window waits at most is measured by bench_stl.
TEST_F(WizardUser, ABigMeshIsReadShownCutAndFinishedWithoutBlockingTheWindow)
{
    SKIP_WITHOUT_OPENGL();
    const QString smallOut = folder.filePath("patterns-small"), midOut = folder.filePath("patterns-mid"),
                  out = folder.filePath("patterns");
    ASSERT_TRUE(wizardflow::warmUp(*this, writeSolidHeader(meshcheck::uvSphere(81, 500, 1.0),
                                                           folder.filePath("warm.stl")), smallOut)
                    .finished);
    const wizardflow::Figures mid = wizardflow::warmUp(
        *this, writeSolidHeader(meshcheck::uvSphere(101, 500, 1.0), folder.filePath("mid.stl")), midOut);
    ASSERT_TRUE(mid.finished);
    const QString path = writeSolidHeader(meshcheck::uvSphere(301, 500, 1.0), folder.filePath("big.stl"));
    const wizardflow::Figures f = wizardflow::readShowAndCut(*w, *this, path, 60000, out);
    ASSERT_TRUE(f.read) << qPrintable(boxes.shown.join('\n'));
    ASSERT_TRUE(f.shown);
    ASSERT_TRUE(f.sliced);
    ASSERT_TRUE(f.finished) << qPrintable(boxes.shown.join('\n'));
    screenshot::save(f.orientation, QStringLiteral("StlImportWizard-big-orientation"));
    screenshot::save(f.slicing, QStringLiteral("StlImportWizard-big-slicing"));
    screenshot::save(f.cut, QStringLiteral("StlImportWizard-big-cut"));
    EXPECT_EQ(w->originalShape.facets.size(), 300000);
    EXPECT_GT(meshPixels(f.orientation), 5000);
    EXPECT_GT(meshPixels(f.slicing), 5000);
    EXPECT_GT(meshPixels(f.cut), 5000);
    const std::pair<const char*, const wizardflow::Phase&> phases[]
        = {{"read", f.reading}, {"show", f.showing}, {"cut", f.cutting}, {"finish", f.finishing}};
    for (const auto& [step, phase] : phases) {
        EXPECT_GE(phase.ticks, 3) << step << ": the window handled its events " << phase.ticks << " times";
        RecordProperty(std::string(step) + "LongestBlockMs", int(phase.longestBlockMs));
    }
    if (f.loadValue > 0) {
        EXPECT_GT(f.loadMaximum, 1);
    }
    EXPECT_EQ(QDir(out).entryList({"*.ptn"}, QDir::Files),
              QStringList({"Slice1.ptn", "Working.ptn"}));
    // What was alive at most (not the resident size: the runs before this
    // one leave memory the library keeps for reuse, which hides growth).
    const double perFacet = double(f.peakLiveBytes - mid.peakLiveBytes) / (300000 - 100000);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // (A sanitizer's shadow memory and quarantine of freed blocks are not
    // the mesh's.)
    EXPECT_LT(perFacet, FacetCopies * sizeof(StlFile::Facet));
#endif
    RecordProperty("longestBlockMs", int(f.longestBlockMs));
    RecordProperty("peakBytesPerFacet", int(perFacet));
}

// Pieces that make no relief, saved as patterns: Finish says which piece
// and why, and the wizard stays on its last page with nothing written.
TEST_F(WizardUser, APieceThatMakesNoReliefIsNamedAndTheWizardStays)
{
    StlShape plate, deep, walls;
    meshcheck::addFacet(plate, P(0, 0, 0), P(1, 0, 0), P(1, 1, 0));
    meshcheck::addFacet(plate, P(0, 0, 0), P(1, 1, 0), P(0, 1, 0));
    meshcheck::addFacet(deep, P(0, 0, 0), P(1, 0, 0), P(0, 1, 3.4e38));
    meshcheck::addFacet(walls, P(0, 0, 0), P(1, 0, 0), P(1, 0, 1));
    meshcheck::addFacet(walls, P(0, 1, 0), P(0, 0, 0), P(0, 0, 1));
    struct Case
    {
        const char* file;
        const StlShape& mesh;
        const char* why;
    } cases[] = {
        {"plate.stl", plate, "it is flat: it has no depth"},
        {"deep.stl", deep, "it is too large: 3.4e+38 inches deep (a relief is at most 512 inches)"},
        {"walls.stl", walls, "seen from the front it shows no surface: every facet is edge-on or has no area"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SetUp();
        boxes.shown.clear();
        // The text file of a single-precision writer, its solid unnamed.
        const QString path = folder.filePath(QLatin1String(c.file));
        ASSERT_TRUE(c.mesh.saveAscii(path));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray text = f.readAll().replace("solid unnamed\n", "solid\n");
        f.resize(0);
        f.write(text);
        f.close();

        open(path);
        ASSERT_EQ(w->currentPage(), w->Import) << qPrintable(boxes.shown.join('\n'));
        click(w->nextButton);
        ASSERT_EQ(w->currentPage(), w->Adjust);
        click(w->nextButton);
        ASSERT_EQ(w->currentPage(), w->ConfirmImport);
        click(w->patternRadioButton);
        const QString out = folder.filePath(QStringLiteral("out-%1").arg(QLatin1String(c.file)));
        w->catLineEdit->setText(out + "/");
        click(w->finishButton);
        const QString name = QFileInfo(path).baseName();
        EXPECT_EQ(boxes.shown.value(0), QStringLiteral("No Relief|%1 makes no relief: %2.\n\nUncheck it on this page, "
                                                      "or change it, and finish again.")
                                            .arg(name, QLatin1String(c.why)));
        EXPECT_EQ(boxes.shown.size(), 1) << qPrintable(boxes.shown.join('\n'));
        EXPECT_EQ(w->isVisible(), onScreen());
        EXPECT_NE(w->result(), QDialog::Accepted);
        EXPECT_EQ(w->currentPage(), w->ConfirmImport);
        EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
        if (c.file == std::string("deep.stl"))
            shot("StlImportWizard-no-relief");
    }
}

// A sound file that the free memory cannot hold is not called corrupted.
TEST_F(WizardUser, AFileTooBigForTheMemoryIsToldAsSuch)
{
    const QString path = writeSolidHeader(meshcheck::uvSphere(4, 8, 1), folder.filePath("sphere.stl"));
    setMaxFacets(10);
    open(path);
    setMaxFacets(0);
    EXPECT_EQ(w->currentPage(), w->ChooseFilePage);
    EXPECT_EQ(boxes.shown, QStringList({"Not Enough Memory|\"sphere.stl\" holds more triangles than the memory free "
                                        "now can take."}));
}

// A ball with a window in its side cut through the window: the cut outline
// does not close and the wizard says so; the pieces are made all the same.
TEST_F(WizardUser, ACutThroughAHoleInTheMeshIsSaid)
{
    StlShape ball;
    for (const StlFile::Facet& f : meshcheck::uvSphere(4, 8, 1).facets) {
        const P c = (f.corner1 + f.corner2 + f.corner3) / 3;
        if (!(c.x > 0 && c.z > 0 && c.z < 0.7))
            ball.append(f);
    }
    ASSERT_EQ(ball.facets.size(), 48 - 8);
    open(writeSolidHeader(ball, folder.filePath("window.stl")));
    ASSERT_EQ(w->currentPage(), w->Import) << qPrintable(boxes.shown.join('\n'));
    click(w->nextButton);
    // The plane at the default thickness below the front: through the window.
    EXPECT_DOUBLE_EQ(w->sliceController->planeZ, 0.25);
    click(w->sliceToolButton);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].startsWith("Cut Not Closed|The model has a hole where it was cut")) << qPrintable(boxes.shown[0]);
    EXPECT_EQ(w->stlDragListView->topLevelItem(0)->childCount(), 2);
}

// A millimetre model with rings of corners every quarter inch, written by
// openscad and given an unnamed solid line, cut a quarter inch from its
// front (a few units of single precision beside a ring) and saved as STL
// files from the last page: each file is closed and has no facet without
// area, by our count and by admesh's.
TEST_F(WizardUser, TheSlabsItWritesOfAModelCutBesideARingAreClosed)
{
    QProcess scad;
    const QString source = folder.filePath("rings.scad"), mesh = folder.filePath("rings.stl");
    QFile s(source);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write("rotate_extrude($fn = 48) polygon([[0, 0], [28, 0], [30, 6.35], [28, 12.7], [30, 19.05], [28, 25.4], "
            "[0, 25.4]]);\n");
    s.close();
    scad.start(QStringLiteral("openscad"), {QStringLiteral("--export-format"), QStringLiteral("asciistl"),
                                            QStringLiteral("-o"), mesh, source});
    if (!scad.waitForStarted() || !scad.waitForFinished(60000) || scad.exitCode() != 0)
        GTEST_SKIP() << "no openscad to write the model with";
    QFile m(mesh);
    ASSERT_TRUE(m.open(QIODevice::ReadWrite));
    QByteArray text = m.readAll();
    ASSERT_TRUE(text.startsWith("solid OpenSCAD_Model\n"));
    text.replace(0, text.indexOf('\n'), "solid");
    m.resize(0);
    m.write(text);
    m.close();

    open(mesh);
    ASSERT_EQ(w->currentPage(), w->Import) << qPrintable(boxes.shown.join('\n'));
    EXPECT_EQ(w->inUnits, "millimeters");
    click(w->nextButton);
    type(w->frontLineEdit, QStringLiteral("0.25"));
    EXPECT_DOUBLE_EQ(w->sliceController->planeZ, w->workingShape.maxCorner.z - 6.35);
    click(w->sliceToolButton);
    ASSERT_EQ(w->stlDragListView->topLevelItem(0)->childCount(), 2) << qPrintable(boxes.shown.join('\n'));
    ASSERT_TRUE(testutil::waitFor([&] { return w->thumbnailsPending() == 0; }));
    shot("StlImportWizard-rings-sliced");
    click(w->nextButton);
    ASSERT_EQ(w->currentPage(), w->ConfirmImport);
    click(w->stlFileRadioButton);
    const QString out = folder.filePath("slabs") + "/";
    w->catLineEdit->setText(out);
    click(w->finishButton);
    EXPECT_EQ(w->result(), QDialog::Accepted) << qPrintable(boxes.shown.join('\n'));
    for (const char* name : {"Working.stl", "Slice1.stl"}) {
        const QString path = out + QLatin1String(name);
        QString error;
        const StlShape slab = StlShape::readFile(path, nullptr, &error);
        ASSERT_GT(slab.facets.size(), 100) << name << qPrintable(error);
        EXPECT_EQ(meshcheck::degenerateFacets(slab), 0) << name;
        const meshcheck::Edges e = meshcheck::countEdges(slab);
        EXPECT_EQ(e.notTwo, 0) << name;
        EXPECT_EQ(e.unpaired, 0) << name;
        QProcess admesh;
        admesh.start(QStringLiteral("admesh"), {path});
        if (!admesh.waitForStarted() || !admesh.waitForFinished(20000))
            continue;
        const QString report = QString::fromLatin1(admesh.readAllStandardOutput());
        EXPECT_TRUE(report.contains(QRegularExpression("Degenerate facets\\s*:\\s*0\\b"))) << name;
        EXPECT_TRUE(report.contains(QRegularExpression("Total disconnected facets\\s*:\\s*0\\s"))) << name;
    }
}

namespace {

// A closed ring whose corners lie on a grid of half units in x and y (and
// are floats in z), moved by `at`: the same corners wherever it stands on
// whole units up to 2^23.
StlShape gridTorus(const P& at)
{
    StlShape s = meshcheck::torus(48, 24, 12, 4);
    for (StlFile::Facet& f : s.facets)
        for (P* c : {&f.corner1, &f.corner2, &f.corner3})
            *c = P(at.x + std::round(2 * c->x) / 2, at.y + std::round(2 * c->y) / 2, at.z + double(float(c->z)));
    s.transform(TransformMatrix::factory(TransformMatrix::MatrixType::Identity));
    return s;
}

std::vector<uint16_t> samples(const QString& path)
{
    Pattern p;
    if (!p.load(path, true) || !p.data)
        return {};
    const uint16_t* h = p.data->heights.get();
    return std::vector<uint16_t>(h, h + size_t(p.data->width()) * size_t(p.data->height()));
}

} // namespace

// A ring (the torus of the report) at the origin and at x, y = 5 * 10^6,
// taken through the wizard without a cut and finished as pattern files:
// the same relief sample for sample, with surface over its whole ring.
TEST_F(WizardUser, AMeshFarFromTheOriginGivesTheReliefItGivesAtTheOrigin)
{
    std::vector<uint16_t> reliefs[2];
    const P places[] = {P(0, 0, 0), P(5000000, 5000000, 0)};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        SetUp();
        boxes.shown.clear();
        open(writeSolidHeader(gridTorus(places[k]), folder.filePath(QStringLiteral("ring%1.stl").arg(k))));
        ASSERT_EQ(w->currentPage(), w->Import) << qPrintable(boxes.shown.join('\n'));
        click(w->nextButton);
        ASSERT_EQ(w->currentPage(), w->Adjust);
        click(w->nextButton);
        ASSERT_EQ(w->currentPage(), w->ConfirmImport);
        click(w->patternRadioButton);
        const QString out = folder.filePath(QStringLiteral("rings%1").arg(k));
        w->catLineEdit->setText(out + "/");
        click(w->finishButton);
        ASSERT_EQ(w->result(), QDialog::Accepted) << qPrintable(boxes.shown.join('\n'));
        const QStringList files = QDir(out).entryList({"*.ptn"}, QDir::Files);
        ASSERT_EQ(files.size(), 1);
        reliefs[k] = samples(QDir(out).filePath(files[0]));
        ASSERT_FALSE(reliefs[k].empty());
    }
    EXPECT_TRUE(reliefs[0] == reliefs[1]) << "the relief far from the origin differs from the one at it";
    // The top of the ring reaches the full height; about the area of the
    // ring's footprint (pi (16^2 - 8^2) of the 32 x 32 square) is covered.
    EXPECT_EQ(*std::max_element(reliefs[0].begin(), reliefs[0].end()), 16384);
    const double covered = double(std::count_if(reliefs[0].begin(), reliefs[0].end(), [](uint16_t v) { return v > 0; }))
                           / double(reliefs[0].size());
    EXPECT_NEAR(covered, M_PI * (16 * 16 - 8 * 8) / (32.0 * 32), 0.05);
}

// A plane whose height rounds to the mesh's top in single precision (a
// sphere at z = 5 * 10^6, where heights are kept to half a unit, cut 0.01
// inch from its front) would leave the front piece empty: the wizard says
// which height and leaves the piece whole, as stltool refuses it.
TEST_F(WizardUser, APlaneThatLeavesAPieceEmptyIsRefusedByName)
{
    StlShape ball = meshcheck::uvSphere(12, 24, 1);
    ball.translate(0, 0, 5000000);
    open(writeSolidHeader(ball, folder.filePath("far-ball.stl")));
    ASSERT_EQ(w->currentPage(), w->Import) << qPrintable(boxes.shown.join('\n'));
    EXPECT_EQ(w->inUnits, "inches");
    click(w->nextButton);
    type(w->frontLineEdit, QStringLiteral("0.01"));
    const double top = w->workingShape.maxCorner.z;
    EXPECT_DOUBLE_EQ(w->sliceController->planeZ, top - 0.01);
    ASSERT_EQ(float(w->sliceController->planeZ), float(top));
    boxes.shown.clear();
    click(w->sliceToolButton);
    ASSERT_EQ(boxes.shown.size(), 1);
    const QString name = static_cast<StlSliceItem*>(w->stlDragListView->topLevelItem(0))->data()->shape->name;
    EXPECT_EQ(boxes.shown[0], QStringLiteral("Nothing to Cut|%1 is not cut there: the height %2 leaves nothing of the "
                                             "mesh above it (its top is at z %3).")
                                  .arg(name, QString::number(top - 0.01, 'g', QLocale::FloatingPointShortest),
                                       QString::number(top, 'g', QLocale::FloatingPointShortest)));
    EXPECT_EQ(w->stlDragListView->topLevelItem(0)->childCount(), 0);
    // A plane half a unit lower cuts.
    boxes.shown.clear();
    type(w->frontLineEdit, QStringLiteral("0.75"));
    click(w->sliceToolButton);
    EXPECT_TRUE(boxes.shown.isEmpty()) << qPrintable(boxes.shown.join('\n'));
    EXPECT_EQ(w->stlDragListView->topLevelItem(0)->childCount(), 2);
}

// Finish into the favourites (the mode the last page proposes) with reliefs
// of a million samples each: the patterns are stored on a worker, and the
// window's thread keeps handling its events while they are (a timer on it
// runs again and again while the storing's progress window is up); both
// patterns are in the collection afterwards, under the proposed category.
TEST_F(WizardUser, FinishIntoTheFavoritesStoresOffTheWindowThread)
{
    const QString favorites = folder.filePath("favorites.mpn");
    SaveItemDialog::favoritesOverride() = favorites;
    // A ball 200 mm across: reliefs of about 1000 x 1000 samples.
    const QString path = writeSolidHeader(meshcheck::uvSphere(30, 60, 100), folder.filePath("ball.stl"));
    open(path);
    ASSERT_EQ(w->currentPage(), w->Import) << qPrintable(boxes.shown.join('\n'));
    click(w->nextButton);
    click(w->sliceToolButton);
    ASSERT_EQ(w->stlDragListView->topLevelItem(0)->childCount(), 2) << qPrintable(boxes.shown.join('\n'));
    click(w->nextButton);
    ASSERT_EQ(w->currentPage(), w->ConfirmImport);
    ASSERT_TRUE(w->favoritesRadioButton->isChecked()) << "the favourites are proposed";
    int ticks = 0, whileStoring = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (w->findChild<QProgressDialog*>(QStringLiteral("Library Save")))
            ++whileStoring;
    });
    timer.start(1);
    click(w->finishButton);
    timer.stop();
    EXPECT_EQ(w->result(), QDialog::Accepted) << qPrintable(boxes.shown.join('\n'));
    EXPECT_GE(whileStoring, 2) << "the window's thread ran " << whileStoring << " times while the patterns were stored";
    CollectionRef c(Collection::open(favorites, false));
    ASSERT_TRUE(c);
    QStringList names;
    for (int id : c->itemList())
        if (CollectionItem* item = c->item(id))
            names << item->name();
    names.sort();
    EXPECT_EQ(names, QStringList({"Slice1", "Working"}));
    SaveItemDialog::favoritesOverride().clear();
}
