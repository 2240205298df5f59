/*
 * Turns carving records into control states and control edits back into records. Showing a record
 * also stores what the shared length and angle fields stand for at that moment, and the change
 * slots use those modes later to decide which property a typed number belongs to. An edit slot
 * sets one property in an empty record, sendCarvingInfo fills in the number from the field and
 * applies it, and the selection is then read back so the controls show what the board holds. The
 * updatingCarvingInfo flag guards this loop: while it is set, nothing is sent.
 */
#include "dialogs/property/PropertyPanel.h"
#include "dialogs/common/DialogUtil.h"
#include "foundation/ui/LengthField.h"
#include "model/board/Board.h"
#include "model/cut/CutLimits.h"
#include "model/document/DocumentController.h"
#include "model/property/PropertyEdits.h"
#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <cmath>

namespace {
// Rounding half away from zero.
int roundAway(double v)
{
    // The conversion to int drops the fraction, so half is added in the direction of the sign
    // first: 2.5 becomes 3 and -2.5 becomes -3.
    return int(v >= 0 ? v + 0.5 : v - 0.5);
}
} // namespace

// Copies the control pointers into the PropertyControls base; the panel uses the widgets but does
// not delete them. The set has to be complete beforehand, because the two calls at the end already
// write to the widgets. As QObject parent, the window deletes the panel with itself.
PropertyPanel::PropertyPanel(const PropertyControls& controls, QWidget* window, bool connectControls)
    : QObject(window), PropertyControls(controls), m_window(window)
{
    if (connectControls) {
        connect(carvingWidthBox, &QLineEdit::returnPressed, this, &PropertyPanel::carvingWidthChanged);
        connect(carvingHeightBox, &QLineEdit::returnPressed, this, &PropertyPanel::carvingHeightChanged);
        connect(carvingDepthBox, &QLineEdit::returnPressed, this, &PropertyPanel::carvingDepthChanged);
        connect(carvingLengthBox, &QLineEdit::returnPressed, this, &PropertyPanel::carvingLengthChanged);
        connect(carvingAngleBox, &QLineEdit::returnPressed, this, &PropertyPanel::carvingAngleChanged);
        // clicked is not emitted by setChecked, so filling the boxes from a record does not come
        // back as an edit.
        connect(piercedCheckBox, &QCheckBox::clicked, this, &PropertyPanel::piercedChanged);
        connect(flattenCheckBox, &QCheckBox::clicked, this, &PropertyPanel::flattenChanged);
        connect(conformCheckBox, &QCheckBox::clicked, this, &PropertyPanel::conformChanged);
        connect(floorFeatherCheckBox, &QCheckBox::clicked, this, &PropertyPanel::floorFeatherChanged);
        // toggled, unlike clicked, also reports setChecked, so this slot runs for the panel's own
        // changes too and has to tell them apart through m_trim.
        connect(autojoinCheckBox, &QCheckBox::toggled, this, &PropertyPanel::carvingCheckChanged);
        connect(featherGroup, &QActionGroup::triggered, this, &PropertyPanel::featherSelected);
    }
    // The default prompt accepts 0 to 1 inch with three decimals and writes to the caller's value
    // only on OK. It is a public member, so an owner can put another prompt in its place.
    askCustomFeather = [this](double* value) {
        bool ok = false;
        const double v
            = QInputDialog::getDouble(m_window, tr("Feather"), tr("Feather (inches):"), *value, 0, 1, 3, &ok);
        if (ok)
            *value = v;
        return ok;
    };
    setTrimTool(false);
    showCarvingInfo(nullptr, CarvingInfo());
}

void PropertyPanel::setDocument(DocumentController* doc, CarvingCommands* commands)
{
    // Both pointers are stored before the refresh, which already reads the new document.
    m_doc = doc;
    m_commands = commands;
    refresh();
}

void PropertyPanel::refresh()
{
    // m_doc is a QPointer and turns null when the document is destroyed, in which case the bar
    // falls back to the empty, disabled state.
    if (m_doc && m_doc->board())
        showCarvingInfo(m_doc->board(), ::carvingInfo(*m_doc));
    else
        showCarvingInfo(nullptr, CarvingInfo());
}

const Board* PropertyPanel::board() const
{
    return m_doc ? m_doc->board() : nullptr;
}

int PropertyPanel::unitsPerMeasure() const
{
    // A missing board or a upm of zero or less counts as 1, so conversions neither divide by zero
    // nor turn a typed length into 0.
    const Board* b = board();
    return b && b->upm > 0 ? b->upm : 1;
}

