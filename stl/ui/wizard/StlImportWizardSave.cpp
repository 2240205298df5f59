// The wizard's saving: the workspace written and read again, and on the
// last page the chosen pieces saved as library patterns, pattern files or
// STL files.
#include "stl/ui/wizard/StlImportWizard.h"

#include "foundation/messages/QelMessageBox.h"
#include "foundation/settings/QelSettings.h"
#include "foundation/ui/FileChoice.h"
#include "library/ui/dialogs/CategoryBrowserDialog.h"
#include "library/ui/dialogs/SaveItemDialog.h"
#include "relief/pattern/Pattern.h"
#include "stl/ui/STLWin.h"
#include "stl/ui/slices/SliceController.h"
#include "stl/ui/slices/StlUndo.h"
#include "stl/ui/wizard/StlProgress.h"
#include "stl/ui/wizard/StlWizardShared.h"
#include "stl/workspace/StlWorkspace.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <algorithm>
#include <utility>

namespace stl {

using namespace wizard;

void StlImportWizard::save()
{
    QelSettings settings;
    QString path = chooseFileToSave(this, tr("Save STL Workspace"), settings.getLastDir(QelSettings::FileStl),
                                    QStringLiteral("StereoLithography Work Space (*.sws);;"));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".sws");
    StlWorkspace w;
    w.modelName = modelName;
    w.xScale = xScale;
    w.yScale = yScale;
    w.zScale = zScale;
    w.aspectRatio = aspectRatio;
    w.conversionFactor = conversionFactor;
    w.outUnits = outUnits;
    w.inUnits = inUnits;
    w.nextSectionNumber = nextSectionNumber;
    w.nextSliceNumber = nextSliceNumber;
    w.defaultThickness = sliceController->defaultThickness;
    w.original = originalShape;
    w.tree = asSlice(stlDragListView->topLevelItem(0));
    bool ok = false;
    QString error;
    const bool finished = runWithProgress(this, tr("Saving STL Workspace"), "Stl Save", [&](ProgressReporter* p) {
        p->setTotal(w.facetTotal());
        ok = w.saveFile(path, p, &error);
    });
    if (finished && !ok)
        QelMessageBox::critical(this, tr("Save Failure"), tr("Warning: Save failed due to internal error"),
                                tr("dismiss"));
}

bool StlImportWizard::load(const QString& path)
{
    StlWorkspace w;
    bool ok = false;
    QString error;
    const bool finished = runWithProgress(this, tr("Loading STL Workspace"), "Stl Load",
                                          [&](ProgressReporter* p) { ok = w.loadFile(path, p, &error); });
    if (!finished)
        return false;
    if (!ok) {
        QelMessageBox::critical(this, tr("Load Failure"), tr("Warning: File load Failed"), tr("dismiss"));
        return false;
    }
    modelName = w.modelName;
    xScale = w.xScale;
    yScale = w.yScale;
    zScale = w.zScale;
    conversionFactor = w.conversionFactor;
    outUnits = w.outUnits;
    inUnits = w.inUnits;
    nextSectionNumber = w.nextSectionNumber;
    nextSliceNumber = w.nextSliceNumber;
    stlUndo->reset();
    stlDragListView->clear();
    if (w.loadedTree)
        stlDragListView->addTopLevelItem(StlSliceItem::fromNode(*w.loadedTree, nullptr, nullptr));
    originalShape = w.original;
    workingShape = originalShape;
    workingShape.transform(TransformMatrix::scaleFactory(xScale, yScale, zScale));
    currentSlice = asSlice(stlDragListView->topLevelItem(0));
    if (!currentSlice)
        newRoot(originalShape, StlSliceData::Section);
    currentSlice->setExpanded(true);
    hasSlices = currentSlice->childCount() > 0;
    selectOutUnitsCombo->setCurrentIndex(std::max(0, selectOutUnitsCombo->findText(outUnits)));
    selectInUnitsCombo->setCurrentIndex(std::max(0, selectInUnitsCombo->findText(inUnits)));
    outUnits.clear(); // so that the units are applied again
    unitsChanged();
    initCatName();
    xScaleEdit->setText(fixed3(xScale));
    yScaleEdit->setText(fixed3(yScale));
    zScaleEdit->setText(fixed3(zScale));
    setAspectRatio(w.aspectRatio);
    setupStl(true);
    sliceController->setDefaultPlane(w.defaultThickness);
    return true;
}

