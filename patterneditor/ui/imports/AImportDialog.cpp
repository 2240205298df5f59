/*
 * Runs an import wizard that turns a picture, or an existing pattern, into a relief the user can
 * size, raise, lower, invert and round. A picture from a file or the clipboard goes to the crop
 * page, and leaving that page builds the relief in m_result. Edits to the size and depth fields
 * pass through validate(), which rebuilds the relief from its source when the values are
 * acceptable. Slider, inversion and rounding are applied on top of m_result for each preview by
 * makePattern(), so they don't accumulate. accept() applies them a last time, trims, and stores
 * the outcome back in m_result.
 */
#include "patterneditor/ui/imports/AImportDialog.h"

#include "foundation/runtime/AppHooks.h"
#include "patterneditor/imports/ImageRelief.h"
#include "patterneditor/ui/crop/ImageEdit.h"
#include "patterneditor/ui/imports/PictureChoice.h"
#include "foundation/help/HelpLinks.h"
#include "views/area/ViewArea.h"
#include "views/gl/GlApi.h"
#include "views/pattern/PatternWin.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

namespace {

// The program's embedded pictures; a missing one is skipped.
QPixmap embedded(const char* name)
{
    return QPixmap(QStringLiteral(":/icons/") + QString::fromLatin1(name));
}

void setPicture(QWidget* w, const char* name)
{
    const QPixmap p = embedded(name);
    // Without a picture the widget keeps the text it had, so a button stays readable.
    if (p.isNull())
        return;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setIcon(QIcon(p));
        b->setText(QString());
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setPixmap(p);
    }
}

} // namespace

AImportDialog::AImportDialog(QWidget* parent, const char* name, bool modal, std::unique_ptr<GlApi> gl)
    : VAImportDialog(parent, name, modal)
    , m_depth(ImageRelief::DefaultDepth)
    , m_resolution(ImageRelief::DefaultResolution)
{
    setPicture(widthTextLabel, "width_22.png");
    setPicture(heightTextLabel, "height_22.png");
    // The program draws its small pictures at 22 pixels.
    setPicture(raisePushButton, "arrowUp_22.png");
    setPicture(lowerPushButton, "arrowDown_22.png");
    setPicture(centerPushButton, "arrowCenterV_22.png");
    const QPixmap lock = embedded("LockIcon_22.png"), unlock = embedded("UnlockIcon_22.png");
    // On and Off are the button's checked states, so the lock picture follows the toggle without a
    // slot to change it.
    if (!lock.isNull())
        m_lockIcons.addPixmap(lock, QIcon::Normal, QIcon::On);
    if (!unlock.isNull())
        m_lockIcons.addPixmap(unlock, QIcon::Normal, QIcon::Off);
    lockAspectButton->setIcon(m_lockIcons);

    m_preview = new PatternWin(preview, "ImportDialog", std::move(gl));
    preview->setChild(m_preview, m_preview);

    for (QLineEdit* e : {depthEdit, heightEdit, widthEdit})
        e->installEventFilter(this);
    errorTextLabel->show();
    // Raising moves the handle up: the slider's value is how far the
    // relief is lowered.
    raiseLowerSlider->setInvertedAppearance(true);
    // There is nothing to move before a relief exists; set3dImage() sets the real range.
    raiseLowerSlider->setRange(0, 0);
    TwoDPage->setComplete(false);
    TwoDPage->leaving = [this] { return leaveCropPage(); };
    WizardPage->setComplete(true);

    connect(filePushButton, &QPushButton::clicked, this, &AImportDialog::openFile);
    connect(clipboardPushButton, &QPushButton::clicked, this, &AImportDialog::openClipboard);
    connect(raisePushButton, &QPushButton::clicked, this, &AImportDialog::doRaise);
    connect(lowerPushButton, &QPushButton::clicked, this, &AImportDialog::doLower);
    connect(centerPushButton, &QPushButton::clicked, this, &AImportDialog::doCenter);
    connect(raiseLowerSlider, &QSlider::valueChanged, this, &AImportDialog::doRaiseLower);
    connect(invertPushButton, &QPushButton::clicked, this, &AImportDialog::doInvert);
    connect(roundEdgesCheckBox, &QCheckBox::toggled, this, &AImportDialog::update3dView);
    connect(this, &QWizard::helpRequested, this, &AImportDialog::launchHelp);
    connect(widthEdit, &QLineEdit::returnPressed, this, &AImportDialog::widthChanged);
    connect(heightEdit, &QLineEdit::returnPressed, this, &AImportDialog::heightChanged);
    connect(depthEdit, &QLineEdit::returnPressed, this, &AImportDialog::depthChanged);
    connect(lockAspectButton, &QPushButton::toggled, this, &AImportDialog::lockedChanged);
}

