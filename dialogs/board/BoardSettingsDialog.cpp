/*
 * Moves a board's size, wood and bit between the board and the dialog's fields, and checks sizes
 * for flat and rotary stock. Showing the hidden dialog fills the fields from the stored board;
 * clicks on the texture grid change the surface or core choice; OK checks the values and turns the
 * measures into grid cells in the public members. Those members are also input: accept compares
 * the new grid with the values they held before, so they must describe the current board when the
 * dialog runs. The static checks need no dialog and report through out pointers.
 */
#include "dialogs/board/BoardSettingsDialog.h"
#include "dialogs/board/ImageGridView.h"
#include "dialogs/common/DialogUtil.h"
#include "foundation/ui/LengthField.h"
#include "foundation/messages/Notice.h"
#include "foundation/messages/QelMessageBox.h"
#include "foundation/settings/QelSettings.h"
#include "model/board/Board.h"
#include "model/board/BoardSize.h"
#include "bits/Bit.h"
#include "views/gl/GLWin.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <cmath>

namespace {

// Lets a caller pass null for a result it does not need.
void put(int* out, int value)
{
    if (out)
        *out = value;
}

// Shows the verdict's message over the parent and tells whether the size
// goes through.
bool answer(BoardSize::Verdict verdict, const BoardSize::Message& m, QWidget* parent)
{
    if (verdict == BoardSize::Fits)
        return true;
    // Without a parent nobody can be asked, so each verdict other than Fits is a refusal, even one
    // the user could have overridden.
    if (!parent)
        return false;
    // value() gives an empty string past the end of the list, so a message may bring fewer than
    // three buttons.
    const QString b0 = m.buttons.value(0), b1 = m.buttons.value(1), b2 = m.buttons.value(2);
    const int chosen =
        QelMessageBox::warning(parent, m.title, m.text, b0, b1, b2, m.defaultButton, m.escapeButton);
    // A negative proceedButton means that no button lets the size through. It is tested first so
    // that a negative answer from the box cannot match it.
    return m.proceedButton >= 0 && chosen == m.proceedButton;
}

} // namespace

bool BoardSettingsDialog::validate(double length, double width, double thickness, bool metric, QWidget* parent,
                                   int* unitsPerMeasure, int* lengthCells, int* widthCells, int* thicknessCells)
{
    BoardSize::FlatGrid grid;
    const BoardSize::Verdict v = BoardSize::checkFlat(length, width, thickness, metric, &grid);
    // The grid is handed out before the verdict is answered. accept relies on this: it compares
    // the cells of a refused size with the current ones.
    put(unitsPerMeasure, grid.unitsPerMeasure);
    put(lengthCells, grid.length);
    put(widthCells, grid.width);
    put(thicknessCells, grid.thickness);
    return answer(v, BoardSize::flatMessage(v), parent);
}

bool BoardSettingsDialog::validateRotary(double length, double diameter, double partOff, bool metric,
                                         QWidget* parent, int* unitsPerMeasure, int* circumference,
                                         int* lengthCells, int* radius, int* partOffRadius)
{
    BoardSize::RotaryGrid grid;
    const BoardSize::Verdict v = BoardSize::checkRotary(length, diameter, partOff, metric, &grid);
    // As in validate, the results are written whatever the verdict. Callers in the two dialogs
    // keep the circumference as width and the radius as depth.
    put(unitsPerMeasure, grid.unitsPerMeasure);
    put(circumference, grid.circumference);
    put(lengthCells, grid.length);
    put(radius, grid.radius);
    put(partOffRadius, grid.partOffRadius);
    return answer(v, BoardSize::rotaryMessage(v), parent);
}

