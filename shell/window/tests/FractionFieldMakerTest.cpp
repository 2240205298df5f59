// The dialogs' length fields once the shell gave them its own field: the
// new-board dialog takes fractions typed key by key.
#include "dialogs/board/NewDialog.h"
#include "widgets/FractionEdit.h"
#include "widgets/FractionFieldMaker.h"
#include "shell/window/tests/ShellTestUtil.h"

#include <QPushButton>
#include <QTest>

TEST(FractionFieldMaker, TheDialogsGetTheProgramsLengthField)
{
    shelltest::PrivateHome home;
    shelltest::BoxRecorder boxes;
    // A field made before the shell's maker is installed keeps working.
    std::unique_ptr<QLineEdit> early(lengthField::create(nullptr, "early"));
    FractionFieldMaker::installDefault();
    lengthField::setValue(early.get(), 2.5, 3);
    EXPECT_DOUBLE_EQ(lengthField::value(early.get()), 2.5);
    {
        NewDialog d;
        d.show();
        for (QLineEdit* f : {d.widthBox, d.heightBox, d.depthBox, d.lengthBox, d.diameterBox, d.partOffBox})
            ASSERT_TRUE(qobject_cast<FractionEdit*>(f)) << f->objectName().toStdString();
        QTest::keyClicks(d.widthBox, QStringLiteral("24 1/2"));
        QTest::keyClicks(d.heightBox, QStringLiteral("-6")); // no minus sign
        QTest::keyClicks(d.depthBox, QStringLiteral("3/4"));
        EXPECT_EQ(d.heightBox->text(), QStringLiteral("6"));
        d.buttonOk->click();
        EXPECT_TRUE(boxes.boxes.isEmpty());
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.width, 3136); // 24.5 in at 128 units per inch
        EXPECT_EQ(d.height, 768);
        EXPECT_EQ(d.depth, 96);
    }
    NewDialog again;
    EXPECT_EQ(again.widthBox->text(), QStringLiteral("24.500"));
    EXPECT_EQ(again.depthBox->text(), QStringLiteral("0.750"));
    LengthFieldMaker::install(nullptr);
}
