/*
 * Lets the user pick a bit and edit a cut's depth, inset and optional depth per pass. A click and
 * setBit both lead to bitSelected, which records the bit, fills in its defaults and renews the
 * inset limits; the validators store their flags and then refresh the OK button. setBit belongs
 * before setDepth and setInset, since choosing a bit overwrites those fields while they are
 * enabled. exec renews the limits just before showing the dialog, and choice converts the fields
 * back to board units.
 */
#include "dialogs/cut/BitSelectDialog.h"
#include "dialogs/common/DialogUtil.h"
#include "foundation/ui/LengthField.h"
#include "dialogs/common/PassDepth.h"
#include "model/board/Board.h"
#include "model/cut/CutLimits.h"
#include "bits/Bit.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <limits>

// Handing the list to QListWidgetItem appends the entry and makes the list its owner. The bit is
// merely pointed to, so it must outlive the entry.
BitSelectDialog::BitEntry::BitEntry(QListWidget* list, Bit* b) : QListWidgetItem(list), bit(b)
{
    const QPixmap picture = b->thumb();
    setIcon(QIcon(picture));
    setText(b->name);
    setSizeHint(QSize(-1, picture.height() + 3));
}

QListWidget* BitSelectDialog::makeList(QWidget* page, const char* name)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(3);
    auto* list = new QListWidget(page);
    list->setObjectName(QLatin1String(name));
    list->setIconSize(QSize(100, 50));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // With scrolling per item the scroll bar counts rows, which setBit relies on when it scrolls
    // to a row number.
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    layout->addWidget(list);
    // A click makes the row current before it selects it, so the current
    // row alone does not say which bit the user chose: the selection does
    // (for clicks and keys alike).
    connect(list, &QListWidget::itemSelectionChanged, this, [this, list] {
        const QList<QListWidgetItem*> chosen = list->selectedItems();
        // The selection is empty when another list's choice or No Bit has cleared this one; that
        // must not reach bitSelected as a choice.
        if (!chosen.isEmpty())
            bitSelected(chosen.first());
    });
    // A double click (or Return on a row) is OK for the chosen bit: it
    // accepts only what OK would, never a depth or inset OK refuses.
    connect(list, &QListWidget::itemActivated, this, [this](QListWidgetItem*) {
        if (buttonOk->isEnabled())
            accept();
    });
    return list;
}

BitSelectDialog::BitSelectDialog(const Board* board, Face face, QWidget* parent, const char* name, bool modal)
    : VBitSelectDialog(parent, name, modal), m_board(board), m_face(face)
{
    if (board) {
        m_unitsPerMeasure = board->upm;
        m_unitsPerInch = board->unitsPerInch;
        m_metric = board->measureSystem == Centimeters;
    }

    // The names cross over: profileList sits on pilotPage, and macroList on profilePage.
    straightList = makeList(bitPage, "straightList");
    profileList = makeList(pilotPage, "profileList");
    macroList = makeList(profilePage, "macroList");
    for (Bit* b : Bit::bits()) {
        // A hidden bit gets no row, so setBit returns false for it and leaves the present choice
        // alone.
        if (b->hidden)
            continue;
        new BitEntry(listFor(b), b);
    }

    setCursor(Qt::ArrowCursor);
    if (board) {
        const QString unit = dialogutil::unitName(m_metric);
        carvingDepthUnitLabel->setText(unit);
        carvingInsetUnitLabel->setText(unit);
        maxPassDepthUnitLabel->setText(unit);
    }

    // Only straight bits are offered; the other lists stay built so that a
    // current macro or edge-profile bit is still found and kept.
    tabWidget->removeTab(tabWidget->indexOf(profilePage));
    // removeTab does not delete the page, so its list stays usable, but indexOf now gives -1 for
    // it; hence the index tests in setBit, allowPiloted, allowMacro and selectPilotPage.
    tabWidget->removeTab(tabWidget->indexOf(pilotPage));
}

BitSelectDialog::~BitSelectDialog() = default;

QListWidget* BitSelectDialog::listFor(const Bit* bit) const
{
    // Composite is tested first, so a composite bit goes to macroList even if isEdge holds too.
    if (bit->type == Bit::Composite)
        return macroList;
    if (bit->isEdge())
        return profileList;
    return straightList;
}