AImportDialog::~AImportDialog()
{
    // The preview goes before its container forgets it.
    preview->setChild(nullptr, nullptr);
    delete m_preview;
}

void AImportDialog::openFile()
{
    QString path;
    const QImage image = choosePicture(this, &path);
    // No picture chosen: the previous picture, its name and the inversion all stay as they were.
    if (image.isNull())
        return;
    m_invert = false;
    set2dImage(image);
    // baseName() stops at the first dot: "photo.old.png" gives "photo".
    m_name = QFileInfo(path).baseName();
}

void AImportDialog::openClipboard()
{
    set2dImage(QGuiApplication::clipboard()->image());
}

void AImportDialog::set2dImage(const QImage& image)
{
    // A clipboard without a picture yields a null image, which leaves the current picture in
    // place.
    if (image.isNull())
        return;
    _2dva->setImage(image, _2dva->size(), 0, 0);
    m_image = image;
    TwoDPage->setComplete(true);
    raiseLowerSlider->setValue(0);
}

// The exact values are stored along with the rounded text because fieldValue() needs both to tell
// an untouched field from an edited one. Setting the text of either field directly would break
// that.
void AImportDialog::writeSizes(double width, double height)
{
    m_shownWidth = width;
    m_shownHeight = height;
    widthEdit->setText(ImageRelief::formatNumber(width));
    heightEdit->setText(ImageRelief::formatNumber(height));
}

void AImportDialog::writeDepth(double depth)
{
    m_shownDepth = depth;
    depthEdit->setText(ImageRelief::formatNumber(depth));
}

double AImportDialog::fieldValue(const QLineEdit* field, double shown)
{
    // A field shows a size to four digits: its text as written stands for
    // the size itself, not for the rounded number (which could make another
    // relief, or one past the limit).
    const QString text = field->text();
    return text == ImageRelief::formatNumber(shown) ? shown : ImageRelief::readNumber(text);
}

// For example, 1.15 inches at 100 samples per inch multiplies to 114.99999999999999, which int()
// alone would cut to 114; the small addition makes it 115. A real fraction is still dropped, so
// 114.6 gives 114.
int AImportDialog::samplesOf(double inches) const
{
    // Whole samples, a length that is a whole number of them up to the
    // rounding of its division counted as that number.
    return int(inches * m_resolution + 1e-6);
}

bool AImportDialog::leaveCropPage()
{
    // Text left in the depth field that was not accepted is replaced by the last accepted depth,
    // so the error and the incomplete state can be cleared with it.
    writeDepth(m_depth);
    errorTextLabel->clear();
    WizardPage->setComplete(true);
    if (!set3dImage())
        return false;
    // The size of the relief built: a crop larger than a relief holds is
    // scaled down to fit.
    m_width = m_result.data->w / m_resolution;
    m_height = m_result.data->h / m_resolution;
    writeSizes(m_width, m_height);
    return true;
}

// Keeps the relief in m_result without the slider, inversion or rounding, then lets update3dView()
// draw it with them.
void AImportDialog::show3d(const Pattern& relief)
{
    m_preview->setPattern(relief);
    preview->resetView();
    m_result = relief;
    update3dView();
}