Dim PropertyPanel::getUnitBox(const QLineEdit* field, int unitsPerMeasure)
{
    // With 128 units per measure, a typed 2 becomes 256 board units; setUnitBox does the reverse.
    return Dim(lengthField::value(field) * unitsPerMeasure);
}

void PropertyPanel::setUnitBox(QLineEdit* field, Dim value, int unitsPerMeasure)
{
    lengthField::setValue(field, value.value() / (unitsPerMeasure ? unitsPerMeasure : 1), 3);
}

int PropertyPanel::getIntBox(const QLineEdit* field)
{
    // Whole-number fields round what was typed, so 44.5 is read as 45.
    return roundAway(lengthField::value(field));
}

void PropertyPanel::setIntBox(QLineEdit* field, int value)
{
    lengthField::setValue(field, value, 0);
}

double PropertyPanel::defaultOffsetDistance(const Board* b)
{
    return b && b->measureSystem == Centimeters ? 2.54 : 1.0;
}

CarvingInfo PropertyPanel::pathOffsetRecord(const Board* b, double distance, QelMath::FilletType fillet)
{
    CarvingInfo i;
    // The distance arrives in the board's unit but is multiplied by units per inch, so centimetres
    // need the division by 2.54. At 128 units per inch, 1 inch and 2.54 cm both come to 128.
    double cells = distance * (b ? double(b->unitsPerInch) : 1.0);
    if (b && b->measureSystem == Centimeters)
        cells /= 2.54;
    i.pathOffset = CarvingInfo::PathOffset{Dim(cells), fillet};
    return i;
}

void PropertyPanel::setTrimTool(bool on)
{
    // Must be set before the box is changed below: unchecking it on leaving the tool fires
    // carvingCheckChanged, which would otherwise overwrite the remembered autoJoin with false.
    m_trim = on;
    auto show = [this](QWidget* w, bool shown) {
        if (showControl)
            showControl(w, shown);
        else
            w->setVisible(shown);
    };
    show(carvingAngleLabel, !on);
    show(carvingAngleBox, !on);
    show(autojoinCheckBox, on);
    autojoinCheckBox->setChecked(on && autoJoin);
}

void PropertyPanel::carvingCheckChanged()
{
    if (m_trim)
        autoJoin = autojoinCheckBox->isChecked();
}

void PropertyPanel::setCheck(QCheckBox* box, std::optional<bool> value, bool condition, bool mixed)
{
    // Without a value, or where the board rules the property out, the check mark stays as the
    // caller left it. The colour is set in every case, so the blue of an earlier mixed selection
    // does not linger.
    if (value && condition)
        box->setChecked(*value && !mixed);
    QPalette p = box->palette();
    p.setColor(QPalette::WindowText, mixed ? QColor(Qt::blue) : QColor(Qt::black));
    p.setColor(QPalette::ButtonText, mixed ? QColor(Qt::blue) : QColor(Qt::black));
    box->setPalette(p);
}