namespace {

QPixmap buttonPicture(const QImage& image)
{
    // The picture keeps its proportions inside the 64 x 64 box: one of 200 x 100 becomes 64 x 32.
    return QPixmap::fromImage(image.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// The wood picture of that name; false (and nothing read) for a name no
// wood folder holds, such as the empty name of a board without a core.
bool loadWood(const QString& name, QImage& image)
{
    const QString path = QelSettings::texturePath(name);
    return !path.isEmpty() && image.load(path);
}

int rounded(double v)
{
    // The cast cuts off the fraction, so adding a half rounds to the nearest cell: 2.4 gives 2 and
    // 2.5 gives 3. This holds for values from zero up, which is what the size fields are limited
    // to.
    return int(v + 0.5);
}

} // namespace

BoardSettingsDialog::BoardSettingsDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : VBoardSettingsDialog(parent, name, modal, flags)
{
    for (QLineEdit* box : {widthBox, heightBox, depthBox, lengthBox, diameterBox, partOffBox})
        lengthField::setMinLimit(box, 0);
    setCursor(Qt::ArrowCursor);
    widthBox->setFocus();

    // The grid is a child of imgFrame, which deletes it; m_grid is just a way to reach it.
    m_grid = new ImageGridView(imgFrame, textureNames());
    imgFrame->layout()->addWidget(m_grid);
    connect(m_grid, &ImageGridView::imageClicked, this, &BoardSettingsDialog::textureClicked);

    // The small slack keeps a version number that comes out a hair under 2.1 from being turned
    // down by float rounding.
    m_laminates = GLWin::s_glVersion >= 2.1f - 1e-4f;
    if (m_laminates) {
        connect(surfaceButton, &QToolButton::toggled, this, &BoardSettingsDialog::toggleThickness);
        connect(coreButton, &QToolButton::toggled, this, &BoardSettingsDialog::toggleThickness);
        coreThicknessBox->setEnabled(false);
    } else {
        // The toggles are not connected in this case, so both thickness fields stay disabled.
        skinThicknessBox->setEnabled(false);
        coreThicknessBox->setEnabled(false);
        coreButton->setEnabled(false);
    }
    connect(buttonOk, &QPushButton::clicked, this, &BoardSettingsDialog::accept);
    connect(buttonHelp, &QPushButton::clicked, this, &BoardSettingsDialog::help);

    // The board is looked up when the check runs, not now, so a later setBoard is respected. Since
    // the member is public, a caller can put another check in its place.
    thruCutCheck = [this](float thickness, const Bit* bit) {
        if (!m_board)
            return true;
        const bool ok = m_board->validateThruCuts(thickness, bit);
        // Taking the notices after the check shows what it reported, whether or not it passed.
        for (const Notice& n : m_board->takeNotices())
            showNotice(n, this);
        return ok;
    };
}

BoardSettingsDialog::~BoardSettingsDialog() = default;

QStringList BoardSettingsDialog::textureNames()
{
    QStringList names;
    for (const QString& folder : QelSettings::woodDirs())
        names += QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    // A picture in both folders is offered once (the first folder's wins).
    names.removeDuplicates();
    return names;
}

QList<Bit*> BoardSettingsDialog::patternBits()
{
    QList<Bit*> list;
    for (Bit* b : Bit::bits())
        if (!b->hidden && b->type == Bit::Ballnose && b->width() < 0.26f)
            list.append(b);
    return list;
}

void BoardSettingsDialog::setBoard(Board* board, int windowFinish)
{
    // Just the pointer is kept and the dialog never deletes it. refresh and accept read through
    // it, so the board must outlive its use here.
    m_board = board;
    m_windowFinish = windowFinish;
}

void BoardSettingsDialog::setVisible(bool visible)
{
    // Refreshes on the change from hidden to shown, before the window appears. Showing a dialog
    // that is already visible must not overwrite what the user has typed.
    if (visible && !isVisible())
        refresh();
    VBoardSettingsDialog::setVisible(visible);
}

void BoardSettingsDialog::refresh()
{
    if (!m_board)
        return;
    const Board& b = *m_board;
    const bool metric = b.measureSystem == Centimeters;
    const QString unit = dialogutil::unitName(metric);
    for (QLabel* l : {unitsLabel1, unitsLabel2, unitsLabel3, unitsLabel4, unitsLabel5, unitsLabel6, unitsLabel7,
                      unitsLabel8})
        l->setText(unit);
    const int decimals = metric ? 1 : 3;
    const double u = b.upm;
    const auto show = [&](QLineEdit* box, double cells) {
        // A board without a resolution shows 0 instead of dividing by zero.
        lengthField::setValue(box, u > 0 ? cells / u : 0, decimals);
    };
    const int w = b.faceWidth(TopFace), h = b.faceHeight(TopFace), d = b.faceThickness(TopFace);
    boardFrame->setVisible(!b.rotary);
    rotaryFrame->setVisible(b.rotary);
    if (b.rotary) {
        show(lengthBox, h);
        // A rotary board's thickness is its radius in cells, while the field shows the diameter:
        // 200 cells at 100 per unit appear as 4.
        show(diameterBox, int(d * 2));
        show(partOffBox, int(b.partOffDepth * 2));
    } else {
        show(widthBox, w);
        show(heightBox, h);
        show(depthBox, d);
    }

    pop_patBitBox();
    // The list has just been refilled, so the bit is found again by name. If it is not offered,
    // the combo box keeps its own choice.
    const int index = bitIndex(patternBit);
    if (index >= 0)
        patBitBox->setCurrentIndex(index);

    surfaceTexture = b.skinTexture;
    coreTexture = b.coreTexture;
    QImage surface, core;
    if (!loadWood(surfaceTexture, surface)) {
        // The fallback replaces the name as well as the picture, so an accepted run hands back the
        // default texture. A core that does not load keeps its name and merely borrows the surface
        // picture for its button.
        surfaceTexture = QelSettings::defaultTexture();
        loadWood(surfaceTexture, surface);
    }
    const bool coreLoaded = loadWood(coreTexture, core);
    surfaceButton->setIcon(buttonPicture(surface));
    coreButton->setIcon(buttonPicture(coreLoaded ? core : surface));
    lengthField::setValue(skinThicknessBox, b.transitionDepth1, 3);
    // The board stores both depths from the top, the field shows the core's own thickness: depths
    // of 0.125 and 0.375 give 0.25. transitionDepth2() adds the two fields up again.
    lengthField::setValue(coreThicknessBox, b.transitionDepth2 - b.transitionDepth1, 3);

    finishComboBox->setCurrentIndex(m_windowFinish);
    defaultCheckBox->setChecked(false);
}

double BoardSettingsDialog::transitionDepth1() const
{
    return lengthField::value(skinThicknessBox);
}

double BoardSettingsDialog::transitionDepth2() const
{
    return lengthField::value(skinThicknessBox) + lengthField::value(coreThicknessBox);
}

Bit* BoardSettingsDialog::getPatBit()
{
    return selectedBit();
}

Bit* BoardSettingsDialog::selectedBit()
{
    // The combo box holds names, not pointers, so the bit is looked up by its text. An empty list
    // finds nothing and brings up the warning.
    Bit* b = getBit(patBitBox->currentText(), nullptr);
    if (!b)
        QelMessageBox::warning(nullptr, tr("Error"), tr("Bit selection error."), QString(), QString(), QString(),
                               0, -1);
    return b;
}

Bit* BoardSettingsDialog::getBit(const QString& name, int* index) const
{
    // pop_patBitBox fills the combo box from this same filtered list, so the index found here is
    // also a row there. Of two bits with one name, the first is found.
    const QList<Bit*> list = patternBits();
    for (int i = 0; i < list.size(); ++i)
        if (list[i]->name == name) {
            if (index)
                *index = i;
            return list[i];
        }
    if (index)
        *index = -1;
    return nullptr;
}

int BoardSettingsDialog::bitIndex(const Bit* bit) const
{
    if (!bit)
        return -1;
    int index = -1;
    getBit(bit->name, &index);
    return index;
}

void BoardSettingsDialog::pop_patBitBox()
{
    patBitBox->clear();
    for (const Bit* b : patternBits())
        patBitBox->addItem(b->name);
}

void BoardSettingsDialog::help()
{
    dialogutil::openHelp(HelpTopic::BoardDimensions);
}

void BoardSettingsDialog::textureClicked(const QString& name)
{
    QImage image;
    // A picture that does not load changes neither the button nor the stored name, so the two stay
    // in step.
    if (!loadWood(name, image))
        return;
    if (coreButton->isChecked()) {
        coreButton->setIcon(buttonPicture(image));
        coreTexture = name;
    } else {
        surfaceButton->setIcon(buttonPicture(image));
        surfaceTexture = name;
    }
}

void BoardSettingsDialog::toggleThickness(bool)
{
    // Both buttons are read afresh, so the signal of either one brings both fields up to date.
    skinThicknessBox->setEnabled(surfaceButton->isChecked());
    coreThicknessBox->setEnabled(coreButton->isChecked());
}

void BoardSettingsDialog::accept()
{
    if (!m_board)
        return;
    const bool rotary = m_board->rotary;
    Bit* bit = selectedBit();
    // An empty check counts as passed, since calling an empty std::function throws. The answer is
    // kept until the size has been checked too.
    const bool thruOk = !thruCutCheck || thruCutCheck(float(lengthField::value(depthBox)), bit);

    const bool metric = measureSystem == 1;
    int u = 0, w = 0, h = 0, d = 0, p = 0;
    bool sizeOk;
    if (rotary) {
        const double len = lengthField::value(lengthBox), dia = lengthField::value(diameterBox),
                     part = lengthField::value(partOffBox);
        // The first call is silent and serves to get the grid. A refused size whose cells equal
        // the current ones passes without a word, so a board that is already out of limits can
        // still get new wood; a changed one goes through the second call, which shows the warning.
        sizeOk = validateRotary(len, dia, part, metric, nullptr, &u, &w, &h, &d, &p);
        if (!sizeOk) {
            const bool unchanged = u == unitsPerMeasure && w == width && h == height && d == depth
                && p == partOffRadius;
            if (!unchanged && !validateRotary(len, dia, part, metric, this, &u, &w, &h, &d, &p))
                return;
        }
    } else {
        const double len = lengthField::value(widthBox), wid = lengthField::value(heightBox),
                     thick = lengthField::value(depthBox);
        sizeOk = validate(len, wid, thick, metric, nullptr, &u, &w, &h, &d);
        if (!sizeOk) {
            // Same scheme as for rotary pieces, but here the second call can succeed, when the
            // user chooses to proceed with a small board.
            const bool unchanged = u == unitsPerMeasure && w == width && h == height && d == depth;
            if (!unchanged && !validate(len, wid, thick, metric, this, &u, &w, &h, &d))
                return;
        }
    }
    // Nothing has been written to the size members so far, so a refused OK leaves them describing
    // the current board.
    if (!thruOk)
        return;

    if (keepResolution) {
        // The checked grid is dropped and the cells are worked out at the old resolution. With 100
        // cells per unit, a diameter of 2 gives a circumference of 628 and a radius of 100. The
        // part-off field holds a diameter too, hence the half.
        const double k = unitsPerMeasure;
        if (rotary) {
            const double dia = lengthField::value(diameterBox);
            width = rounded(dia * 3.141592653589793 * k);
            height = rounded(lengthField::value(lengthBox) * k);
            depth = rounded(dia * k * 0.5);
            partOffRadius = rounded(lengthField::value(partOffBox) * k * 0.5);
        } else {
            width = rounded(lengthField::value(widthBox) * k);
            height = rounded(lengthField::value(heightBox) * k);
            depth = rounded(lengthField::value(depthBox) * k);
        }
    } else {
        // Without a fixed resolution, the grid and the units per measure chosen by the size check
        // are taken over together.
        unitsPerMeasure = u;
        width = w;
        height = h;
        depth = d;
        if (rotary)
            partOffRadius = p;
    }
    QDialog::accept();
}