// A source pattern with samples takes precedence over the picture, and then the crop is not
// consulted. Returns false, with the current relief untouched, when there is nothing to build from
// or the crop is empty.
bool AImportDialog::set3dImage()
{
    if (m_image.isNull() && !m_source.data)
        return false;
    Pattern built = m_source;
    if (!built.data || !built.data->hasSamples()) {
        const QImage cut = ImageRelief::cropPicture(m_image, _2dva->selectedArea());
        if (cut.isNull())
            return false;
        built = ImageRelief::relief(cut, m_name);
        // The relief is as deep as the depth field says, also when the user
        // came back to the crop after changing it.
        built.setRise(float(m_depth));
    }
    // This comes before the slider changes: a narrower range can clamp the slider's value, and the
    // resulting valueChanged redraws from m_result, which must be the new relief by then.
    show3d(built);
    const ImageRelief::Steps steps = ImageRelief::sliderSteps(built);
    raiseLowerSlider->setRange(-steps.depth, steps.depth);
    raiseLowerSlider->setSingleStep(steps.line);
    raiseLowerSlider->setPageStep(steps.page);
    return true;
}

Pattern AImportDialog::makePattern() const
{
    return ImageRelief::finished(m_result, m_invert, raiseLowerSlider->value(), roundEdgesCheckBox->isChecked());
}

void AImportDialog::update3dView()
{
    // The slider and the check box can signal before any relief has been built.
    if (!m_result.data || !m_result.data->hasSamples())
        return;
    m_preview->setPattern(makePattern());
}

void AImportDialog::doRaiseLower(int)
{
    update3dView();
}

void AImportDialog::doRaise()
{
    // Raising subtracts because the value counts downwards: from 0 with a step of 5 it becomes -5.
    // QSlider holds the value within its range, and its valueChanged signal redraws the preview.
    raiseLowerSlider->setValue(raiseLowerSlider->value() - raiseLowerSlider->singleStep());
}

void AImportDialog::doLower()
{
    raiseLowerSlider->setValue(raiseLowerSlider->value() + raiseLowerSlider->singleStep());
}

void AImportDialog::doCenter()
{
    raiseLowerSlider->setValue(0);
}

void AImportDialog::doInvert()
{
    // The flag changes before the slider, since moving the slider redraws at once. The range is
    // symmetric, so the negated value fits in it.
    m_invert = !m_invert;
    raiseLowerSlider->setValue(-raiseLowerSlider->value());
    // Needed for a centered slider: 0 negated is still 0, so no valueChanged arrives to redraw.
    update3dView();
}

void AImportDialog::widthChanged()
{
    const double w = fieldValue(widthEdit, m_shownWidth);
    // With the ratio locked, an accepted 4 by 2 and a new width of 6 give a height of 6 * 2 / 4 =
    // 3. An unchanged width keeps the exact height instead of sending it through the division, and
    // a zero width can't be a divisor.
    const double h = m_locked && m_width > 0 && w != m_width ? w * m_height / m_width : m_height;
    // Written before the check because validate() reads its values back from the fields.
    writeSizes(w, h);
    // m_width and m_height take accepted sizes here, so after a rejected entry the next ratio
    // still starts from the last good pair.
    if (validate()) {
        m_width = w;
        m_height = h;
    }
}

void AImportDialog::heightChanged()
{
    const double h = fieldValue(heightEdit, m_shownHeight);
    // The same rule as in widthChanged(), with the height leading: an accepted 4 by 2 and a new
    // height of 3 give a width of 3 * 4 / 2 = 6.
    const double w = m_locked && m_height > 0 && h != m_height ? h * m_width / m_height : m_width;
    writeSizes(w, h);
    if (validate()) {
        m_width = w;
        m_height = h;
    }
}

void AImportDialog::depthChanged()
{
    if (validate())
        m_depth = fieldValue(depthEdit, m_shownDepth);
}

void AImportDialog::lockedChanged()
{
    m_locked = lockAspectButton->isChecked();
}

