/*
 * Fills the cut-out fields from board units, checks them against the limits of the board and bit,
 * and converts them back. The fields are filled first; exec then calls prepare, which takes the
 * units from the board, relabels the lists and recomputes the limits. Each check sets one of three
 * flags, passDepthValid, insetValid and cutsThrough, and updateOkButton enables OK only when all
 * three hold. A list whose value varies carries an extra empty item on top, which shifts its
 * indices by one, so they are read and set through showValue and shown.
 */
#include "dialogs/cut/CutOutDialog.h"
#include "dialogs/common/DialogUtil.h"
#include "foundation/ui/LengthField.h"
#include "dialogs/common/PassDepth.h"
#include "foundation/settings/QelSettings.h"
#include "model/board/Board.h"
#include "model/cut/CutLimits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

// The lists as they read on inch and on metric boards, the same values at
// the same indices.
QStringList spacingTexts(bool metric)
{
    if (metric)
        return {CutOutDialog::tr("3 Tabs / meter"),  CutOutDialog::tr("7 Tabs / meter"),
                CutOutDialog::tr("10 Tabs / meter"), CutOutDialog::tr("13 Tabs / meter"),
                CutOutDialog::tr("16 Tabs / meter"), CutOutDialog::tr("20 Tabs / meter"),
                CutOutDialog::tr("23 Tabs / meter"), CutOutDialog::tr("26 Tabs / meter")};
    QStringList t{CutOutDialog::tr("1 Tab / Foot")};
    for (int i = 2; i <= 8; ++i)
        t.append(CutOutDialog::tr("%1 Tabs / Foot").arg(i));
    return t;
}

QStringList heightTexts(bool metric)
{
    if (metric)
        return {CutOutDialog::tr("1.6 mm"), CutOutDialog::tr("3.2 mm"), CutOutDialog::tr("4.8 mm"),
                CutOutDialog::tr("6.4 mm")};
    return {CutOutDialog::tr("1 / 16 Inch"), CutOutDialog::tr("1 / 8 Inch"), CutOutDialog::tr("3 / 16 Inch"),
            CutOutDialog::tr("1 / 4 Inch")};
}

// Whether a list of n values shows the empty "values differ" item on top.
bool hasBlank(const QComboBox* box, int n)
{
    return box->count() == n + 1 && box->itemText(0).isEmpty();
}

void refill(QComboBox* box, const QStringList& texts)
{
    // Both are read before clear() drops them. The index, blank item included, stays right because
    // the two unit versions share one order: without a blank, index 3 is 4 tabs per foot and also
    // 13 tabs per meter.
    const bool blank = hasBlank(box, int(texts.size()));
    const int current = box->currentIndex();
    // Keeps the index changes of the rebuilding from reaching slots connected to the box.
    const QSignalBlocker quiet(box);
    box->clear();
    if (blank)
        box->addItem(QString());
    box->addItems(texts);
    box->setCurrentIndex(current);
}

// Shows value index `index` of a list of n values, or the empty item.
void showValue(QComboBox* box, int n, int index, bool varies)
{
    const bool blank = hasBlank(box, n);
    if (varies) {
        // Inserting only when there is no blank yet keeps repeated calls from stacking empty
        // items, which would break the count test in hasBlank.
        if (!blank)
            box->insertItem(0, QString());
        box->setCurrentIndex(0);
        return;
    }
    if (blank)
        box->removeItem(0);
    box->setCurrentIndex(index);
}

// The value index a list shows, or nothing for the empty item.
std::optional<int> shown(const QComboBox* box, int n)
{
    int i = box->currentIndex();
    if (hasBlank(box, n)) {
        if (i == 0)
            return std::nullopt;
        // With the blank on top the values start at item 1, so item 3 is value index 2.
        --i;
    }
    return i < 0 ? std::nullopt : std::optional<int>(i);
}

} // namespace

CutOutDialog::CutOutDialog(QWidget* parent, const char* name, bool modal) : VCutOutDialog(parent, name, modal)
{
}

void CutOutDialog::prepare(const Board* board, Face face)
{
    // The board, face and unit members must be set before updateLimits, which reads them. Without
    // a board the scales fall back to 1 and validateDepth reports that the bit does not cut
    // through.
    m_board = board;
    m_face = face;
    const bool metric = board && board->measureSystem == Centimeters;
    m_unitsPerMeasure = board ? board->upm : 1;
    m_unitsPerInch = board ? board->unitsPerInch : 1;
    m_unitFactor = CutLimits::unitFactor(metric);
    const QString unit = dialogutil::unitName(metric);
    maxPassDepthUnitLabel->setText(unit);
    insetUnitLabel->setText(unit);
    refill(tabSpacingCombo, spacingTexts(metric));
    refill(tabHeightCombo, heightTexts(metric));
    updateLimits();
}

int CutOutDialog::exec(const Board* board, Face face)
{
    prepare(board, face);
    const int result = VCutOutDialog::exec();
    // Only the board pointer is dropped. The unit scale stays, so choice() can still convert the
    // fields after the run.
    forgetBoard();
    return result;
}

void CutOutDialog::setMinimumTabs(int tabs, bool varies)
{
    showValue(minimumTabsCombo, 8, tabs, varies);
}

void CutOutDialog::setTabSpacing(int tabsPerFoot, bool varies)
{
    // The list starts at 1 tab per foot, so 5 tabs sit at index 4; choice() adds the 1 back.
    showValue(tabSpacingCombo, 8, tabsPerFoot - 1, varies);
}