// Fills all controls from one record and updates what the bar remembers. Whether a control is
// enabled and whether it has a value are separate: a property can be enabled while its optional is
// empty, which leaves the field blank but editable.
void PropertyPanel::showCarvingInfo(const Board* b, const CarvingInfo& r)
{
    m_shown = r;
    const int upm = b && b->upm > 0 ? b->upm : 1;
    const float upi = b ? b->unitsPerInch : 1.0f;
    const bool metric = b && b->measureSystem == Centimeters;
    // The two flags differ only for trajectory boards: those lose pierce, conform and inset, but
    // keep depth, flatten, height and feather, which only profile and envelope boards rule out.
    const bool special = b && (b->profileBoard || b->envelopeBoard || b->trajectoryBoard);
    const bool outlineBoard = b && (b->profileBoard || b->envelopeBoard);
    const QString unit = metric ? tr("cm") : tr("in");
    // Set before the first control changes, so that a signal raised by the filling cannot send the
    // half-shown record back to the board.
    updatingCarvingInfo = true;

    // Size.
    carvingSizeLabel->setEnabled(r.widthEnabled || r.heightEnabled);
    carvingSizeUnitLabel->setEnabled(r.widthEnabled || r.heightEnabled);
    if (r.width)
        carvingSizeUnitLabel->setText(unit);
    carvingWidthBox->setEnabled(r.widthEnabled);
    carvingHeightBox->setEnabled(r.heightEnabled);
    if (r.width)
        setUnitBox(carvingWidthBox, *r.width, upm);
    else
        carvingWidthBox->clear();
    if (r.height)
        setUnitBox(carvingHeightBox, *r.height, upm);
    else
        carvingHeightBox->clear();

    // Depth.
    const bool depthShown = r.depthEnabled && !outlineBoard;
    carvingDepthLabel->setEnabled(depthShown);
    carvingDepthUnitLabel->setEnabled(depthShown);
    if (depthShown)
        carvingDepthUnitLabel->setText(unit);
    // Locked only when the record definitely says pierced; an empty optional is not equal to true,
    // so the field stays editable for it.
    carvingDepthBox->setEnabled(depthShown && r.pierced != true);
    // A depth refused earlier gives way to the record's.
    if (!dialogutil::showsValid(carvingDepthBox))
        dialogutil::showValidity(carvingDepthBox, true);
    if (r.depth && !outlineBoard) {
        setUnitBox(carvingDepthBox, *r.depth, upm);
        // Kept when a later record has no depth, so the dialogs still have a starting value.
        lastDepth = *r.depth;
    } else {
        carvingDepthBox->clear();
    }

    // Check boxes.
    piercedCheckBox->setEnabled(r.piercedEnabled && !special);
    flattenCheckBox->setEnabled(r.flattenEnabled && !outlineBoard);
    conformCheckBox->setEnabled(r.conformEnabled && !special);
    floorFeatherCheckBox->setEnabled(r.floorFeatherEnabled && !outlineBoard);
    // Clears the mark when the record has no value or the box is disabled for this board. The
    // setCheck calls below come afterwards and have the last word where a value exists.
    piercedCheckBox->setChecked(r.pierced == true && piercedCheckBox->isEnabled());
    flattenCheckBox->setChecked(r.flatten == true && flattenCheckBox->isEnabled());
    if (!r.conformEnabled)
        conformCheckBox->setChecked(false);
    if (!r.floorFeatherEnabled)
        floorFeatherCheckBox->setChecked(false);
    setCheck(piercedCheckBox, r.pierced, !special, r.piercedMixed);
    setCheck(flattenCheckBox, r.flatten, !outlineBoard, r.flattenMixed);
    setCheck(conformCheckBox, r.conform, !special, r.conformMixed);
    setCheck(floorFeatherCheckBox, r.floorFeather, !outlineBoard, r.floorFeatherMixed);

    // Length field: length, else height (rise), else inset.
    const bool lengthOn = r.lengthEnabled || (r.riseEnabled && !outlineBoard) || (r.insetEnabled && !special);
    carvingLengthLabel->setEnabled(lengthOn);
    carvingLengthUnitLabel->setEnabled(lengthOn);
    carvingLengthBox->setEnabled(lengthOn);
    // One field serves three properties, and the first that applies wins. The mode stored here is
    // what carvingLengthChanged relies on, so label, unit and mode must change together.
    if (r.lengthEnabled) {
        lengthBoxMode = LengthMode::Length;
        carvingLengthLabel->setText(tr("Length:"));
        carvingLengthUnitLabel->setText(unit);
        if (r.length)
            setUnitBox(carvingLengthBox, *r.length, upm);
        else
            carvingLengthBox->clear();
    } else if (r.riseEnabled && !outlineBoard) {
        lengthBoxMode = LengthMode::Height;
        // A height is either a length in the board's unit or a plain number shown without a unit;
        // the flag makes the edit read the field the same way it was written.
        heightInUnits = r.riseIsDimension;
        carvingLengthLabel->setText(tr("Height:"));
        carvingLengthUnitLabel->setText(heightInUnits ? unit : QString());
        if (!r.rise)
            carvingLengthBox->clear();
        else if (heightInUnits)
            setUnitBox(carvingLengthBox, *r.rise, upm);
        else
            setIntBox(carvingLengthBox, roundAway(r.rise->value()));
    } else if (r.insetEnabled && !special) {
        lengthBoxMode = LengthMode::Inset;
        carvingLengthLabel->setText(tr("Inset:"));
        carvingLengthUnitLabel->setText(unit);
        if (r.inset)
            setUnitBox(carvingLengthBox, *r.inset, upm);
        else
            carvingLengthBox->clear();
    } else {
        carvingLengthBox->clear();
    }

    // Angle field: angle, else radius or diameter.
    const bool angleOn = r.angleEnabled || r.radiusEnabled;
    carvingAngleLabel->setEnabled(angleOn);
    carvingAngleBox->setEnabled(angleOn);
    // Works like the length field: angle wins over radius, and carvingAngleChanged reads the
    // stored mode. Angles are whole numbers, while radius and diameter are lengths in the board's
    // unit.
    if (r.angleEnabled) {
        angleBoxMode = AngleMode::Angle;
        carvingAngleLabel->setText(tr("Angle:"));
        if (r.angle)
            setIntBox(carvingAngleBox, *r.angle);
        else
            carvingAngleBox->clear();
    } else if (r.radiusEnabled) {
        angleBoxMode = AngleMode::RadiusDiameter;
        diameterMode = r.radiusIsDiameter;
        carvingAngleLabel->setText(diameterMode ? tr("Diameter:") : tr("Radius:"));
        if (r.radius)
            setUnitBox(carvingAngleBox, *r.radius, upm);
        else
            carvingAngleBox->clear();
    } else {
        carvingAngleBox->clear();
    }
    autojoinCheckBox->setChecked(m_trim && autoJoin);

    // Feather.
    showFeather(r, upi, r.featherEnabled && !outlineBoard);
    featherPromptPending = r.feather && r.featherFlipEnabled && !outlineBoard;

    // What the dialogs start from.
    if (r.insetEnabled && !special && r.inset)
        lastInset = *r.inset;
    if (r.cutMaxPassDepthEnabled && r.cutMaxPassDepth && !special)
        lastCutMaxPassDepth = *r.cutMaxPassDepth;
    if (r.routMaxPassDepthEnabled && r.routMaxPassDepth && !special)
        lastRoutMaxPassDepth = *r.routMaxPassDepth;
    // Unlike the inset and the pass depths above, which survive a record without them, these
    // follow each record and fall back to no bit and profile 0.
    lastBit = r.bit.value_or(nullptr);
    lastProfile = r.profile.value_or(0);
    reverseProfileShown = r.reverseProfile;

    // Cleared before the signal, so a receiver may send a record of its own.
    updatingCarvingInfo = false;
    emit carvingInfoShown(b, r);
}