// Besides checking the three fields, this shows the message for the outcome, rebuilds the relief
// if its samples or depth would differ, and decides whether the page counts as complete. Callers
// store their new values after it returns true.
bool AImportDialog::validate()
{
    const double w = fieldValue(widthEdit, m_shownWidth);
    const double h = fieldValue(heightEdit, m_shownHeight);
    const double d = fieldValue(depthEdit, m_shownDepth);
    const ImageRelief::Check check = ImageRelief::check(w, h, d, m_resolution);
    const bool valid = check == ImageRelief::Check::Ok;
    errorTextLabel->setText(ImageRelief::message(check));
    // The relief built already when nothing asked differs from it (a field
    // confirmed as it stands): kept as it is, sample for sample.
    const Pattern::Data* built = m_result.data;
    // Sizes are compared in samples, so a change too small to add or remove one causes no rebuild.
    // The depth is narrowed to float, as it is for setRise(), because 0.1 as a double does not
    // equal 0.1 as a float.
    const bool asBuilt = built && built->hasSamples() && samplesOf(w) == built->w && samplesOf(h) == built->h &&
                         float(d) == built->rise;
    if (valid && !asBuilt && (!m_image.isNull() || m_source.data)) {
        // Each resize starts from the source pattern or the cropped picture, not from m_result, so
        // going small and then large again does not lose detail step by step.
        const QImage picture = m_source.data && m_source.data->hasSamples() ? m_source.getImage()
                                                                            : m_image.copy(_2dva->selectedArea());
        show3d(ImageRelief::sizedRelief(picture, samplesOf(w), samplesOf(h), d, m_name));
    }
    WizardPage->setComplete(valid);
    return valid;
}

void AImportDialog::openPattern(const Pattern& pattern)
{
    if (!pattern.data || !pattern.data->hasSamples())
        return;
    // A resolution of 0 can't serve as a divisor for the sizes below, so the default stands in for
    // it.
    if (pattern.data->resolution == 0) {
        m_resolution = ImageRelief::DefaultResolution;
        m_source = Pattern(pattern, true);
        m_source.data->resolution = int(ImageRelief::DefaultResolution);
    } else {
        m_resolution = pattern.data->resolution;
        m_source = pattern;
    }
    m_name = pattern.name;
    m_width = m_source.data->w / m_resolution;
    m_height = m_source.data->h / m_resolution;
    m_depth = m_source.data->rise;
    writeSizes(m_width, m_height);
    writeDepth(m_depth);
    roundEdgesCheckBox->setChecked(false);
    // Relies on m_source being set above, which makes it use the pattern and skip the crop.
    set3dImage();
    // The crop page has nothing to offer: the wizard starts, and stays, on
    // the second page.
    setStartId(ViewPage);
    // An id of -1 means the wizard has not started and will pick up the new start page by itself;
    // a running one has to be restarted.
    if (currentId() != -1)
        restart();
}

void AImportDialog::accept()
{
    // Trimming comes before the test, so the test judges the very relief that would be handed
    // over.
    const Pattern finished = makePattern().trim();
    if (!ImageRelief::hasRelief(finished)) {
        // Lowered until nothing is left: there is no relief to hand over.
        errorTextLabel->setText(ImageRelief::message(ImageRelief::Check::TooSmall));
        return;
    }
    // From here the slider, inversion and rounding are part of m_result, so calling makePattern()
    // again would apply them twice.
    m_result = finished;
    VAImportDialog::accept();
}

void AImportDialog::launchHelp()
{
    AppHooks::instance()->showHelpTopic(Help::Import);
}

bool AImportDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving a field applies it just as Return does. Doing both is harmless to the relief, as
    // validate() finds it already built to those values. The event is still passed on, so the
    // field handles its own loss of focus.
    if (event->type() == QEvent::FocusOut) {
        if (watched == depthEdit)
            depthChanged();
        else if (watched == widthEdit)
            widthChanged();
        else if (watched == heightEdit)
            heightChanged();
    }
    return VAImportDialog::eventFilter(watched, event);
}
