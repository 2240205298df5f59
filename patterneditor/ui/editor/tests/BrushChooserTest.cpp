// The brush toolbar of the pattern editor window: the eleven brushes with
// their pictures, each tool keeping its own brush, and the size slots A, B
// and C keeping a size each.
#include "foundation/ui/DoubleBox.h"
#include "patterneditor/canvas/tests/CanvasTestUtil.h"
#include "patterneditor/ui/editor/BrushChooser.h"
#include "patterneditor/ui/editor/PatternEditor.h"
#include "widgets/ComboAction.h"
#include "tests/common/Screenshot.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

struct BrushEditor
{
    BrushEditor()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath(QStringLiteral("config")));
        PatternEditor::shell() = {};
        w = PatternEditor::launch();
        // The tools are on only while a pattern is open.
        PatternEditor::launch(canvastest::makePattern(60, 40, [](int, int) { return 8000; }), false);
    }
    ~BrushEditor()
    {
        delete w;
        PatternEditor::shell() = {};
    }
    QAction* action(const char* name) const { return w->findChild<QAction*>(QLatin1String(name)); }

    QTemporaryDir dir;
    PatternEditor* w = nullptr;
};

bool isBlue(QRgb c)
{
    return qAlpha(c) > 40 && qBlue(c) > 150 && qRed(c) < 100 && qGreen(c) < 100;
}

} // namespace

TEST(PatternEditor, BrushPicturesShowTheirShape)
{
    const struct
    {
        int brush;
        QPoint blue, clear; // in the 32-pixel picture
    } cases[] = {
        {0, {16, 16}, {1, 1}},   // circle: full in the middle, empty in the corner
        {2, {2, 2}, {0, 0}},     // square: reaches the corner but for the margin
        {3, {4, 16}, {16, 4}},   // horizontal slash: across, not above
        {5, {16, 4}, {4, 16}},   // vertical slash: up and down, not beside
        {9, {10, 16}, {16, 16}}, // V: a flank drawn, the hollow between empty
    };
    for (const auto& c : cases) {
        const QImage picture = BrushChooser::brushIcon(c.brush).pixmap(32, 32).toImage();
        ASSERT_EQ(picture.width(), 32) << c.brush;
        EXPECT_FALSE(isBlue(picture.pixel(c.clear))) << c.brush;
        EXPECT_TRUE(isBlue(picture.pixel(c.blue))) << c.brush;
    }
    // The V is a cone: its flanks run through the picture's middle.
    const QImage vee = BrushChooser::brushIcon(9).pixmap(32, 32).toImage();
    int drawn = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            drawn += qAlpha(vee.pixel(x, y)) > 100;
    EXPECT_GT(drawn, 20);
    QImage strip(11 * 36, 36, QImage::Format_ARGB32);
    strip.fill(Qt::white);
    QPainter p(&strip);
    for (int i = 0; i < 11; ++i)
        p.drawPixmap(i * 36 + 2, 2, BrushChooser::brushIcon(i).pixmap(32, 32));
    p.end();
    screenshot::save(strip, QStringLiteral("pattern-editor-brush-icons"));
}