void CutOutDialog::setTabHeight(int height, bool varies)
{
    showValue(tabHeightCombo, 4, height, varies);
}

void CutOutDialog::setInset(double boardUnits, double unitsPerMeasure)
{
    // The scale is passed in because the fields may be filled before prepare has set
    // m_unitsPerMeasure. It must match the board given to exec, since choice() multiplies by that
    // board's scale: at 1000 units per measure, 125 units show as 0.125 and come back as 125.
    lengthField::setValue(insetFractionEdit, boardUnits / unitsPerMeasure, 3);
}

void CutOutDialog::setMaxPassDepth(double boardUnits, double unitsPerMeasure)
{
    passdepth::fill(maxPassDepthCheckBox, maxPassDepthFractionEdit, boardUnits, unitsPerMeasure);
}

void CutOutDialog::setCutBit(const Bit* bit)
{
    cuttingBitComboBox->setCurrentIndex(CutLimits::cutOutBitIndex(bit));
}

CutOutDialog::Choice CutOutDialog::choice() const
{
    Choice c;
    c.minimumTabs = shown(minimumTabsCombo, 8);
    if (const auto s = shown(tabSpacingCombo, 8))
        c.tabSpacing = *s + 1;
    c.tabHeight = shown(tabHeightCombo, 4);
    // An emptied field leaves the inset out of the choice, while a typed 0 is handed back as a
    // real inset of 0.
    if (!insetFractionEdit->text().isEmpty())
        c.inset = lengthField::value(insetFractionEdit) * m_unitsPerMeasure;
    c.maxPassDepth = passdepth::handBack(maxPassDepthCheckBox, maxPassDepthFractionEdit, m_unitsPerMeasure);
    c.cutBit = CutLimits::cutOutBit(cuttingBitComboBox->currentIndex());
    c.projectDefault = projectDefaultCheckBox->isChecked();
    c.globalDefault = globalDefaultCheckBox->isChecked();
    return c;
}

void CutOutDialog::storeGlobalDefaults(const Choice& c)
{
    // Values left out of the choice are not written, so their stored defaults remain. The
    // globalDefault flag is not tested here; calling this is the caller's decision.
    QelSettings settings;
    if (c.minimumTabs)
        settings.writeEntry(QLatin1String(defaultMinimumTabsKey), *c.minimumTabs);
    if (c.tabSpacing)
        settings.writeEntry(QLatin1String(defaultTabSpacingKey), *c.tabSpacing);
    if (c.tabHeight)
        settings.writeEntry(QLatin1String(defaultTabHeightKey), *c.tabHeight);
}

void CutOutDialog::updateInsetLimits()
{
    // A unit factor other than 1 is taken to mean a metric board, here and in validateDepth.
    const CutLimits::Range r = CutLimits::cutOutInset(m_unitFactor != 1);
    insetMinimum = r.minimum;
    insetMaximum = r.maximum;
    // The slot ignores its text argument and reads the field itself, so an empty string serves to
    // recheck it after a change of limits.
    validateInset(QString());
}

void CutOutDialog::updateMaxPassDepthLimits()
{
    passDepthMinimum = CutLimits::passDepthMinimum(m_unitsPerInch, m_unitsPerMeasure);
    // Without a board the last maximum is kept, as no face thickness can be read.
    if (m_board)
        passDepthMaximum = CutLimits::cutOutPassDepthMaximum(m_board->faceThickness(m_face), m_unitsPerMeasure);
    validateMaxPassDepth(QString());
}

void CutOutDialog::validateDepth()
{
    const Bit* bit = CutLimits::cutOutBit(cuttingBitComboBox->currentIndex());
    // There is no depth field to check: what counts is whether the chosen bit gets through the
    // thickness of the face. No board counts as not cutting through, which shows the label and
    // disables OK.
    cutsThrough = m_board && CutLimits::cutsThrough(bit, m_board->faceThickness(m_face), m_unitsPerMeasure,
                                                    m_unitFactor != 1);
    boardTooThickLabel->setVisible(!cutsThrough);
    updateOkButton();
}

void CutOutDialog::updateLimits()
{
    updateInsetLimits();
    updateMaxPassDepthLimits();
    validateDepth();
}

void CutOutDialog::validateInset(const QString&)
{
    const double v = lengthField::value(insetFractionEdit);
    insetValid = insetMinimum <= v && v <= insetMaximum;
    dialogutil::showValidity(insetFractionEdit, insetValid);
    updateOkButton();
}

void CutOutDialog::validateMaxPassDepth(const QString&)
{
    passDepthValid =
        passdepth::check(maxPassDepthCheckBox, maxPassDepthFractionEdit, passDepthMinimum, passDepthMaximum);
    updateOkButton();
}

void CutOutDialog::maxPassDepthCheckBoxToggled(bool)
{
    passDepthValid = passdepth::toggled(maxPassDepthCheckBox, maxPassDepthFractionEdit, passDepthMinimum, passDepthMaximum);
    updateOkButton();
}

void CutOutDialog::bitChanged(int)
{
    // The pass depth limits come from the board and its units, not from the bit, so they need no
    // update here.
    updateInsetLimits();
    validateDepth();
}

void CutOutDialog::updateOkButton()
{
    buttonOk->setEnabled(passDepthValid && insetValid && cutsThrough);
}