// Null clears the choice and counts as success, but leaves noBitChosen for noBit to set
// afterwards. A bit without a row gives false and changes nothing.
bool BitSelectDialog::setBit(Bit* bit)
{
    if (!bit) {
        for (QListWidget* l : {straightList, macroList, profileList})
            l->clearSelection();
        chosenBit = nullptr;
        return true;
    }
    for (QListWidget* l : {straightList, macroList, profileList})
        for (int row = 0; row < l->count(); ++row) {
            auto* entry = static_cast<BitEntry*>(l->item(row));
            if (entry->bit != bit)
                continue;
            {
                // With the list's signals held back, selecting the row does not trigger
                // bitSelected by itself; the direct call below runs it just once, even if the row
                // was selected already.
                const QSignalBlocker quiet(l);
                l->setCurrentItem(entry);
                entry->setSelected(true);
            }
            bitSelected(entry);
            // Aims to leave two rows in view above the chosen one: row 7 scrolls to 5, row 1 to 0.
            l->verticalScrollBar()->setValue(std::max(0, row - 2));
            chosenBit = bit;
            QWidget* page = l->parentWidget();
            if (tabWidget->indexOf(page) >= 0)
                tabWidget->setCurrentWidget(page);
            return true;
        }
    return false;
}

void BitSelectDialog::allowStraight(bool on)
{
    tabWidget->setTabEnabled(tabWidget->indexOf(bitPage), on);
}

void BitSelectDialog::allowPiloted(bool on)
{
    const int i = tabWidget->indexOf(pilotPage);
    if (i >= 0)
        tabWidget->setTabEnabled(i, on);
}

void BitSelectDialog::allowMacro(bool on)
{
    const int i = tabWidget->indexOf(profilePage);
    if (i >= 0)
        tabWidget->setTabEnabled(i, on);
}

void BitSelectDialog::selectPilotPage()
{
    if (tabWidget->indexOf(pilotPage) >= 0)
        tabWidget->setCurrentWidget(pilotPage);
}

int BitSelectDialog::exec()
{
    updateLimits();
    return VBitSelectDialog::exec();
}

void BitSelectDialog::bitSelected(QListWidgetItem* item)
{
    if (!item) {
        updateOkButton();
        return;
    }
    auto* entry = static_cast<BitEntry*>(item);
    QListWidget* own = listFor(entry->bit);
    if (item->listWidget() != own || !item->isSelected())
        return;
    // Keeps one selection across the three lists. Clearing a list runs its selection handler,
    // which ignores an empty selection, so bitSelected is not entered again.
    for (QListWidget* l : {straightList, macroList, profileList})
        if (l != own)
            l->clearSelection();
    chosenBit = entry->bit;
    noBitChosen = false;
    if (carvingDepthBox->isEnabled())
        lengthField::setValue(carvingDepthBox, inchesToUIUnits(chosenBit->defaultDepth()), 3);
    if (carvingInsetBox->isEnabled()) {
        lengthField::setValue(carvingInsetBox, chosenBit->defaultInset(), 3);
        updateInsetLimits();
    }
    updateOkButton();
}

void BitSelectDialog::help()
{
    dialogutil::openHelp(HelpTopic::Routing);
}

void BitSelectDialog::noBit()
{
    setBit(nullptr);
    noBitChosen = true;
    updateOkButton();
}

void BitSelectDialog::validateDepth(const QString&)
{
    const double v = lengthField::value(carvingDepthBox);
    // A disabled field counts as valid whatever it holds, so it cannot block OK. The slot reads
    // the field and not its argument, which is why updateDepthLimits can pass an empty string.
    depthValid = !carvingDepthBox->isEnabled() || CutLimits::carvingDepthFits(v, depthMaximum);
    dialogutil::showValidity(carvingDepthBox, depthValid);
    updateOkButton();
    // The pass maximum follows the depth just accepted; while the depth is refused, the pass
    // limits keep their last values.
    if (depthValid)
        updateMaxPassDepthLimits();
}

void BitSelectDialog::validateInset(const QString&)
{
    const double v = lengthField::value(carvingInsetBox);
    insetValid = insetMinimum <= v && v <= insetMaximum;
    dialogutil::showValidity(carvingInsetBox, insetValid);
    updateOkButton();
}