static SaveMode currentSaveMode(const QRadioButton* stlB, const QRadioButton* favB, const QRadioButton* patB)
{
    return favB->isChecked()   ? SaveMode::Favorites
           : patB->isChecked() ? SaveMode::Pattern
           : stlB->isChecked() ? SaveMode::Stl
                               : SaveMode::None;
}

void StlImportWizard::saveModeChanged()
{
    QelSettings settings;
    if (favoritesRadioButton->isChecked())
        initCatName();
    else if (stlFileRadioButton->isChecked())
        catLineEdit->setText(settings.getLastDir(QelSettings::FileStl));
    else if (patternRadioButton->isChecked())
        catLineEdit->setText(settings.getLastDir(QelSettings::FilePattern));
    patternOptionsButtonGroup->setEnabled(!stlFileRadioButton->isChecked());
    exportListView->setColumnWidth(1, stlFileRadioButton->isChecked() ? 0 : checkColumnWidth);
    validateSaveDir(catLineEdit->text());
}

void StlImportWizard::setSaveDir()
{
    QelSettings settings;
    if (favoritesRadioButton->isChecked()) {
        QString text = catLineEdit->text();
        text.replace(QLatin1Char('\\'), QLatin1Char('/'));
        CategoryBrowserDialog browser(nullptr, "categoryBrowser", true);
        browser.setCat(text.section(QLatin1Char('/'), -1));
        if (browser.exec() == QDialog::Accepted)
            catLineEdit->setText(browser.getCatPath());
    } else if (stlFileRadioButton->isChecked() || patternRadioButton->isChecked()) {
        const auto type = stlFileRadioButton->isChecked() ? QelSettings::FileStl : QelSettings::FilePattern;
        const QString dir = QFileDialog::getExistingDirectory(this, tr("Directory for save"), settings.getLastDir(type));
        if (!dir.isEmpty())
            catLineEdit->setText(dir + QLatin1Char('/'));
    } else {
        qWarning("No save mode selected");
    }
    validateSaveDir(catLineEdit->text());
}

int StlImportWizard::validateSaveDir(const QString& text)
{
    const int state = stl::validateSaveDir(currentSaveMode(stlFileRadioButton, favoritesRadioButton,
                                                           patternRadioButton),
                                           text);
    if (currentPage() == ConfirmImport)
        finishButton->setEnabled(state != SaveDirInvalid);
    return state;
}

void StlImportWizard::initCatName()
{
    QString name = modelName.mid(modelName.lastIndexOf(QLatin1Char('/')) + 1);
    name = name.left(name.indexOf(QLatin1Char('.')) < 0 ? name.size() : name.indexOf(QLatin1Char('.')));
    // The favourites' category of that name when there is one, else a new
    // one under the category the browser opens on.
    CategoryBrowserDialog browser(nullptr, "categoryBrowser", true);
    browser.setCat(name);
    QString path = browser.getCatPath();
    // Without favourites yet the category goes below "Favorites", which the
    // save makes.
    if (path.isEmpty())
        path = QStringLiteral("Favorites");
    if (!path.contains(name))
        path += QLatin1Char('/') + name;
    catLineEdit->setText(path);
}

QString StlImportWizard::prepCats()
{
    const QString path = normalizeCategoryPath(catLineEdit->text());
    catLineEdit->setText(path);
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    SaveItemDialog dialog(nullptr, "saveItemDialog", false);
    for (int i = 1; i < parts.size(); ++i) {
        dialog.makeActiveCat(parts[i - 1]);
        dialog.addNewChildCat(parts[i]);
    }
    return parts.isEmpty() ? QString() : parts.last();
}

