// A picture of every dialog of the pattern editor, set up as a user meets
// it, kept as a test artifact (run under a virtual X server with the
// other pictures of this library, and offscreen with the rest).
#include "patterneditor/canvas/tests/CanvasTestUtil.h"
#include "patterneditor/settings/PatternSettings.h"
#include "patterneditor/ui/dialogs/CanvasSizeDialog.h"
#include "patterneditor/ui/dialogs/ColorizationDlg.h"
#include "patterneditor/ui/dialogs/FilterDlg.h"
#include "patterneditor/ui/dialogs/LevelingDlg.h"
#include "patterneditor/ui/dialogs/PatternDiagnosticsDialog.h"
#include "patterneditor/ui/dialogs/PatternSettingsDialog.h"
#include "tests/common/Screenshot.h"
#include "tests/common/Wait.h"

#include <QTabWidget>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

using namespace canvastest;

namespace {

// A dome centred at 100, 60 with a radius of 55, which stays clear of the edges of the 200 x 120
// map. The centre is 14000 + (100 % 9) * 40 = 14040 high; at distance 54 the slope is still at
// 3200 plus a ripple of at most 320, and from 55 on the height is 0.
int dome(int x, int y)
{
    const double d = std::hypot(x - 100.0, y - 60.0);
    return d < 55 ? int(14000 * (1 - d / 70) + (x % 9) * 40) : 0;
}

// Shows a dialog without blocking, waits for it to appear and saves its image. A failed ASSERT
// leaves only this function, so the test goes on to the next dialog.
void picture(QWidget* w, const char* name)
{
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    // Lets pending layout and paint events run before the grab.
    QApplication::processEvents();
    const QImage image = w->grab().toImage();
    EXPECT_FALSE(image.isNull());
    EXPECT_FALSE(screenshot::save(image, QString::fromLatin1(name)).isEmpty()) << name;
}

} // namespace

TEST(DialogPictures, PixelsOfEachDialog)
{
    TestCanvas s(200, 120, dome);
    // Set before readSettings, which takes the values for the settings dialog from this canvas.
    s.canvas.name = QStringLiteral("dome");
    s.canvas.description = QStringLiteral("A round boss for a cabinet door");

    FilterDlg filter;
    ASSERT_TRUE(filter.start(&s.canvas, Filter::Blur, 0.25));
    filter.setValue(4);
    picture(&filter, "pattern_filter_dialog");
    filter.reject();
    // The canvas is shared by the later dialogs, so the test waits until no filter is running on
    // it.
    ASSERT_TRUE(testutil::waitFor([&] { return !s.canvas.filterRunning(); }));

    CanvasSizeDialog size;
    CanvasEdit::SizeInches inches;
    ASSERT_TRUE(s.canvas.sizeInches(inches));
    size.setPatternSize(inches.patternWidth, inches.patternHeight);
    size.setWidth(inches.canvasWidth);
    size.setHeight(inches.canvasHeight);
    picture(&size, "pattern_canvas_size_dialog");

    PatternSettings values;
    ASSERT_TRUE(readSettings(s.canvas, values));
    PatternSettingsDialog settings;
    settings.setSettings(values);
    picture(&settings, "pattern_settings_dialog");
    // Page 1 is the histogram page, added after the settings page; the same dialog is pictured a
    // second time.
    settings.settingTabs->setCurrentIndex(1);
    picture(&settings, "pattern_settings_depth_curve");

    PatternDiagnosticsDialog diagnostics;
    diagnostics.setPattern(s.canvas.render(false));
    picture(&diagnostics, "pattern_diagnostics_dialog");

    ColorizationDlg colorization;
    picture(&colorization, "pattern_colorization_dialog");

    LevelingDlg leveling;
    // The dialog must be attached first, since doLeveling is what opens it.
    leveling.attach(&s.canvas);
    s.canvas.doLeveling(QPoint(100, 60));
    ASSERT_TRUE(leveling.isVisible());
    picture(&leveling, "pattern_leveling_dialog");
    // Ends the levelling that doLeveling began on the canvas.
    leveling.reject();
}