void PropertyPanel::showFeather(const CarvingInfo& r, float unitsPerInch, bool enabled)
{
    // The earlier blocking state is kept and put back at the end, so a caller that had already
    // blocked the group is not unblocked here.
    const bool blocked = featherGroup->blockSignals(true);
    QAction* choice = FeatherNoneAction;
    QString customText = tr("Feather: Custom");
    if (r.feather) {
        // Compared in rounded board units rather than as floats. At 128 units per inch, 0.125
        // gives 16 and picks the eighth-inch entry, while 0.3 gives 38.4, rounds to 38 and becomes
        // "Feather: 0.3 Inch".
        switch (roundAway(double(*r.feather) * double(unitsPerInch))) {
        case 0:
            choice = FeatherNoneAction;
            break;
        case 16:
            choice = FeatherEigthInchAction;
            break;
        case 32:
            choice = FeatherQuarterInchAction;
            break;
        case 64:
            choice = FeatherHalfInchAction;
            break;
        default:
            choice = FeatherCustomAction;
            customText = tr("Feather: ") + QString::number(double(*r.feather), 'g', 3) + tr(" Inch");
            break;
        }
    }
    FeatherCustomAction->setText(customText);
    choice->setChecked(true);
    if (showFeatherChoice)
        showFeatherChoice(enabled, choice);
    featherGroup->blockSignals(blocked);
}

bool PropertyPanel::sendCarvingInfo(CarvingInfo info, bool readControls)
{
    // Showing a record and having no board both end here, before any field is read.
    if (updatingCarvingInfo || !m_doc || !m_doc->board())
        return false;
    const int upm = unitsPerMeasure();
    // A property that is set acts as a request to read its field; its old content is replaced.
    // Check box and feather values are not read here and must already be in the record.
    if (readControls) {
        if (info.width)
            info.width = getUnitBox(carvingWidthBox, upm);
        if (info.height)
            info.height = getUnitBox(carvingHeightBox, upm);
        if (info.depth)
            info.depth = getUnitBox(carvingDepthBox, upm);
        if (info.length)
            info.length = getUnitBox(carvingLengthBox, upm);
        if (info.rise)
            info.rise
                = info.riseIsDimension ? getUnitBox(carvingLengthBox, upm) : Dim(getIntBox(carvingLengthBox));
        if (info.inset) {
            info.inset = getUnitBox(carvingLengthBox, upm);
            lastInset = *info.inset;
        }
        if (info.radius)
            info.radius = getUnitBox(carvingAngleBox, upm);
        if (info.angle)
            info.angle = getIntBox(carvingAngleBox);
    }
    const bool changed = ::sendCarvingInfo(*m_doc, info, m_commands);
    // Done even when nothing changed, so a typed value that had no effect gives way to the board's
    // own.
    refresh();
    if (changed)
        emit carvingInfoSent(info);
    return changed;
}

