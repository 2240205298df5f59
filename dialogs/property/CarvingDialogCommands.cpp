/*
 * Runs the dialogs for bit, profile, tabs, cutout and edge rout on behalf of the property panel. A
 * command fills its dialog from remembered panel values, the board or an existing cut, and once
 * accepted turns the choice into a CarvingInfo that goes to the panel's sendCarvingInfo. In the
 * other direction, the panel's carvingInfoShown signal drives showRecord, which loads the shown
 * values into the cutout and tab dialogs. Those two are created on first use and kept, whereas the
 * others live for a single run. Without a board no dialog is opened.
 */
#include "dialogs/property/CarvingDialogCommands.h"
#include "foundation/ui/LengthField.h"
#include "dialogs/cut/BitSelectDialog.h"
#include "dialogs/cut/CarvingCutDialog.h"
#include "dialogs/cut/CutOutDialog.h"
#include "dialogs/cut/TabDialog.h"
#include "dialogs/property/PropertyPanel.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "model/document/DocumentController.h"
#include "bits/Bit.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {
constexpr double kNoMaximum = 65535;

// Callers divide by the result, so a missing board or a upm of zero or less gives 1.
int unitFactor(const Board* b)
{
    return b && b->upm > 0 ? b->upm : 1;
}
bool metric(const Board* b)
{
    return b && b->measureSystem == Centimeters;
}
} // namespace

CarvingDialogCommands::CarvingDialogCommands(PropertyPanel& panel, QWidget* window)
    : QObject(window), m_panel(panel), m_window(window)
{
    connect(&panel, &PropertyPanel::carvingInfoShown, this, &CarvingDialogCommands::showRecord);
}

CarvingDialogCommands::~CarvingDialogCommands()
{
    delete m_cutOut;
    delete m_tabs;
}

DocumentController* CarvingDialogCommands::document() const
{
    return m_panel.document();
}

const Board* CarvingDialogCommands::board() const
{
    return document() ? document()->board() : nullptr;
}

// A run function, when set, replaces the dialog's own modal loop; its return value is then
// compared with Accepted like that of QDialog::exec.
int CarvingDialogCommands::exec(QDialog& dialog)
{
    return run ? run(dialog) : dialog.exec();
}

CutOutDialog* CarvingDialogCommands::cutOutDialog()
{
    // Created on first request, so until then showRecord finds no dialog to fill.
    if (!m_cutOut)
        m_cutOut = new CutOutDialog(m_window, "cutOutDialog", true);
    return m_cutOut;
}

TabDialog* CarvingDialogCommands::tabDialog()
{
    if (!m_tabs)
        m_tabs = new TabDialog(m_window, "tabDialog", true);
    return m_tabs;
}

void CarvingDialogCommands::selectBit()
{
    const Board* b = board();
    if (!b)
        return;
    BitSelectDialog dialog(b, face, m_window, "bitSelectDialog", true);
    const bool insetMode = m_panel.lengthBoxMode == PropertyPanel::LengthMode::Inset;
    // Depth is locked only when a bit is remembered and the panel's depth box is disabled; with no
    // bit yet, depth stays editable whatever the state of that box.
    const bool depthOn = !(m_panel.lastBit && !m_panel.carvingDepthBox->isEnabled());
    dialog.allowPiloted(m_panel.lastBit && m_panel.lastBit->isEdge());
    dialog.setBit(m_panel.lastBit);
    // A remembered depth of 0 counts as none, so the box is left blank instead of showing 0.
    if (depthOn && m_panel.lastDepth.value() != 0)
        dialog.setDepth(m_panel.lastDepth.value());
    else
        dialog.carvingDepthBox->clear();
    if (insetMode)
        dialog.setInset(m_panel.lastInset.value());
    dialog.setMaxPassDepth(m_panel.lastRoutMaxPassDepth.value() != kNoMaximum
            ? m_panel.lastRoutMaxPassDepth.value()
            : kNoMaximum);
    dialog.carvingInsetBox->setEnabled(insetMode);
    dialog.carvingDepthBox->setEnabled(depthOn);
    if (exec(dialog) != QDialog::Accepted)
        return;
    const BitSelectDialog::Choice c = dialog.choice();
    CarvingInfo i;
    i.bit = m_panel.lastBit = c.bit;
    // Choices the dialog leaves unset stay unset in the record too.
    if (c.depth)
        i.depth = *c.depth;
    // Choosing a bit here resets the profile to 0 in the panel's memory as well, so the next
    // selectProfile does not start from the old one.
    i.profile = m_panel.lastProfile = 0;
    if (insetMode && c.inset)
        i.inset = m_panel.lastInset = *c.inset;
    if (c.maxPassDepth)
        i.routMaxPassDepth = m_panel.lastRoutMaxPassDepth = *c.maxPassDepth;
    m_panel.sendCarvingInfo(i, false);
}

