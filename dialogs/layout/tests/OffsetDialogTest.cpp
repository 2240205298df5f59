// The copy offset dialog: the list of copies for each layout, the spacing
// raised by the carvings, the enabled states, and the preview's colours.
#include "foundation/ui/LengthField.h"
#include "tests/common/DialogTestUtil.h"
#include "dialogs/layout/OffsetDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QApplication>
#include <QTimer>

using namespace dialogtest;
using Copies = QList<OffsetDialog::CopyInfo>;

namespace {

class OffsetDialogTest : public DialogTest
{
};

} // namespace

TEST_F(OffsetDialogTest, CopyListForEachLayout)
{
    using L = OffsetDialog::Layout;
    const struct
    {
        const char* what;
        L layout;
        int upm;
        Copies copies;
    } cases[] = {
        {"two columns", L{2, 0, 1, 0, 0, false, false, false}, 128, {{128, 0}, {256, 0}}},
        {"reversed columns", L{3, 0, 1, 0, 0, false, true, false}, 128, {{-128, 0}, {-256, 0}, {-384, 0}}},
        {"rows only", L{0, 2, 0, 1, 0, false, false, false}, 50, {{0, 50}, {0, 100}}},
        {"alternating indent",
         L{1, 2, 1, 0.5, 0.2, true, false, false},
         100,
         {{100, 0}, {20, 50}, {120, 50}, {0, 100}, {100, 100}}},
        {"cumulative indent", L{0, 2, 1, 1, 0.25, false, false, false}, 100, {{25, 100}, {50, 200}}},
        // The reverse flags turn the whole position round, indent included.
        {"both reversed", L{1, 1, 1, 1, 0.5, false, true, true}, 10, {{-10, 0}, {-5, -10}, {-15, -10}}},
        // 0.3 x 128 + 0.5 = 38.9 cells, cut to 38.
        {"rounded spacing", L{1, 0, 0.3, 0, 0, false, false, false}, 128, {{38, 0}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OffsetDialog::offsets(c.layout, c.upm), c.copies) << c.what;
}

TEST_F(OffsetDialogTest, FieldsMakeTheList)
{
    OffsetDialog d;
    d.setPreviewSize(1000, 500, 100);
    // Nothing chosen: every entry and OK are off.
    EXPECT_FALSE(d.buttonOk->isEnabled());
    EXPECT_FALSE(d.hCountBox->isEnabled());
    EXPECT_FALSE(d.vIndentBox->isEnabled());
    d.hCheckbox->setChecked(true);
    d.vCheckbox->setChecked(true);
    EXPECT_TRUE(d.buttonOk->isEnabled());
    EXPECT_FALSE(d.vIndentBox->isEnabled());
    d.vIndentCheckbox->setChecked(true);
    EXPECT_TRUE(d.vIndentBox->isEnabled());
    EXPECT_TRUE(d.vIndentAltCheckbox->isEnabled());

    d.hCountBox->setValue(1);
    d.vCountBox->setValue(2);
    lengthField::setValue(d.hSpacingBox, 1, 3);
    lengthField::setValue(d.vSpacingBox, 0.5, 3);
    lengthField::setValue(d.vIndentBox, 0.2, 3);
    d.vIndentAltCheckbox->setChecked(true);
    EXPECT_EQ(d.copyList(), (Copies{{100, 0}, {20, 50}, {120, 50}, {0, 100}, {100, 100}}));
    // "Alternating" without "Indent": no shift at all.
    d.vIndentCheckbox->setChecked(false);
    EXPECT_EQ(d.vIndent(), 0);
    EXPECT_EQ(d.copyList(), (Copies{{100, 0}, {0, 50}, {100, 50}, {0, 100}, {100, 100}}));

    d.hCheckbox->setChecked(false);
    d.vCheckbox->setChecked(false);
    EXPECT_FALSE(d.buttonOk->isEnabled());
    EXPECT_EQ(d.hCopies(), 0);
    EXPECT_EQ(d.vCopies(), 0);
}

TEST_F(OffsetDialogTest, CarvingsRaiseTheSpacing)
{
    auto b = board(50, 100, Centimeters);
    OffsetDialog d(b.get());
    for (QLabel* l : {d.hSpacingUnits, d.vSpacingUnits, d.vIndentUnits})
        EXPECT_EQ(l->text(), QStringLiteral("cm"));
    d.setPreviewSize(1024, 512, 128);
    d.addPreviewObject(10, 10, 256, 128);
    EXPECT_EQ(d.hSpacingBox->text(), QStringLiteral("2.000"));
    EXPECT_EQ(d.vSpacingBox->text(), QStringLiteral("1.000"));
    d.addPreviewObject(300, 10, 64, 320);
    EXPECT_EQ(d.hSpacingBox->text(), QStringLiteral("2.000"));
    EXPECT_EQ(d.vSpacingBox->text(), QStringLiteral("2.500"));
}

// A 100 x 100 face drawn in a 100 x 100 pane: the carving in green at its
// place, its copy in yellow beside it, the face's wood colour elsewhere.
TEST_F(OffsetDialogTest, PreviewColours)
{
    OffsetDialog d;
    d.setPreviewSize(100, 100, 10);
    d.addPreviewObject(10, 20, 20, 10);
    d.hCheckbox->setChecked(true);
    lengthField::setValue(d.hSpacingBox, 5, 3); // 50 cells
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter p(&image);
        d.paintPreview(p, image.size());
    }
    EXPECT_EQ(image.pixelColor(15, 25), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(65, 25), QColor(Qt::yellow));
    EXPECT_EQ(image.pixelColor(90, 90), QColor(85, 34, 0));
    picture(d, QStringLiteral("dialogs-copy-offset"));
}

// The board's request run through the dialog: the face and carvings as
// given, the copies handed back in cells.
TEST_F(OffsetDialogTest, AskAnswersTheBoard)
{
    CarvingCommands::OffsetRequest request;
    request.face = QSize(1000, 500);
    request.upm = 100;
    request.objects = {QRect(10, 10, 100, 50)};
    std::vector<std::pair<Dim, Dim>> offsets;
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<OffsetDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->hSpacingBox->text(), QStringLiteral("1.000"));
        d->hCheckbox->setChecked(true);
        d->hCountBox->setValue(2);
        d->buttonOk->click();
    });
    ASSERT_TRUE(OffsetDialog::ask(request, nullptr, &offsets));
    ASSERT_EQ(offsets.size(), 2u);
    EXPECT_EQ(offsets[0].first.value(), 100);
    EXPECT_EQ(offsets[1].first.value(), 200);
    EXPECT_EQ(offsets[1].second.value(), 0);

    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(OffsetDialog::ask(request, nullptr, &offsets));
}