void PropertyPanel::carvingWidthChanged()
{
    CarvingInfo i;
    // Only marks the width as wanted; sendCarvingInfo puts in the number from the field.
    i.width.emplace();
    i.keepAspect = aspectButton->isChecked();
    sendCarvingInfo(i, true);
}

void PropertyPanel::carvingHeightChanged()
{
    CarvingInfo i;
    i.height.emplace();
    i.keepAspect = aspectButton->isChecked();
    sendCarvingInfo(i, true);
}

void PropertyPanel::carvingDepthChanged()
{
    // Held to what the bit dialog allows: a depth the board cannot take
    // turns the field red and changes nothing.
    const bool fits = !board() || depthFits();
    // Restyles the field only when its state really changes.
    if (fits != dialogutil::showsValid(carvingDepthBox))
        dialogutil::showValidity(carvingDepthBox, fits);
    if (!fits)
        return;
    CarvingInfo i;
    i.depth.emplace();
    sendCarvingInfo(i, true);
}

// Needs a board, which the caller checks first. The limit depends on the thickness seen from the
// current face, so the same depth may fit on one face and not on another.
bool PropertyPanel::depthFits() const
{
    const Board* b = board();
    const double maximum = CutLimits::bitDepthMaximum(b->faceThickness(face), b->unitsPerInch, unitsPerMeasure());
    return CutLimits::carvingDepthFits(lengthField::value(carvingDepthBox), maximum);
}

void PropertyPanel::carvingLengthChanged()
{
    CarvingInfo i;
    // Uses the meaning the field had when the last record was shown, including whether a height is
    // a length or a plain number.
    switch (lengthBoxMode) {
    case LengthMode::Height:
        i.rise.emplace();
        i.riseIsDimension = heightInUnits;
        break;
    case LengthMode::Inset:
        i.inset.emplace();
        break;
    case LengthMode::Length:
        i.length.emplace();
        break;
    }
    sendCarvingInfo(i, true);
}

void PropertyPanel::carvingAngleChanged()
{
    CarvingInfo i;
    if (angleBoxMode == AngleMode::RadiusDiameter) {
        i.radius.emplace();
        i.radiusIsDiameter = diameterMode;
    } else {
        i.angle.emplace();
    }
    sendCarvingInfo(i, true);
}

void PropertyPanel::piercedChanged()
{
    CarvingInfo i;
    // The box has already switched when clicked arrives. A mixed selection shows unchecked, so the
    // first click on it sends true.
    i.pierced = piercedCheckBox->isChecked();
    sendCarvingInfo(i, true);
}

void PropertyPanel::flattenChanged()
{
    CarvingInfo i;
    i.flatten = flattenCheckBox->isChecked();
    sendCarvingInfo(i, true);
}

void PropertyPanel::conformChanged()
{
    CarvingInfo i;
    i.conform = conformCheckBox->isChecked();
    sendCarvingInfo(i, true);
}

void PropertyPanel::floorFeatherChanged()
{
    CarvingInfo i;
    i.floorFeather = floorFeatherCheckBox->isChecked();
    sendCarvingInfo(i, true);
}

void PropertyPanel::featherSelected(QAction* a)
{
    // Showing a record checks its feather entry; a drop-down may pass that
    // on as a choice, which must neither prompt nor edit.
    if (updatingCarvingInfo)
        return;
    CarvingInfo i;
    if (a == FeatherEigthInchAction) {
        i.feather = 0.125f;
    } else if (a == FeatherQuarterInchAction) {
        i.feather = 0.25f;
    } else if (a == FeatherHalfInchAction) {
        i.feather = 0.5f;
    } else if (a == FeatherCustomAction) {
        // Preloaded with the number between the first and the last blank of
        // the custom entry's text.
        const QString text = FeatherCustomAction->text();
        // Relies on the texts showFeather builds: "Feather: 0.3 Inch" yields 0.3, while "Feather:
        // Custom" has a single blank and yields 0. A translation has to keep a blank on both sides
        // of the number.
        const int first = text.indexOf(QLatin1Char(' ')), last = text.lastIndexOf(QLatin1Char(' '));
        bool ok = false;
        double v = first >= 0 && last > first ? text.mid(first + 1, last - first - 1).toDouble(&ok) : 0.0;
        if (!ok)
            v = 0;
        if (!askCustomFeather || !askCustomFeather(&v)) {
            // The click has already moved the check mark to the custom entry; showing the record
            // again puts it back.
            refresh();
            return;
        }
        // Clamped here as well, because a replaced prompt need not keep to the range.
        i.feather = float(std::clamp(v, 0.0, 1.0));
    } else {
        i.feather = 0;
    }
    sendCarvingInfo(i, true);
}