void CarvingDialogCommands::selectProfile()
{
    const Board* b = board();
    if (!b)
        return;
    const int factor = unitFactor(b);
    CarvingCutDialog dialog(m_window, "carvingCutDialog", true);
    dialog.metric = metric(b);
    // The remembered depth is divided by the factor for the dialog and multiplied back on
    // acceptance: with a factor of 1000, 250 is passed as 0.25 and returns as 250.
    dialog.setProfile(m_panel.lastBit, m_panel.lastProfile, float(m_panel.lastDepth.value() / factor));
    // With no depth remembered: half an inch, or its metric neighbour.
    const double depth
        = m_panel.lastDepth.value() != 0 ? m_panel.lastDepth.value() / factor : (dialog.metric ? 0.635 : 0.5);
    lengthField::setValue(dialog.depthBox, depth, 3);
    if (m_panel.reverseProfileShown)
        dialog.reverseProfile();
    if (exec(dialog) != QDialog::Accepted)
        return;
    CarvingInfo i;
    i.bit = m_panel.lastBit = dialog.profileBit;
    i.depth = m_panel.lastDepth = Dim(double(factor) * double(dialog.profileDepth));
    i.profile = m_panel.lastProfile = dialog.profile;
    // Set even when the profile is not reversed, so the record carries that choice as well.
    i.reverseProfileSet = true;
    i.reverseProfile = dialog.reversed;
    m_panel.sendCarvingInfo(i, false);
}

void CarvingDialogCommands::placeTabs()
{
    const Board* b = board();
    if (!b)
        return;
    TabDialog* dialog = tabDialog();
    // The last argument is evaluated before prepare runs, so it reflects the profile left by the
    // previous run or by showRecord.
    dialog->prepare(metric(b), unitFactor(b), double(b->faceThickness(TopFace)),
        dialog->placeTabProfile() == TabDialog::NoTabs);
    if (exec(*dialog) != QDialog::Accepted)
        return;
    const TabDialog::Choice c = dialog->choice();
    CarvingInfo i;
    i.placeTab = CarvingInfo::TabPlacement{c.width, c.height, Dim(c.depth), c.profile};
    m_panel.sendCarvingInfo(i, true);
}

void CarvingDialogCommands::editCutout()
{
    CutOutDialog* dialog = cutOutDialog();
    // The dialog is reused, so ticks from an earlier run would otherwise store defaults again
    // without being asked for.
    dialog->projectDefaultCheckBox->setChecked(false);
    dialog->globalDefaultCheckBox->setChecked(false);
    const Board* b = board();
    if (!b)
        return;
    dialog->prepare(b, face);
    // The result is held so that the board is forgotten after a cancel as well as after an
    // acceptance.
    const int result = exec(*dialog);
    // The dialog is kept between runs, the board is not.
    dialog->forgetBoard();
    if (result != QDialog::Accepted)
        return;
    const CutOutDialog::Choice c = dialog->choice();
    CarvingInfo i;
    if (c.minimumTabs)
        i.minTabs = uint16_t(*c.minimumTabs);
    if (c.tabSpacing)
        i.tabSpacing = uint16_t(*c.tabSpacing);
    if (c.tabHeight)
        i.tabHeightKind = *c.tabHeight;
    if (c.inset) {
        i.inset = m_panel.lastInset = *c.inset;
        // The panel's length box is updated along with the remembered inset, so both show the
        // value just chosen.
        PropertyPanel::setUnitBox(m_panel.carvingLengthBox, *i.inset, unitFactor(b));
    }
    if (c.maxPassDepth)
        i.cutMaxPassDepth = m_panel.lastCutMaxPassDepth = *c.maxPassDepth;
    if (c.projectDefault) {
        // The project's own tab defaults: saved with it, so the document is
        // changed by the same step that applies the record.
        Board* mutableBoard = document()->board();
        // Only the values actually chosen replace a project default; the others keep what the
        // board had.
        if (c.minimumTabs)
            mutableBoard->defaultMinimumTabs = uint16_t(*c.minimumTabs);
        if (c.tabSpacing)
            mutableBoard->defaultTabSpacing = uint16_t(*c.tabSpacing);
        if (c.tabHeight)
            mutableBoard->defaultTabHeight = *c.tabHeight;
    }
    if (c.globalDefault)
        CutOutDialog::storeGlobalDefaults(c);
    if (c.cutBit)
        i.cutBit = c.cutBit;
    m_panel.sendCarvingInfo(i, true);
}

