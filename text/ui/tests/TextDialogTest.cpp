// The text tool dialog, driven as a user would on the offscreen platform,
// with the test helper (made-up glyphs) or the real one behind the font
// client. Each scene writes a picture to the screenshot folder.
#include "bits/StandardBits.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "relief/pattern/GlyphGenerator.h"
#include "tests/common/StreamTestUtil.h"
#include "text/client/tests/ClientTestUtil.h"
#include "text/client/tests/OutlineText.h"
#include "text/ui/FontList.h"
#include "text/ui/QelSpinBox.h"
#include "text/ui/TextDialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

using namespace clienttest;

namespace {

struct Host : TextToolHost
{
    int repaints = 0;
    int deferred = 0;
    void updateGL() override { ++repaints; }
    void deferredTextMade(int n) override { deferred += n; }
};

void screenshot(QWidget* w, const char* name)
{
    QDir().mkpath(QStringLiteral(QEL_SCREENSHOT_DIR));
    w->grab().save(QStringLiteral(QEL_SCREENSHOT_DIR "/%1.png").arg(QLatin1String(name)));
}

QColor base(QelSpinBox* b)
{
    return b->editor()->palette().color(QPalette::Base);
}

// Types into a spin box's editor as a user would: clear, then keys.
void typeInto(QelSpinBox* b, const QString& text)
{
    b->editor()->selectAll();
    QTest::keyClick(b->editor(), Qt::Key_Backspace);
    QTest::keyClicks(b->editor(), text);
}

class TextTool : public ClientFixture
{
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        TextDialog::s_lockWaitMs = 1000;
    }
    // Runs the dialog over the host; `during` runs inside its event loop,
    // then the dialog is accepted (or rejected when `during` returns false).
    int run(TextDialog& d, Host& host, const std::function<bool()>& during)
    {
        QTimer::singleShot(0, &d, [&] {
            const bool ok = during();
            if (ok && d.buttonOk->isEnabled())
                d.buttonOk->click();
            else
                d.reject();
        });
        return d.exec(&host);
    }
    static bool previewOf(const TextDialog& d, int spacers)
    {
        return d.preview() && outlinetext::count(*d.preview(), QStringLiteral("S")) == spacers;
    }
};

} // namespace

