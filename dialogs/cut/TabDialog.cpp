/*
 * Prepares the tab form for a board, checks the choices and hands them back. prepare stores the
 * board's unit, resolution and thickness, adjusts the fields and validates them; exec does that
 * and then runs the form. User edits arrive at comboChanged, which rechecks the depth where needed
 * and updates the OK button. choice converts with the stored resolution, so prepare must have run
 * for the board in question.
 */
#include "dialogs/cut/TabDialog.h"
#include "dialogs/common/DialogUtil.h"
#include "foundation/ui/LengthField.h"
#include "model/cut/CutLimits.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

TabDialog::TabDialog(QWidget* parent, const char* name, bool modal) : VTabDialog(parent, name, modal)
{
    // activated reports the user's choices but not setCurrentIndex, so the setters below leave the
    // OK button as it is until prepare or an edit updates it.
    for (QComboBox* c : {tabStyleComboBox, tabWidthComboBox, tabHeightComboBox})
        connect(c, &QComboBox::activated, this, &TabDialog::comboChanged);
    connect(tabDepthFractionEdit, &QLineEdit::textChanged, this, &TabDialog::comboChanged);
    // Tabs hold routed cut-outs in the board: their help is the routing page.
    connect(buttonHelp, &QPushButton::clicked, this, [] { dialogutil::openHelp(HelpTopic::Tabs); });
}

int TabDialog::exec(bool metricBoard, int units, double thickness, bool reset)
{
    prepare(metricBoard, units, thickness, reset);
    return VTabDialog::exec();
}

void TabDialog::prepare(bool metricBoard, int units, double thickness, bool reset)
{
    // The depth keeps its length in board units on a board of another
    // resolution. Before the first run there is no earlier board: the field
    // holds what the opener put there for this one.
    if (!reset && m_ran && units != resolution && units > 0)
        lengthField::setValue(tabDepthFractionEdit,
                              lengthField::value(tabDepthFractionEdit) * resolution / units, 3);
    // The conversion above needs the old resolution, so it is replaced only now. A depth of 0.5 at
    // 1000 units becomes 1.0 at 500: 500 board units both times.
    metric = metricBoard;
    resolution = units;
    maxDepth = thickness;
    m_ran = true;
    if (reset) {
        tabStyleComboBox->setCurrentIndex(Wedge);
        tabWidthComboBox->setCurrentIndex(1);
        tabHeightComboBox->setCurrentIndex(1);
        // The thickness is in board units and the field in display units; a resolution of 0 gives
        // depth 0 instead of a division by zero.
        lengthField::setValue(tabDepthFractionEdit, units > 0 ? maxDepth / units : 0, 3);
        depthValid = true;
    }
    tabUnitsTextLabel->setText(metric ? tr("cm.") : tr("in."));
    // Changing the depth field above can already have triggered a check through textChanged,
    // against values not yet replaced. This one uses the new board and the final fields.
    validateDepth();
    updateOk();
}

int TabDialog::placeTabProfile() const
{
    return tabStyleComboBox->currentIndex();
}

void TabDialog::setPlaceTabProfile(int profile)
{
    // A value outside NoTabs to Flat, such as 7, selects NotChosen, which updateOk does not
    // accept.
    tabStyleComboBox->setCurrentIndex(profile >= NoTabs && profile <= Flat ? profile : NotChosen);
}

Dim TabDialog::placeTabWidth() const
{
    return CutLimits::tabItemLength(tabWidthComboBox->currentIndex());
}

Dim TabDialog::placeTabHeight() const
{
    return CutLimits::tabItemLength(tabHeightComboBox->currentIndex());
}

void TabDialog::setPlaceTabWidth(Dim width)
{
    tabWidthComboBox->setCurrentIndex(CutLimits::tabItemFor(width));
}

void TabDialog::setPlaceTabHeight(Dim height)
{
    tabHeightComboBox->setCurrentIndex(CutLimits::tabItemFor(height));
}

Dim TabDialog::placeTabDepth() const
{
    return Dim(lengthField::value(tabDepthFractionEdit));
}

void TabDialog::setPlaceTabDepth(Dim depth)
{
    lengthField::setValue(tabDepthFractionEdit, depth.value(), 3);
}

bool TabDialog::validateDepth()
{
    // The resolution goes along because maxDepth is in board units while the typed depth is in
    // display units.
    depthValid = CutLimits::tabDepthFits(maxDepth, resolution, lengthField::value(tabDepthFractionEdit),
                                         placeTabHeight());
    dialogutil::showValidity(tabDepthFractionEdit, depthValid);
    return depthValid;
}

void TabDialog::comboChanged()
{
    // sender() is null on a direct call; the depth is then not rechecked and only the OK button is
    // updated.
    const QObject* from = sender();
    if (from == tabHeightComboBox || from == tabDepthFractionEdit)
        validateDepth();
    updateOk();
}

void TabDialog::updateOk()
{
    const int style = tabStyleComboBox->currentIndex();
    // NoTabs needs no sizes, so it passes even with an invalid depth. The other styles need a
    // width and a height past list item 0, and a valid depth.
    buttonOk->setEnabled(style != NotChosen
                         && (style == NoTabs
                             || (tabWidthComboBox->currentIndex() != 0 && tabHeightComboBox->currentIndex() != 0
                                 && depthValid)));
}

TabDialog::Choice TabDialog::choice() const
{
    // Only the depth is scaled: 0.25 at a resolution of 1000 becomes 250. Width and height go out
    // as the lists give them.
    return Choice{placeTabProfile(), placeTabWidth(), placeTabHeight(), placeTabDepth().value() * resolution};
}