void CarvingDialogCommands::edgeRout()
{
    DocumentController* doc = document();
    Board* b = doc ? doc->board() : nullptr;
    if (!b)
        return;
    BitSelectDialog dialog(b, face, m_window, "edgeRoutDialog", true);
    dialog.setBit(b->edgeBit());
    dialog.allowMacro(false);
    // An existing edge rout supplies the starting values; without a cut, depth starts at a quarter
    // of the unit factor, 250 for a factor of 1000, and inset at 0.
    const Carving* edge = b->getEdgeRout();
    const Cut* cut = edge ? edge->effectiveCut() : nullptr;
    dialog.setMaxPassDepth(cut ? cut->routMaxPassDepth.value() : kNoMaximum);
    if (cut) {
        dialog.setDepth(cut->depth.value());
        dialog.setInset(cut->inset.value());
    } else {
        dialog.setDepth(0.25 * unitFactor(b));
        dialog.setInset(0);
    }
    dialog.carvingInsetBox->setEnabled(true);
    if (exec(dialog) != QDialog::Accepted)
        return;
    const BitSelectDialog::Choice c = dialog.choice();
    // setEdgeBit receives only the bit, so depth, inset and pass depth follow in the record sent
    // after this edit. The resulting rout becomes the sole selection before that; if setEdgeBit
    // returns null, the selection is left alone.
    doc->edit(tr("Edge Rout"), [&] {
        if (Carving* routed = b->setEdgeBit(c.bit)) {
            b->clearSelected();
            routed->setSelected(true, true);
        }
        return true;
    });
    CarvingInfo i;
    if (c.depth)
        i.depth = *c.depth;
    if (c.inset)
        i.inset = m_panel.lastInset = *c.inset;
    i.bit = m_panel.lastBit = c.bit;
    i.profile = m_panel.lastProfile = 0;
    if (c.maxPassDepth)
        i.routMaxPassDepth = m_panel.lastRoutMaxPassDepth = *c.maxPassDepth;
    m_panel.sendCarvingInfo(i, false);
}

// Brings the kept dialogs in line with the record the panel shows. Profile, envelope and
// trajectory boards are ignored, and a null board is accepted with a factor of 1.
void CarvingDialogCommands::showRecord(const Board* b, const CarvingInfo& r)
{
    const bool special = b && (b->profileBoard || b->envelopeBoard || b->trajectoryBoard);
    if (special)
        return;
    const int factor = unitFactor(b);
    // A cutout dialog that is open is skipped, so a record arriving meanwhile cannot overwrite
    // what the user is entering.
    if (m_cutOut && !m_cutOut->isVisible()) {
        // A list whose carvings differ shows its empty item, whatever the
        // number passed.
        if (r.minTabsEnabled)
            m_cutOut->setMinimumTabs(r.minTabs.value_or(0), !r.minTabs);
        if (r.tabSpacingEnabled)
            m_cutOut->setTabSpacing(r.tabSpacing.value_or(0), !r.tabSpacing);
        if (r.tabHeightKindEnabled)
            m_cutOut->setTabHeight(r.tabHeightKind.value_or(0), !r.tabHeightKind);
        if (r.insetEnabled)
            m_cutOut->setInset(r.inset ? r.inset->value() : 0, factor);
        // Needs a value as well as the enabled flag: without one the dialog keeps its earlier pass
        // depth, unlike the inset, which drops to 0.
        if (r.cutMaxPassDepthEnabled && r.cutMaxPassDepth)
            m_cutOut->setMaxPassDepth(r.cutMaxPassDepth->value(), factor);
        if (r.cutBitEnabled)
            m_cutOut->setCutBit(r.cutBit.value_or(nullptr));
    }
    if (m_tabs && r.placeTabEnabled) {
        // With no placement in the record, a default-constructed one is loaded, replacing the
        // values of the previous record.
        const CarvingInfo::TabPlacement tab = r.placeTab.value_or(CarvingInfo::TabPlacement());
        m_tabs->setPlaceTabProfile(tab.profile);
        m_tabs->setPlaceTabHeight(tab.height);
        m_tabs->setPlaceTabWidth(tab.width);
        // Depth is divided by the board's units per inch, so 250 at 1000 units becomes 0.25;
        // without a board it passes unchanged.
        m_tabs->setPlaceTabDepth(Dim(tab.depth.value() / (b ? double(b->unitsPerInch) : 1.0)));
    }
}