// The pieces share their facets with the tree's: nothing is copied, and a
// double-sided piece's back is turned only as its relief is made.
QList<StlImportWizard::ReliefPiece> StlImportWizard::regenerateSliceList()
{
    finishTimer();
    QList<ReliefPiece> out;
    for (int i = 0; i < exportListView->topLevelItemCount(); ++i) {
        auto* check = static_cast<StlCheckListItem*>(exportListView->topLevelItem(i));
        if (check->checkState(0) == Qt::Unchecked || !check->getShape())
            continue;
        ReliefPiece piece{*check->getShape(), false};
        if (check->isDoubleSided()) {
            ReliefPiece back{piece.mesh, true};
            piece.mesh.name += QStringLiteral("_Front");
            back.mesh.name += QStringLiteral("_Back");
            out << piece << back;
        } else {
            out << piece;
        }
    }
    return out;
}

// The reliefs are made of the pieces as they are held (the back of a
// double-sided one turned about y corner by corner): Finish holds no copy
// of any piece's facets, and stays within the memory the reading allowed.
QList<Pattern> StlImportWizard::genPats()
{
    m_reliefRefused = false;
    const QList<ReliefPiece> pieces = regenerateSliceList();
    int total = 0;
    for (const ReliefPiece& piece : pieces)
        total += int(piece.mesh.facets.size());
    const double unit = getConversionFactor(QStringLiteral("inches"), inUnits);
    const bool fullDepth = fullDepthToolButton->isChecked();
    const TransformMatrix backTurn = TransformMatrix::factory(TransformMatrix::MatrixType::RotY180);
    QList<Pattern> patterns;
    QString refusal;
    const bool finished = runWithProgress(this, tr("Creating Patterns"), "Stl Import", [&](ProgressReporter* p) {
        p->setTotal(total);
        for (const ReliefPiece& piece : pieces) {
            const StlShape& m = piece.mesh;
            ReliefRefusal why;
            Pattern pattern = m.turnedPattern(piece.back ? &backTurn : nullptr, StlShape::Front, resolution, unit,
                                              true, p, true, fullDepth, &why);
            if (p->wasCancelled())
                return;
            if (!pattern.data) {
                refusal = tr("%1 makes no relief: %2.").arg(m.name, why.text);
                return;
            }
            pattern.name = m.name;
            patterns << pattern;
        }
    });
    if (!finished || !refusal.isEmpty())
        patterns.clear();
    if (finished && !refusal.isEmpty()) {
        // Said by name, and the wizard stays open for the piece to be left
        // out or changed.
        m_reliefRefused = true;
        QelMessageBox::warning(this, tr("No Relief"),
                               refusal + "\n\n" + tr("Uncheck it on this page, or change it, and finish again."),
                               tr("OK"));
    }
    return patterns;
}

bool StlImportWizard::confirmExit()
{
    // Nothing came of the export because a piece makes no relief: the user
    // was told which, and stays.
    if (std::exchange(m_reliefRefused, false))
        return false;
    return QelMessageBox::question(this, tr("Empty Export Notification"),
                                   tr("<p align=\"center\"> No slices selected for export. Do you want to...</p>"),
                                   tr("Exit Wizard"), tr("Return to Wizard"))
           == 0;
}

namespace {

// 0 write, 1 stop, 2 write this and all later ones.
int askOverwrite(QWidget* parent, const QString& path)
{
    return QelMessageBox::question(parent, QObject::tr("Overwrite file ?"),
                                   path + QObject::tr("Exists, Overwrite File ?"), QObject::tr("Yes"),
                                   QObject::tr("No"), QObject::tr("All"));
}

// Whether the file at path may be written: one that exists is overwritten
// only when the user says so, or said "All" before (yesToAll); false when
// the user says No.
bool mayWrite(QWidget* parent, const QString& path, bool& yesToAll)
{
    if (yesToAll || !QFileInfo::exists(path))
        return true;
    const int answer = askOverwrite(parent, QDir::toNativeSeparators(path));
    if (answer == 1)
        return false;
    yesToAll = answer == 2;
    return true;
}

} // namespace