void BitSelectDialog::validateMaxPassDepth(const QString&)
{
    passDepthValid = passdepth::check(maxPassDepthCheckBox, maxPassDepthBox, passDepthMinimum, passDepthMaximum);
    updateOkButton();
}

void BitSelectDialog::maxPassDepthCheckBoxToggled(bool)
{
    passDepthValid = passdepth::toggled(maxPassDepthCheckBox, maxPassDepthBox, passDepthMinimum, passDepthMaximum);
    updateOkButton();
}

void BitSelectDialog::updateOkButton()
{
    // "No bit" is applied only when the user asked for it: a dialog that
    // opened without a bit waits for one (or for "No Bit").
    const bool bitSettled = chosenBit || (noBitChosen && !bitRequired);
    buttonOk->setEnabled(depthValid && passDepthValid && insetValid && bitSettled);
    buttonOk->setToolTip(bitSettled ? QString() : tr("Choose a bit in the list, or press No Bit"));
}

void BitSelectDialog::updateInsetLimits()
{
    // chosenBit can be null here, since exec renews the limits even when no bit was chosen.
    const CutLimits::Range r = CutLimits::bitInset(chosenBit, m_metric);
    insetMinimum = r.minimum;
    insetMaximum = r.maximum;
    validateInset(QString());
}

void BitSelectDialog::updateDepthLimits()
{
    // Without a board nothing bounds the depth.
    depthMaximum = m_board ? CutLimits::bitDepthMaximum(m_board->faceThickness(m_face), m_unitsPerInch,
                                                        m_unitsPerMeasure)
                           : std::numeric_limits<double>::infinity();
    validateDepth(QString());
}

void BitSelectDialog::updateMaxPassDepthLimits()
{
    passDepthMinimum = CutLimits::passDepthMinimum(m_unitsPerInch, m_unitsPerMeasure);
    // The depth entered caps a single pass: a depth of 0.5 allows passes up to 0.5, both in the
    // measure shown.
    passDepthMaximum = lengthField::value(carvingDepthBox);
    validateMaxPassDepth(QString());
}

void BitSelectDialog::updateLimits()
{
    updateInsetLimits();
    updateDepthLimits();
    updateMaxPassDepthLimits();
    // A disabled depth field takes pass depth and inset with it: choice then fills in neither
    // depth nor inset and hands back noPassDepth.
    if (!carvingDepthBox->isEnabled()) {
        maxPassDepthCheckBox->setChecked(false);
        maxPassDepthCheckBox->setEnabled(false);
        maxPassDepthBox->clear();
        carvingInsetBox->setEnabled(false);
        carvingInsetBox->clear();
    }
}

double BitSelectDialog::inchesToUIUnits(double inches) const
{
    return inches * CutLimits::unitFactor(m_metric);
}

void BitSelectDialog::setDepth(double boardUnits)
{
    // With 1000 units per measure, 250 board units show as 0.25, and choice multiplies that back
    // to 250.
    lengthField::setValue(carvingDepthBox, boardUnits / m_unitsPerMeasure, 3);
}

void BitSelectDialog::setInset(double boardUnits)
{
    lengthField::setValue(carvingInsetBox, boardUnits / m_unitsPerMeasure, 3);
}

void BitSelectDialog::setMaxPassDepth(double boardUnits)
{
    passdepth::fill(maxPassDepthCheckBox, maxPassDepthBox, boardUnits, m_unitsPerMeasure);
}

BitSelectDialog::Choice BitSelectDialog::choice() const
{
    Choice c;
    c.bit = chosenBit;
    // A depth that is disabled, empty or rejected by lengthField::valid is not filled in, so no
    // number is handed back for it.
    if (carvingDepthBox->isEnabled() && !carvingDepthBox->text().isEmpty() && lengthField::valid(carvingDepthBox))
        c.depth = lengthField::value(carvingDepthBox) * m_unitsPerMeasure;
    if (carvingInsetBox->isEnabled())
        c.inset = lengthField::value(carvingInsetBox) * m_unitsPerMeasure;
    c.maxPassDepth = passdepth::handBack(maxPassDepthCheckBox, maxPassDepthBox, m_unitsPerMeasure);
    return c;
}