TEST(PatternEditor, EachToolKeepsItsBrushAndItsThreeSizes)
{
    BrushEditor e;
    if (!e.w)
        GTEST_SKIP() << "needs a display (run under xvfb)";
    PatternEditor* w = e.w;
    // Seven shapes and four carving brushes, in their groups.
    EXPECT_EQ(w->paintBrushAction->actions().size(), 7);
    EXPECT_EQ(w->carveBrushAction->actions().size(), 4);
    for (const char* name : {"largeCircle_PaintAction", "SoftBrush_PaintAction", "forwardSlash_PaintAction",
                             "sweep_CarveAction", "macaroni_CarveAction"})
        ASSERT_NE(e.action(name), nullptr) << name;

    // A brush chosen for the paint tool stays with it; the eraser keeps its own.
    w->setTool(EditorTool::Paint);
    e.action("SoftBrush_PaintAction")->trigger();
    EXPECT_EQ(w->toolOptions().brush, 1);
    w->setTool(EditorTool::Eraser);
    EXPECT_EQ(w->toolOptions().brush, 0);
    EXPECT_TRUE(e.action("largeCircle_PaintAction")->isChecked());
    w->setTool(EditorTool::Paint);
    EXPECT_EQ(w->toolOptions().brush, 1);
    EXPECT_TRUE(e.action("SoftBrush_PaintAction")->isChecked());
    // The carving tool starts with the sweep, and only its group is on.
    w->setTool(EditorTool::Carve);
    EXPECT_EQ(w->toolOptions().brush, 7);
    EXPECT_TRUE(e.action("sweep_CarveAction")->isChecked());
    EXPECT_TRUE(w->carveBrushAction->isEnabled());
    EXPECT_FALSE(w->paintBrushAction->isEnabled());
    e.action("vee_CarveAction")->trigger();
    EXPECT_EQ(w->toolOptions().brush, 9);

    // The brush toolbar shows them in one pull-down, shapes and carving
    // brushes on two tabs; choosing from it gives the tool that brush, and
    // the pull-down follows the tool's brush.
    auto* combo = w->findChild<ComboAction*>(QStringLiteral("brushCombo"));
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(w->brushToolbar->actions().contains(combo));
    EXPECT_EQ(combo->getTabNames(), (QStringList{"Standard", "Carving"}));
    EXPECT_EQ(combo->items().size(), 11);
    EXPECT_EQ(combo->groupName, "Brush tools");
    EXPECT_EQ(combo->currentItem(), e.action("vee_CarveAction"));
    combo->setCurrent(e.action("macaroni_CarveAction"));
    EXPECT_EQ(w->toolOptions().brush, 10);
    EXPECT_TRUE(e.action("macaroni_CarveAction")->isChecked());
    w->setTool(EditorTool::Paint);
    EXPECT_EQ(combo->currentItem(), e.action("SoftBrush_PaintAction"));
    w->setTool(EditorTool::Carve);
    EXPECT_EQ(combo->currentItem(), e.action("macaroni_CarveAction"));

    // Slots A, B and C each keep the size last set in them, per tool.
    w->setTool(EditorTool::Paint);
    w->brushSizeBox->setValue(30);
    QTest::mouseClick(w->pbBrushB, Qt::LeftButton);
    EXPECT_EQ(w->brushSizeBox->value(), 25);
    EXPECT_TRUE(w->pbBrushB->isChecked());
    EXPECT_FALSE(w->pbBrushA->isChecked());
    w->brushSizeBox->setValue(40);
    QTest::mouseClick(w->pbBrushA, Qt::LeftButton);
    EXPECT_EQ(w->brushSizeBox->value(), 30);
    QTest::mouseClick(w->pbBrushC, Qt::LeftButton);
    EXPECT_EQ(w->brushSizeBox->value(), 50);
    QTest::mouseClick(w->pbBrushB, Qt::LeftButton);
    EXPECT_EQ(w->brushSizeBox->value(), 40);
    EXPECT_EQ(w->toolOptions().brushSize, 40);
    w->setTool(EditorTool::Eraser);
    EXPECT_EQ(w->brushSizeBox->value(), 12);
    EXPECT_TRUE(w->pbBrushA->isChecked());
    w->setTool(EditorTool::Paint);
    EXPECT_EQ(w->brushSizeBox->value(), 40);
    EXPECT_TRUE(w->pbBrushB->isChecked());
    w->insertToolBarBreak(w->brushToolbar);
    w->insertToolBarBreak(w->inputToolbar);
    w->resize(1600, 700);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    screenshot::save(w->grab().toImage(), QStringLiteral("pattern-editor-brush-toolbar"));
}

