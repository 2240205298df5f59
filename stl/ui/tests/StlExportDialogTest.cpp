// The STL export settings dialog: its starting values and slider steps, the
// field and slider kept in step, Return never closing it, and its picture.
#include "stl/ui/StlExportDialog.h"
#include "tests/common/Screenshot.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QtTest/QTest>
#include <gtest/gtest.h>

TEST(StlExportDialog, StartingValuesAndSliderSteps)
{
    StlExportDialog d(StlExportDialog::initialTrianglesFor(501, 301), 1, 0.005);
    EXPECT_EQ(d.windowTitle(), "Pattern to STL Export Settings");
    EXPECT_EQ(d._initialTrianglesEdit->text(), "300000"); // 2 x 500 x 300
    EXPECT_FALSE(d._initialTrianglesEdit->isEnabled());
    EXPECT_TRUE(d._initialTrianglesEdit->isReadOnly());
    EXPECT_EQ(d._targetTrianglesEdit->text(), "1");
    EXPECT_EQ(d._maxErrorEdit->text(), "0.005");
    EXPECT_EQ(d.targetTriangles(), 1u);
    EXPECT_DOUBLE_EQ(d.maxError(), 0.005);
    EXPECT_EQ(d._triangleSlider->minimum(), 1);
    EXPECT_EQ(d._triangleSlider->maximum(), 300000);
    EXPECT_EQ(d._triangleSlider->value(), 1);
    EXPECT_GE(d.width(), 480);
    EXPECT_GE(d.height(), 240);
    EXPECT_TRUE(d.isModal());
    EXPECT_TRUE(d.buttonOk->isDefault());

    struct Case
    {
        unsigned initial;
        int line, page;
    } cases[] = {{300000, 3000, 30000}, {101, 1, 10}, {100, 1, 10}, {11, 1, 1}, {10, 1, 1}, {1, 1, 1}};
    for (const Case& c : cases) {
        StlExportDialog s(c.initial, 1, 0.005);
        EXPECT_EQ(s._triangleSlider->singleStep(), c.line) << c.initial;
        EXPECT_EQ(s._triangleSlider->pageStep(), c.page) << c.initial;
    }
    // Six significant digits, the shorter form.
    EXPECT_EQ(StlExportDialog(10, 1, 0.000012345678)._maxErrorEdit->text(), "1.23457e-05");
    EXPECT_EQ(StlExportDialog(10, 1, 2.5)._maxErrorEdit->text(), "2.5");
    EXPECT_EQ(StlExportDialog::initialTrianglesFor(1, 10), 0u);
}

namespace {

void typeInto(QLineEdit* edit, const QString& text, Qt::Key key = Qt::Key_Return)
{
    edit->setText(text);
    QTest::keyClick(edit, key);
}

} // namespace

TEST(StlExportDialog, TheTargetFieldAndTheSliderStayInStep)
{
    StlExportDialog d(1000, 1, 0.005);
    d.show();
    // Above the initial count: the slider stops at its end and writes the
    // clamped value back.
    typeInto(d._targetTrianglesEdit, QStringLiteral("5000"));
    EXPECT_EQ(d._triangleSlider->value(), 1000);
    EXPECT_EQ(d._targetTrianglesEdit->text(), "1000");
    EXPECT_EQ(d.targetTriangles(), 1000u);
    EXPECT_TRUE(d.isVisible()); // Return did not accept
    EXPECT_EQ(d.result(), 0);
    // The slider already at its end does not move: the typed value stays.
    typeInto(d._targetTrianglesEdit, QStringLiteral("7000"), Qt::Key_Enter);
    EXPECT_EQ(d._triangleSlider->value(), 1000);
    EXPECT_EQ(d._targetTrianglesEdit->text(), "7000");
    EXPECT_EQ(d.targetTriangles(), 7000u);
    // No number (or 0) moves the slider to 1, which then shows in the field.
    typeInto(d._targetTrianglesEdit, QStringLiteral("lots"));
    EXPECT_EQ(d._triangleSlider->value(), 1);
    EXPECT_EQ(d._targetTrianglesEdit->text(), "1");
    EXPECT_EQ(d.targetTriangles(), 1u);
    typeInto(d._targetTrianglesEdit, QStringLiteral("0"));
    EXPECT_EQ(d._triangleSlider->value(), 1);
    EXPECT_EQ(d.targetTriangles(), 0u); // the slider stood at 1 already
    // The slider writes the field.
    d._triangleSlider->setValue(250);
    EXPECT_EQ(d._targetTrianglesEdit->text(), "250");
    EXPECT_EQ(d.targetTriangles(), 250u);
    // Typing alone changes nothing until Return, Enter or leaving the field.
    d._targetTrianglesEdit->setText(QStringLiteral("400"));
    EXPECT_EQ(d.targetTriangles(), 250u);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(d._targetTrianglesEdit, &out);
    EXPECT_EQ(d.targetTriangles(), 400u);
    EXPECT_EQ(d._triangleSlider->value(), 400);
    EXPECT_TRUE(d.isVisible());

    screenshot::save(d.grab().toImage(), QStringLiteral("stl-export-settings"));
}

TEST(StlExportDialog, TheMaximumErrorIsReadOnReturnOrLeavingTheField)
{
    StlExportDialog d(1000, 10, 0.005);
    d.show();
    typeInto(d._maxErrorEdit, QStringLiteral("0.02"));
    EXPECT_DOUBLE_EQ(d.maxError(), 0.02);
    EXPECT_TRUE(d.isVisible());
    typeInto(d._maxErrorEdit, QStringLiteral("abc"), Qt::Key_Enter);
    EXPECT_EQ(d.maxError(), 0.0);
    d._maxErrorEdit->setText(QStringLiteral("1e-3"));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(d._maxErrorEdit, &out);
    EXPECT_DOUBLE_EQ(d.maxError(), 0.001);
    // OK accepts.
    QTest::mouseClick(d.buttonOk, Qt::LeftButton);
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    EXPECT_EQ(d.targetTriangles(), 10u);
}