// The questions about files that exist come first; the patterns are then
// written on a worker under a progress window (each packs its samples and
// is written through a file renamed over the old one), so that the window
// keeps answering. A No writes those before it and stops.
bool StlImportWizard::savePatterns(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    const QList<Pattern> patterns = genPats();
    if (patterns.isEmpty())
        return confirmExit();
    bool yesToAll = false;
    QList<std::pair<const Pattern*, QString>> writes;
    bool declined = false;
    for (const Pattern& p : patterns) {
        const QString path = QDir(folder).filePath(p.name + QStringLiteral(".ptn"));
        if (!mayWrite(this, path, yesToAll)) {
            declined = true;
            break;
        }
        writes.append({&p, path});
    }
    QString failed;
    const bool finished = runWithProgress(this, tr("Saving Patterns"), "Stl Pattern Save", [&](ProgressReporter* r) {
        r->setTotal(int(writes.size()));
        for (qsizetype i = 0; i < writes.size() && !r->wasCancelled(); ++i) {
            if (!writes[i].first->save(writes[i].second, 7)) {
                failed = writes[i].second;
                return;
            }
            r->setCount(int(i + 1));
        }
    });
    if (!failed.isEmpty()) {
        QelMessageBox::critical(this, tr("Save Failure"),
                                tr("%1 could not be written.").arg(QDir::toNativeSeparators(failed)), tr("dismiss"));
        return false;
    }
    if (!finished || declined)
        return false;
    QelSettings().setLastFile(QFileInfo(folder), QelSettings::FilePattern);
    return true;
}

bool StlImportWizard::saveStlSlices(const QString& folder)
{
    finishTimer();
    if (!QDir().mkpath(folder))
        return false;
    QList<StlShape> meshes;
    for (int i = 0; i < exportListView->topLevelItemCount(); ++i) {
        auto* check = static_cast<StlCheckListItem*>(exportListView->topLevelItem(i));
        if (check->checkState(0) != Qt::Unchecked && check->getShape())
            meshes << *check->getShape();
    }
    if (meshes.isEmpty())
        return confirmExit();
    bool yesToAll = false;
    for (const StlShape& m : meshes) {
        const QString path = QDir(folder).filePath(m.name + QStringLiteral(".stl"));
        if (!mayWrite(this, path, yesToAll))
            return false;
        bool ok = false;
        if (!runWithProgress(this, tr("Saveing Stl Slices"), "Stl Save", [&](ProgressReporter* p) {
                p->setTotal(int(m.facets.size()));
                ok = m.saveBinary(path, p);
            }))
            return true;
        if (!ok) {
            QelMessageBox::critical(this, tr("Save Failure"),
                                    tr("%1 could not be written.").arg(QDir::toNativeSeparators(path)),
                                    tr("dismiss"));
            return false;
        }
    }
    QelSettings().setLastFile(QFileInfo(folder), QelSettings::FileStl);
    return true;
}

bool StlImportWizard::saveToFavorites()
{
    const QList<Pattern> patterns = genPats();
    if (patterns.isEmpty())
        return confirmExit();
    const QString category = prepCats();
    SaveItemDialog dialog(nullptr, "saveItemDialog", false);
    if (!dialog.isUsable()) {
        QelMessageBox::critical(this, tr("Save Failure"), dialog.openError(), tr("dismiss"));
        return false;
    }
    QList<CollectionItem*> items;
    for (const Pattern& p : patterns)
        items << new Pattern(p, true);
    // The storing runs on a worker under a progress window over the
    // wizard. A busy, read-only or full collection says why; the wizard
    // stays open, as it does after a Cancel.
    return dialog.tellIfNotSaved(dialog.multiItemSave(items, category, this), this);
}

} // namespace stl
