/*
 * Exercises PuffDialog through its public widgets: the controls are set by clicks, values or
 * setSurface, and the outcome is read back from the widgets or from the PuffSurface that surface
 * returns. The cases cover the defaults, metric units, the slider's round trip through radians,
 * the greyed angle, reuse or replacement of a carving's surface, and closing.
 */
#include "relief/ui/PuffDialog.h"
#include "relief/surface/PuffSurface.h"
#include "relief/surface/tests/SurfaceTestUtil.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QValidator>
#include <gtest/gtest.h>

using surfacetest::Region;

namespace {

// Converts to QImage because QPixmap has no comparison operator, while QImage compares by content.
QImage picture(const QLabel* label)
{
    return label->pixmap().toImage();
}

} // namespace

TEST(PuffDialog, FormAndDefaults)
{
    PuffDialog d(nullptr, false);
    EXPECT_EQ(d.objectName(), QStringLiteral("VPuffDialog"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Puffing Options"));
    // A lower bound, not an exact size: the form grows when the fonts in use need more room.
    EXPECT_GE(d.width(), 289);
    EXPECT_GE(d.height(), 353);
    EXPECT_EQ(d.profileGroup->title(), QStringLiteral("Profile"));
    EXPECT_EQ(d.profileGroup->objectName(), QStringLiteral("profileGroup"));
    const struct
    {
        QRadioButton* button;
        const char* text;
        int id;
    } buttons[] = {{d.noneButton, "None", 4}, {d.curveButton, "Curve", 2}, {d.bevelButton, "Bevel", 1},
        {d.flatButton, "Flat", 0}, {d.bubbleButton, "Bubble", 3}};
    for (const auto& b : buttons) {
        EXPECT_EQ(b.button->text(), QLatin1String(b.text));
        EXPECT_EQ(d.profileButtons->id(b.button), b.id);
    }
    EXPECT_EQ(d.profile(), PuffSurface::Curve);
    EXPECT_EQ(d.angleSlider->minimum(), 0);
    EXPECT_EQ(d.angleSlider->maximum(), 90);
    EXPECT_EQ(d.angleSlider->pageStep(), 15);
    EXPECT_EQ(d.angleSlider->value(), 45);
    EXPECT_TRUE(d.angleSlider->isEnabled());
    EXPECT_EQ(d.heightEdit->text(), QStringLiteral("0.500"));
    EXPECT_EQ(d.heightUnitLabel->text(), QStringLiteral("in"));
    EXPECT_EQ(d.buttonHelp->text(), QStringLiteral("&Help"));
    EXPECT_EQ(d.buttonHelp->shortcut(), QKeySequence(Qt::Key_F1));
    for (const QLabel* l : {d.curvePixmapLabel, d.bevelPixmapLabel, d.flatPixmapLabel, d.bubblePixmapLabel,
             d.steepAnglePixmapLabel, d.shallowAnglePixmapLabel})
        EXPECT_EQ(l->pixmap().size(), QSize(32, 32)) << l->objectName().toStdString();

    // The validator takes 0 to 1 inch.
    QString text = QStringLiteral("1.5");
    // validate takes text and position by reference, so both have to be variables. A validator may
    // answer Intermediate or Invalid for a value out of range, so the test asks just for something
    // other than Acceptable.
    int pos = 0;
    EXPECT_NE(d.heightEdit->validator()->validate(text, pos), QValidator::Acceptable);
    text = QStringLiteral("0.75");
    EXPECT_EQ(d.heightEdit->validator()->validate(text, pos), QValidator::Acceptable);

    // A carving without a puffed surface: the defaults go into a new one.
    Region carving(surfacetest::box(4, 4, 0, 0, 4, 4));
    d.setSurface(QelPtrToConst<Surface>());
    QelPtr<PuffSurface> s = d.surface(&carving);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->mode, PuffSurface::Curve);
    EXPECT_FLOAT_EQ(s->height, 0.5f);
    // 45 degrees is pi/4; the tolerance leaves room for a float, whose nearest value is about 2e-8
    // off.
    EXPECT_NEAR(s->angle, 0.7853981633974483, 1e-7);
    EXPECT_EQ(s->region, &carving);
    EXPECT_TRUE(s->regenerate);
}

// The surface's height stays in inches whatever the dialog shows: 0.5 appears as 0.5 * 2.54 =
// 1.270 cm, and 2.54 cm entered comes back as 1.0.
TEST(PuffDialog, MetricUnits)
{
    PuffDialog d(nullptr, true);
    EXPECT_EQ(d.heightUnitLabel->text(), QStringLiteral("cm"));
    EXPECT_EQ(d.heightEdit->text(), QStringLiteral("1.270"));
    auto* puff = new PuffSurface();
    puff->height = 0.5f;
    QelPtr<Surface> held(puff);
    d.setSurface(held);
    EXPECT_EQ(d.heightEdit->text(), QStringLiteral("1.270"));
    d.heightEdit->setText(QStringLiteral("2.54"));
    Region carving(surfacetest::box(4, 4, 0, 0, 4, 4));
    EXPECT_FLOAT_EQ(d.surface(&carving)->height, 1.0f);
}

// Degrees go to radians in the surface and back to the slider; truncating instead of rounding
// could lose a degree when the stored angle falls just below the whole value.
TEST(PuffDialog, EverySliderValueComesBack)
{
    PuffDialog d(nullptr, false);
    Region carving(surfacetest::box(4, 4, 0, 0, 4, 4));
    for (int v = 0; v <= 90; ++v) {
        d.angleSlider->setValue(v);
        QelPtr<PuffSurface> s = d.surface(&carving);
        // Moves the slider away first, so that the match below proves setSurface set it. For 45
        // the detour is 0, since 45 would leave it in place.
        d.angleSlider->setValue(v == 45 ? 0 : 45);
        // A second QelPtr from the raw pointer relies on the count being kept in the object
        // itself, shared with s.
        d.setSurface(QelPtr<Surface>(s.data()));
        EXPECT_EQ(d.angleSlider->value(), v);
    }
}

TEST(PuffDialog, BevelGreysTheAngle)
{
    PuffDialog d(nullptr, false);
    const QImage steep = picture(d.steepAnglePixmapLabel);
    const QImage shallow = picture(d.shallowAnglePixmapLabel);
    // click sends clicked as well as toggled, as a user's press does; setChecked would send
    // toggled alone.
    d.bevelButton->click();
    EXPECT_EQ(d.profile(), PuffSurface::Wedge);
    EXPECT_FALSE(d.angleSlider->isEnabled());
    EXPECT_NE(picture(d.steepAnglePixmapLabel), steep) << "the grey pictures";
    EXPECT_NE(picture(d.shallowAnglePixmapLabel), shallow);
    d.flatButton->click();
    EXPECT_TRUE(d.angleSlider->isEnabled());
    EXPECT_EQ(picture(d.steepAnglePixmapLabel), steep);
    EXPECT_EQ(picture(d.shallowAnglePixmapLabel), shallow);

    // A bevel surface shown in the dialog greys the slider too.
    auto* puff = new PuffSurface();
    puff->mode = PuffSurface::Wedge;
    d.setSurface(QelPtr<Surface>(puff));
    EXPECT_FALSE(d.angleSlider->isEnabled());
}

TEST(PuffDialog, BubbleSwitchMakesANewSurface)
{
    PuffDialog d(nullptr, false);
    Region carving(surfacetest::box(4, 4, 0, 0, 4, 4));
    auto* curve = new PuffSurface();
    carving.surface = QelPtr<Surface>(curve);
    d.setSurface(carving.surface);

    d.flatButton->click();
    QelPtr<PuffSurface> same = d.surface(&carving);
    EXPECT_EQ(same.data(), curve) << "changed in place";
    EXPECT_EQ(curve->mode, PuffSurface::Flat);

    d.bubbleButton->click();
    QelPtr<PuffSurface> bubble = d.surface(&carving);
    EXPECT_NE(bubble.data(), curve) << "the bubble needs another map";
    EXPECT_EQ(bubble->mode, PuffSurface::Bubble);
    // Making the bubble leaves the old surface as it was; the carving still holds it.
    EXPECT_EQ(curve->mode, PuffSurface::Flat);

    carving.surface = QelPtr<Surface>(bubble.data());
    // Bubble to Bubble keeps the surface; it is the change of map that calls for a new one.
    QelPtr<PuffSurface> again = d.surface(&carving);
    EXPECT_EQ(again.data(), bubble.data());
    d.curveButton->click();
    EXPECT_NE(d.surface(&carving).data(), bubble.data()) << "leaving Bubble";
}

TEST(PuffDialog, ButtonsCloseTheDialog)
{
    PuffDialog d(nullptr, false);
    QSignalSpy accepted(&d, &QDialog::accepted);
    QSignalSpy rejected(&d, &QDialog::rejected);
    // show, unlike exec, starts no event loop of its own, so the clicks below can run. OK hides
    // the dialog, hence the second show before Cancel.
    d.show();
    d.buttonHelp->click();
    EXPECT_TRUE(d.isVisible()) << "help is connected to nothing";
    d.buttonOk->click();
    EXPECT_EQ(accepted.count(), 1);
    d.show();
    d.buttonCancel->click();
    EXPECT_EQ(rejected.count(), 1);
}
