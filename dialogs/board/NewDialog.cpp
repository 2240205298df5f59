/*
 * Collects the sizes for a new flat board or rotary piece and turns them into grid cells. The
 * constructor fills both pages from the settings, OK checks the page in front through the static
 * checks of BoardSettingsDialog, and the destructor saves the fields of the accepted page. The
 * accepted page pointer links the last two steps: while it is null, nothing is saved.
 */
#include "dialogs/board/NewDialog.h"
#include "dialogs/board/BoardSettingsDialog.h"
#include "dialogs/common/DialogUtil.h"
#include "foundation/ui/LengthField.h"
#include "foundation/settings/QelSettings.h"

#include <QComboBox>
#include <QTabWidget>

namespace {

struct Remembered
{
    const char* key;
    // A pointer to member, so that one constant table serves any dialog object through
    // this->*field.
    QLineEdit* VNewDialog::*field;
};

const Remembered boardKeys[] = {{NewDialog::widthKey, &VNewDialog::widthBox},
                                {NewDialog::heightKey, &VNewDialog::heightBox},
                                {NewDialog::depthKey, &VNewDialog::depthBox}};
const Remembered rotaryKeys[] = {{NewDialog::lengthKey, &VNewDialog::lengthBox},
                                 {NewDialog::diameterKey, &VNewDialog::diameterBox},
                                 {NewDialog::partOffKey, &VNewDialog::partOffBox}};

} // namespace

NewDialog::NewDialog(QWidget* parent, const char* name, bool modal) : VNewDialog(parent, name, modal)
{
    QelSettings settings;
    // Inside the braces the arrays decay to plain pointers and lose their length, so the inner
    // loop counts to 3 itself. Both tables must keep three entries.
    for (const auto* keys : {boardKeys, rotaryKeys})
        for (int i = 0; i < 3; ++i) {
            QLineEdit* field = this->*keys[i].field;
            lengthField::setMinLimit(field, 0);
            const double v = settings.readDoubleEntry(QLatin1String(keys[i].key), 0);
            // Zero stands for a setting that was never stored; the field then keeps the content it
            // already has.
            if (v != 0)
                lengthField::setValue(field, v, 3);
        }
}

NewDialog::~NewDialog()
{
    // Null after a cancelled run, so sizes that were not accepted do not replace the remembered
    // ones.
    if (!m_acceptedPage)
        return;
    QelSettings settings;
    const Remembered* keys = m_acceptedPage == RotaryTab ? rotaryKeys : boardKeys;
    // The fields can still be read here, because the child widgets are destroyed later, in the
    // base class destructors.
    for (int i = 0; i < 3; ++i)
        settings.writeEntry(QLatin1String(keys[i].key), lengthField::value(this->*keys[i].field));
}

void NewDialog::setScaleBox(bool standard)
{
    scaleBox->setCurrentIndex(standard ? 0 : 1);
}

void NewDialog::setRotaryEnabled(bool enabled)
{
    // Looks the tab up by its page, so the order of the tabs does not matter.
    tabWidget->setTabEnabled(tabWidget->indexOf(RotaryTab), enabled);
}

void NewDialog::okPressed()
{
    const bool metric = scaleBox->currentIndex() == 1;
    QWidget* page = tabWidget->currentWidget();
    bool ok;
    if (page == RotaryTab) {
        boardType = 1;
        // The check writes the result members even when it refuses the size, and boardType is
        // already set, so they count only once the dialog has been accepted.
        ok = BoardSettingsDialog::validateRotary(lengthField::value(lengthBox), lengthField::value(diameterBox),
                                                 lengthField::value(partOffBox), metric, this, &unitsPerMeasure,
                                                 &width, &height, &depth, &partOffRadius);
    } else {
        boardType = 0;
        ok = BoardSettingsDialog::validate(lengthField::value(widthBox), lengthField::value(heightBox),
                                           lengthField::value(depthBox), metric, this, &unitsPerMeasure, &width,
                                           &height, &depth);
    }
    if (!ok)
        return;
    // Set before accept() and only for a size that passed; the destructor picks the keys to write
    // from it.
    m_acceptedPage = page;
    accept();
}

void NewDialog::help()
{
    dialogutil::openHelp(HelpTopic::CreatingABoard);
}

void NewDialog::tabChanged(QWidget* page)
{
    // Puts the cursor in the first size field of the page just opened.
    if (page == BoardTab)
        widthBox->setFocus();
    else if (page == RotaryTab)
        lengthBox->setFocus();
}