// The click that gives a tool field the focus selects all its text, a drag
// of that click does not change it, and the next click places the cursor.
TEST(PatternEditor, TheClickIntoAToolFieldSelectsItAll)
{
    BrushEditor e;
    if (!e.w)
        GTEST_SKIP() << "needs a display (run under xvfb)";
    PatternEditor* w = e.w;
    // The brush toolbar on a line of its own, so that its fields show.
    w->insertToolBarBreak(w->brushToolbar);
    w->insertToolBarBreak(w->inputToolbar);
    w->resize(1600, 700);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const std::pair<int, QAbstractSpinBox*> fields[] = {
        {EditorTool::Paint, w->heightDblBox},
        {EditorTool::Blur, w->toolPressureBox},
        {EditorTool::Fill, w->toleranceDblBox},
    };
    for (const auto& [tool, box] : fields) {
        w->setTool(tool);
        w->activateWindow();
        w->brushSizeBox->setFocus();
        QApplication::processEvents();
        auto* edit = box->findChild<QLineEdit*>();
        ASSERT_TRUE(edit->isVisible());
        const QPoint at(edit->width() / 2, edit->height() / 2);
        QTest::mousePress(edit, Qt::LeftButton, {}, at);
        QTest::mouseMove(edit, at + QPoint(3, 0));
        QTest::mouseRelease(edit, Qt::LeftButton, {}, at + QPoint(3, 0));
        EXPECT_TRUE(box->hasFocus());
        EXPECT_EQ(edit->selectedText(), edit->text()) << box->objectName().toStdString();
        QApplication::processEvents();
        QTest::mouseClick(edit, Qt::LeftButton, {}, at);
        EXPECT_TRUE(edit->selectedText().isEmpty()) << box->objectName().toStdString();
    }
}

// Help opens the editor's own page; About asks the program for its box.
TEST(PatternEditor, HelpCommandsReachTheProgram)
{
    BrushEditor e;
    if (!e.w)
        GTEST_SKIP() << "needs a display (run under xvfb)";
    QStringList asked;
    PatternEditor::shell().launchHelp = [&asked](const QString& page) { asked << page; };
    PatternEditor::shell().about = [&asked] { asked << QStringLiteral("about"); };
    e.w->helpContentsAction->trigger();
    e.w->helpAboutAction->trigger();
    EXPECT_EQ(asked, QStringList({QStringLiteral("Pattern_Editor/index.htm"), QStringLiteral("about")}));
}

// A toolbar moved about goes back to its defaults, separators included;
// the toolbars holding fields have none and are left alone.
TEST(PatternEditor, ToolbarsGoBackToTheirDefaults)
{
    BrushEditor e;
    if (!e.w)
        GTEST_SKIP() << "needs a display (run under xvfb)";
    PatternEditor* w = e.w;
    auto names = [](QToolBar* bar) {
        QStringList out;
        for (QAction* a : bar->actions())
            out << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
        return out;
    };
    const QStringList flip = {"flipHorizAction", "flipVertAction", "|", "rotate90RightAction", "rotate90LeftAction",
                              "rotate180Action"};
    EXPECT_EQ(names(w->flipRotateToolbar), flip);
    w->flipRotateToolbar->clear();
    w->flipRotateToolbar->addAction(w->invertAction);
    EXPECT_TRUE(w->defaultToolbar(w->flipRotateToolbar));
    EXPECT_EQ(names(w->flipRotateToolbar), flip);
    EXPECT_EQ(names(w->standardToolbar).count(QStringLiteral("|")), 3);
    // The paint tools stand there as one pull-down.
    EXPECT_EQ(w->getToolBarDefaults(w->toolsToolbar).size(), 11);

    const int fields = w->brushToolbar->actions().size();
    const QPointer<QSpinBox> size(w->brushSizeBox);
    EXPECT_FALSE(w->defaultToolbar(w->brushToolbar));
    EXPECT_EQ(w->brushToolbar->actions().size(), fields);
    EXPECT_FALSE(size.isNull());
}