TEST_F(TextTool, TheForm)
{
    TextDialog d;
    d.show();
    EXPECT_EQ(d.objectName(), QStringLiteral("VTextDialog"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Text Tool"));
    EXPECT_GE(d.width(), 727);
    EXPECT_GE(d.height(), 258);
    EXPECT_TRUE(d.isSizeGripEnabled());
    EXPECT_EQ(d.groupBox3->title(), QStringLiteral("Font"));
    EXPECT_EQ(d.groupBox4->title(), QStringLiteral("Text"));
    EXPECT_EQ(d.styleGroupBox->title(), QStringLiteral("Style"));
    EXPECT_EQ(d.justificationGroupBox->title(), QStringLiteral("Align"));
    EXPECT_EQ(d.RoutModeGroupBox->title(), QStringLiteral("Rout Mode"));
    EXPECT_EQ(d.warpToFitCheckBox->text(), QStringLiteral("Warp to fit"));
    EXPECT_EQ(d.ptSizeSpinBox->toolTip(), QStringLiteral("@ 128 pt/inch"));
    EXPECT_EQ(d.charSpacingSpinBox->toolTip(), QStringLiteral("Spacing between letters(px)"));
    EXPECT_EQ(d.lineSpacingSpinBox->toolTip(), QStringLiteral("Spacing between lines(px)"));
    const QStringList modes{"Raster", "Outline", "Centerline"};
    ASSERT_EQ(d.routModeComboBox->count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d.routModeComboBox->itemText(i), modes[i]);
        EXPECT_EQ(int(d.indexToMode(i)), i);
    }
    const struct
    {
        QelSpinBox* box;
        int lo, hi, value;
    } fields[] = {{d.ptSizeSpinBox, 0, 999, 96}, {d.charSpacingSpinBox, -999, 999, 0},
                  {d.lineSpacingSpinBox, -999, 999, 0}, {d.arcSpinBox, -360, 360, 0}};
    for (const auto& f : fields) {
        EXPECT_EQ(f.box->minimum(), f.lo) << f.box->objectName().toStdString();
        EXPECT_EQ(f.box->maximum(), f.hi);
        EXPECT_EQ(f.box->value(), f.value);
        EXPECT_EQ(f.box->maximumWidth(), 100);
    }
    EXPECT_FALSE(d.buttonOk->isEnabled());
    EXPECT_TRUE(d.buttonOk->isDefault());
    EXPECT_EQ(d.buttonOk->text(), QStringLiteral("OK"));
    EXPECT_EQ(d.buttonCancel->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(d.justifyCenter->isChecked());
    EXPECT_FALSE(d.underlineStyleButton->isVisible());
    EXPECT_FALSE(d.strikeoutStyleButton->isVisible());
    for (const QLabel* l : {d.ptSizePixmapLabel, d.charSpacingPixmapLabel, d.lineSpacingPixmapLabel})
        EXPECT_EQ(l->pixmap().size(), QSize(32, 32)) << l->objectName().toStdString();
    EXPECT_EQ(d.textBox->toPlainText(), TextDialog::s_defaultText);
    EXPECT_EQ(d.spacing, QList<QPoint>(17, QPoint(0, 0)));
    EXPECT_EQ(d.qt3Alignment(), 68);
    // The form's own slots only say they are missing.
    VTextDialog form;
    QTest::ignoreMessage(QtWarningMsg, "VTextDialog::cursorPosChanged(int,int): Not implemented yet");
    form.cursorPosChanged(0, 0);
    screenshot(&d, "text_dialog_form");
}

TEST_F(TextTool, ThePlaceholderAndTheOkButton)
{
    TextDialog d;
    d.show();
    // Typing while the placeholder is selected replaces it.
    d.textBox->setFocus();
    d.textBox->selectAll();
    QTest::keyClicks(d.textBox, QStringLiteral("Oak"));
    EXPECT_EQ(d.textBox->toPlainText(), QStringLiteral("Oak"));
    EXPECT_TRUE(d.buttonOk->isEnabled());
    EXPECT_EQ(d.spacing.size(), 3);
    // Clearing it brings the placeholder back, selected, with zero spacing
    // (the zeros then follow the change from "Oak" to the placeholder; a
    // click in the text box makes them the placeholder's 17 again).
    d.textBox->selectAll();
    QTest::keyClick(d.textBox, Qt::Key_Delete);
    EXPECT_EQ(d.textBox->toPlainText(), TextDialog::s_defaultText);
    EXPECT_TRUE(d.textBox->textCursor().hasSelection());
    EXPECT_EQ(d.spacing, QList<QPoint>(17 + 14, QPoint(0, 0)));
    QTest::mouseClick(d.textBox->viewport(), Qt::LeftButton);
    EXPECT_EQ(d.spacing, d.defaultSpacing);
    EXPECT_TRUE(d.textBox->textCursor().hasSelection());
    EXPECT_FALSE(d.buttonOk->isEnabled());
    EXPECT_EQ(d.charSpacingSpinBox->editor()->text(), QStringLiteral("0"));
    // Text pasted next to the placeholder drops it.
    d.textBox->moveCursor(QTextCursor::End);
    d.textBox->insertPlainText(QStringLiteral("Elm"));
    EXPECT_EQ(d.textBox->toPlainText(), QStringLiteral("Elm"));
    // Blanks only: no OK.
    d.setText(QStringLiteral("   "));
    EXPECT_FALSE(d.buttonOk->isEnabled());
}

TEST_F(TextTool, SpacingEditsThroughTheDialog)
{
    TextDialog d;
    d.show();
    d.setText(QStringLiteral("abc"));
    ASSERT_EQ(d.spacing.size(), 3);
    // The whole text selected: letter spacing 4 goes everywhere.
    d.textBox->selectAll();
    typeInto(d.charSpacingSpinBox, QStringLiteral("4"));
    EXPECT_EQ(d.spacing, (QList<QPoint>{{4, 0}, {4, 0}, {4, 0}}));
    // A cursor before "c": the gap there.
    QTextCursor c = d.textBox->textCursor();
    c.setPosition(2);
    d.textBox->setTextCursor(c);
    typeInto(d.charSpacingSpinBox, QStringLiteral("-7"));
    EXPECT_EQ(d.spacing, (QList<QPoint>{{4, 0}, {4, 0}, {-7, 0}}));
    // One selected character shows the gap after it; several their
    // differing values as "---" on yellow.
    c.setPosition(1);
    c.setPosition(2, QTextCursor::KeepAnchor);
    d.textBox->setTextCursor(c);
    EXPECT_EQ(d.charSpacingSpinBox->editor()->text(), QStringLiteral("-7"));
    c.setPosition(0);
    c.setPosition(3, QTextCursor::KeepAnchor);
    d.textBox->setTextCursor(c);
    EXPECT_EQ(d.charSpacingSpinBox->editor()->text(), QStringLiteral("---"));
    EXPECT_EQ(base(d.charSpacingSpinBox), QColor(Qt::yellow));
    // Inserting in the middle copies the spacing found there.
    c.setPosition(2);
    d.textBox->setTextCursor(c);
    QTest::keyClicks(d.textBox, QStringLiteral("X"));
    EXPECT_EQ(d.textBox->toPlainText(), QStringLiteral("abXc"));
    EXPECT_EQ(d.spacing, (QList<QPoint>{{4, 0}, {4, 0}, {-7, 0}, {-7, 0}}));
    // Line spacing of a selection ends before its last character.
    c.setPosition(0);
    c.setPosition(2, QTextCursor::KeepAnchor);
    d.textBox->setTextCursor(c);
    typeInto(d.lineSpacingSpinBox, QStringLiteral("9"));
    EXPECT_EQ(d.spacing, (QList<QPoint>{{4, 9}, {4, 9}, {-7, 0}, {-7, 0}}));
    // Every keystroke is checked: "10" on the way to "101" was taken, the
    // out-of-range "101" turns the field red and changes nothing.
    typeInto(d.lineSpacingSpinBox, QStringLiteral("101"));
    EXPECT_EQ(base(d.lineSpacingSpinBox), QColor(Qt::red));
    EXPECT_EQ(d.spacing, (QList<QPoint>{{4, 10}, {4, 10}, {-7, 0}, {-7, 0}}));
    screenshot(&d, "text_dialog_spacing");
}

TEST_F(TextTool, NumberFieldsAreCheckedOnEveryKeystroke)
{
    TextDialog d;
    Host host;
    const int result = run(d, host, [&] {
        const struct
        {
            const char* typed;
            bool valid;
        } sizes[] = {{"15", false}, {"513", false}, {"16", true}, {"512", true}};
        for (const auto& s : sizes) {
            typeInto(d.ptSizeSpinBox, QLatin1String(s.typed));
            EXPECT_EQ(base(d.ptSizeSpinBox), s.valid ? QColor(Qt::white) : QColor(Qt::red)) << s.typed;
        }
        d.generator->stop();
        const QByteArray sent = commands();
        EXPECT_FALSE(sent.contains("pointSize 15EOL"));
        EXPECT_FALSE(sent.contains("pointSize 513EOL"));
        EXPECT_TRUE(sent.contains("pointSize 16EOL"));
        EXPECT_TRUE(sent.contains("pointSize 512EOL"));
        typeInto(d.arcSpinBox, QStringLiteral("-360"));
        EXPECT_EQ(base(d.arcSpinBox), QColor(Qt::white));
        // Return in a field gives the focus back to the text and does not
        // close the dialog.
        d.ptSizeSpinBox->setFocus();
        QTest::keyClick(d.ptSizeSpinBox->editor(), Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.focusWidget(), d.textBox);
        return false;
    });
    EXPECT_EQ(result, 0);
}

TEST_F(TextTool, ThePreviewFollowsEditsAndAnAcceptedTextGoesOnTheBoard)
{
    initStandardBits();
    qputenv("FAKE_RUNELOOM_MODE", "slow");
    qputenv("FAKE_RUNELOOM_DELAY", "150");
    Board board(32, 256, 128, 24, Inches, QStringLiteral("text"));
    board.synchronousRender = true;
    TextDialog d;
    d.centerPixel = {&board, TopFace, 120, 64};
    d.fitWidth = d.fitHeight = 0;
    d.setArcDegrees(0);
    d.setPtSize(96);
    d.setText(TextDialog::s_defaultText);
    Host host;
    int previews = 0;
    const int result = run(d, host, [&] {
        // The placeholder is previewed first.
        EXPECT_TRUE(waitUntil([&] { return previewOf(d, 17); }));
        // Quick edits: only the newest result is drawn.
        d.textBox->selectAll();
        QTest::keyClicks(d.textBox, QStringLiteral("Pine"));
        EXPECT_TRUE(waitUntil([&] { return previewOf(d, 4); }));
        previews = host.repaints;
        d.routModeComboBox->setCurrentIndex(1);
        d.modeSelected(1);
        return true;
    });
    ASSERT_EQ(result, 1);
    EXPECT_GE(previews, 2);
    EXPECT_EQ(d.renderMode, Pattern::Vector);
    EXPECT_EQ(d.generator, nullptr);
    // The preview stands centred on the anchor, the raw outlines at 0.
    ASSERT_TRUE(d.preview());
    const QelMath::Rect2d box = d.preview()->getBoundingBox();
    EXPECT_NEAR(box.left + box.width() / 2, 120, 1e-6);
    EXPECT_NEAR(box.top + box.height() / 2, 64, 1e-6);
    TextToolResult r = d.result();
    ASSERT_TRUE(r.outlines);
    EXPECT_EQ(r.text, QStringLiteral("Pine"));
    EXPECT_EQ(r.font.pointSize(), 96);
    EXPECT_EQ(r.alignment, 68);
    EXPECT_EQ(r.spacing.size(), 4);
    EXPECT_DOUBLE_EQ(r.outlines->getBoundingBox().left, 0);
    // Placed on the board: it renders and compiles.
    Carving* c = addTextCarving(board, TopFace, d.centerPixel.x, d.centerPixel.y, r);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name(), QStringLiteral("Pine"));
    board.render();
    int carved = 0;
    for (int j = 0; j < 128; ++j)
        for (int i = 0; i < 256; ++i)
            carved += board.depthRow(TopFace, j)[i] > 0;
    EXPECT_GT(carved, 0);
    QString error;
    EXPECT_FALSE(board.compile(false, &error).isEmpty()) << error.toStdString();
}

TEST_F(TextTool, OkPressedBeforeTheNewestOutlinesArriveWaitsForThem)
{
    // A slow helper: the outlines of the last keystroke are still on their
    // way when OK is pressed. The accepted outlines must be those of the
    // accepted text, not of the placeholder shown before it.
    qputenv("FAKE_RUNELOOM_MODE", "slow");
    qputenv("FAKE_RUNELOOM_DELAY", "400");
    TextDialog d;
    d.fitWidth = d.fitHeight = 0;
    d.setArcDegrees(0);
    d.setText(TextDialog::s_defaultText);
    Host host;
    const int result = run(d, host, [&] {
        EXPECT_TRUE(waitUntil([&] { return previewOf(d, 17); }));
        d.textBox->selectAll();
        QTest::keyClicks(d.textBox, QStringLiteral("Oak"));
        return true; // OK at once
    });
    ASSERT_EQ(result, 1);
    TextToolResult r = d.result();
    EXPECT_EQ(r.text, QStringLiteral("Oak"));
    ASSERT_TRUE(r.outlines);
    EXPECT_EQ(outlinetext::count(*r.outlines, QStringLiteral("S")), 3);
}

TEST_F(TextTool, AFitBoxScalesThePreviewOncePerRun)
{
    TextDialog d;
    d.centerPixel = {nullptr, TopFace, 50, 50};
    d.setText(QStringLiteral("AB"));
    d.fitWidth = 40;
    d.fitHeight = 10;
    Host host;
    run(d, host, [&] {
        EXPECT_TRUE(waitUntil([&] { return previewOf(d, 2); }));
        const QelMath::Rect2d box = d.preview()->getBoundingBox();
        // Two squares of 8 with a gap of 2 and a marker span of 20: the box
        // the scale was taken from, fitted to 40 x 10.
        EXPECT_NEAR(box.width(), 40, 1e-6);
        EXPECT_NEAR(box.height(), 10, 1e-6);
        const double sx = d.fitScaleX;
        QTest::keyClicks(d.textBox, QStringLiteral("C"));
        EXPECT_TRUE(waitUntil([&] { return previewOf(d, 3); }));
        EXPECT_EQ(d.fitScaleX, sx); // kept for the whole run
        return false;
    });
}

TEST_F(TextTool, TextAlongAPath)
{
    // Glyph mode: the outlines follow the carving's outline; the arc field
    // gives way to "Warp to fit".
    TextDialog d;
    d.glyphMode = true;
    d.setText(QStringLiteral("AB"));
    d.centerPixel = {nullptr, TopFace, 0, 0};
    for (int i = 0; i <= 50; ++i)
        d.pathPoints.append(QelMath::Point2d(100 + 4 * i, 40));
    Host host;
    run(d, host, [&] {
        EXPECT_EQ(d.baselineGroupBox->title(), QStringLiteral("Glyph Mode"));
        EXPECT_FALSE(d.arcSpinBox->isVisible());
        EXPECT_TRUE(d.warpToFitCheckBox->isVisible());
        EXPECT_TRUE(waitUntil([&] { return previewOf(d, 2); }));
        // Laid on the path: centred along it (alignment centre), on its line.
        const QelMath::Rect2d box = d.preview()->getBoundingBox();
        EXPECT_GE(box.left, 100);
        EXPECT_LE(box.left + box.width(), 300);
        EXPECT_NEAR(box.left + box.width() / 2, 200, 15);
        EXPECT_LE(box.top, 50);
        EXPECT_GE(box.top + box.height(), 30);
        return false;
    });
    d.glyphMode = false;
    run(d, host, [&] {
        EXPECT_EQ(d.baselineGroupBox->title(), QStringLiteral("Arc"));
        EXPECT_TRUE(d.arcSpinBox->isVisible());
        EXPECT_FALSE(d.warpToFitCheckBox->isVisible());
        return false;
    });
}

TEST_F(TextTool, AnUnavailableHelperIsReportedOnceAndTheDialogStaysUsable)
{
    qputenv("FAKE_RUNELOOM_MODE", "version");
    TextDialog d;
    d.setText(QStringLiteral("Ash"));
    Host host;
    const int result = run(d, host, [&] {
        EXPECT_TRUE(waitUntil([&] { return boxes.captions.contains(QStringLiteral("Text Tool")); }));
        d.textBox->moveCursor(QTextCursor::End);
        QTest::keyClicks(d.textBox, QStringLiteral("es"));
        settle(300);
        return true;
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(boxes.captions.count(QStringLiteral("Version Mismatch")), 1);
    EXPECT_EQ(boxes.captions.count(QStringLiteral("Text Tool")), 1);
    EXPECT_TRUE(boxes.texts.contains(QStringLiteral("The font helper is unavailable: Runeloom version mismatch: got "
                                                    "0.0.1, s.b. 3.102.12440")))
        << boxes.texts.join('|').toStdString();
    EXPECT_EQ(d.preview(), nullptr);
    EXPECT_EQ(d.textBox->toPlainText(), QStringLiteral("Ashes"));
}

TEST_F(TextTool, AProjectOpenedWhileTheDialogIsOpenDefersItsTextOutlines)
{
    // The dialog holds the font client; a project read in its event loop (a
    // request from the single-instance link, say) holds an old text record.
    Runeloomerator::installGlyphGenerator();
    const QByteArray bytes = testutil::written([](Fio& f) {
        const Pattern p(QStringLiteral("words"), QStringLiteral("Hi"), nullptr, {},
                        QFont(QStringLiteral("DejaVu Sans"), 24), 1, 0, Pattern::Vector, true);
        ASSERT_TRUE(p.save(&f, nullptr, 7));
    });
    TextDialog d;
    Host host;
    Pattern read;
    run(d, host, [&] {
        testutil::Reader in(bytes);
        read = Pattern::load(&in.f); // never waits for the lock
        return false;
    });
    ASSERT_NE(read.data, nullptr);
    EXPECT_FALSE(read.data->glyphsPending);
    EXPECT_NE(read.data->splines, nullptr);
    EXPECT_EQ(host.deferred, 1);
    EXPECT_TRUE(boxes.captions.contains(QStringLiteral("Text Tool")));
    GlyphGenerator::install(nullptr);
}

TEST_F(TextTool, FontListWithSamples)
{
    TextDialog d;
    d.resize(900, 500);
    d.show();
    ASSERT_GT(d.fontList->count(), 0);
    QStringList names;
    for (int i = 0; i < d.fontList->count(); ++i)
        names << d.fontList->item(i)->text();
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(names, sorted);
    EXPECT_TRUE(names.contains(QStringLiteral("DejaVu Sans")));
    // Choosing a family selects its item; an unknown one keeps a known one.
    d.setFont(QFont(QStringLiteral("DejaVu Sans")));
    EXPECT_EQ(d.fontList->currentItem()->text(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(d.textFont.pointSize(), 20);
    d.fontList->setCurrentRow(0);
    EXPECT_EQ(d.textFont.family(), names[0]);
    // The samples of the items in view get drawn.
    d.fontList->scrollToItem(d.fontList->item(0));
    EXPECT_TRUE(waitUntil([&] { return d.iconTimer == 0; }));
    auto* first = static_cast<FontListItem*>(d.fontList->item(0));
    EXPECT_TRUE(first->iconDrawn);
    EXPECT_GE(first->sampleSize, 2);
    EXPECT_LE(first->sampleSize, 35);
    EXPECT_EQ(FontListIcon::list.size() % 32, 0u);
    screenshot(&d, "text_dialog_fonts");
    // Alignment in the toolkit's flags and back.
    const struct
    {
        int flags, code, back;
    } aligns[] = {{2, 49, 2}, {68, 50, 68}, {1, 48, 1}, {4, 48, 1}};
    for (const auto& a : aligns) {
        d.setQt3Alignment(a.flags);
        EXPECT_EQ(d.alignment, a.code);
        EXPECT_EQ(d.qt3Alignment(), a.back);
    }
}

TEST(FontSamples, SizesThatFit)
{
    // A sample that fits at 35 points in a huge picture, and one that fits
    // at no size in a tiny one (it gets 2 points).
    EXPECT_EQ(FontList::sampleSize(QStringLiteral("DejaVu Sans"), QSize(2000, 2000)), 35);
    EXPECT_EQ(FontList::sampleSize(QStringLiteral("DejaVu Sans"), QSize(5, 5)), 2);
    // In the list's 64 x 32 frame the ink keeps clear of the border: 52 x
    // 24 pixels at most, and one point more would not fit.
    const int s = FontList::sampleSize(QStringLiteral("DejaVu Sans"), QSize(64, 32));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleStrategy(QFont::ForceOutline);
    f.setPointSize(s);
    const QRect ink = QFontMetrics(f).tightBoundingRect(QStringLiteral("Abcd"));
    EXPECT_LE(ink.width(), 52);
    EXPECT_LE(ink.height(), 24);
    f.setPointSize(s + 1);
    const QRect bigger = QFontMetrics(f).tightBoundingRect(QStringLiteral("Abcd"));
    EXPECT_TRUE(bigger.width() > 52 || bigger.height() > 24);
}

TEST(FontSamples, TheInkStaysInsideTheFrame)
{
    // Drawn as the list draws them: every pixel the letters darken lies
    // inside the frame, away from its border, for the fonts a new system
    // has, whatever their shapes.
    const QPixmap frame = FontListIcon::defaultIcon();
    const QImage empty = frame.toImage().convertToFormat(QImage::Format_RGB32);
    for (const char* family : {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono", "DejaVu Serif Condensed"}) {
        SCOPED_TRACE(family);
        QPixmap picture(frame.size());
        FontList::drawSample(picture, QLatin1String(family), FontList::sampleSize(QLatin1String(family), frame.size()));
        const QImage drawn = picture.toImage().convertToFormat(QImage::Format_RGB32);
        int inkPixels = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                if (drawn.pixel(x, y) == empty.pixel(x, y))
                    continue;
                ++inkPixels;
                EXPECT_TRUE(x >= 4 && x < drawn.width() - 4 && y >= 2 && y < drawn.height() - 2)
                    << "ink at " << x << "," << y;
            }
        EXPECT_GT(inkPixels, 100) << "the letters are drawn";
    }
}
