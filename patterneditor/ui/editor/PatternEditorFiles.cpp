// The pattern editor's file commands: new, open (artwork, pattern or
// picture), save and save as (artwork or pattern file), the picture export
// and the Adjust Size toolbar.
#include "foundation/io/Fio.h"
#include "foundation/io/SafeFile.h"
#include "foundation/messages/QelMessageBox.h"
#include "foundation/settings/QelSettings.h"
#include "foundation/ui/FileChoice.h"
#include "patterneditor/ui/canvas/CanvasView.h"
#include "patterneditor/ui/editor/ArtworkOpening.h"
#include "patterneditor/ui/editor/PatternEditor.h"

#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <algorithm>
#include <cmath>
#include <new>

namespace {

const char* const product = "Pattern Editor";

double rnd2(double x, int n)
{
    const double p = std::pow(10.0, n);
    return double(int(x * p + (x >= 0 || std::isnan(x) ? 0.5 : -0.5))) / p;
}

QString fixed3(double v)
{
    return QString::number(v, 'f', 3);
}

} // namespace

void PatternEditor::fileNew()
{
    std::vector<uint16_t> samples(size_t(1000) * 1000, 0);
    samples[0] = samples[1] = 257;
    Pattern p(QStringLiteral("new"), 1000, 1000, samples.data());
    p.data->fix(false, 0);
    EditPane* pane = newPane(p);
    pane->canvas()->addPattern(0, 0, p);
    showPane(pane);
}

void PatternEditor::fileOpen()
{
    QelSettings s{QString::fromLatin1(product)};
    const QString path = chooseFileToOpen(this, tr("Open Pattern"), s.getLastDir(QelSettings::FileType(0)),
                                          QStringLiteral("Artwork (*.mpw);;Patterns (*.ptn);;"));
    if (!path.isEmpty() && fileOpen(path))
        s.setLastFile(QFileInfo(path), QelSettings::FileType(0));
}

void PatternEditor::importImageFile()
{
    QelSettings s;
    const QString path =
        chooseFileToOpen(this, tr("Import an image file"), s.getLastDir(QelSettings::FileType(5)),
                         QStringLiteral("Images (*.bmp *.jpg *.jpeg *.png *.mng *.gif *.xpm);;"));
    if (!path.isEmpty() && fileOpen(path))
        s.setLastFile(QFileInfo(path), QelSettings::FileType(5));
}

void PatternEditor::buildRecentMenu()
{
    m_recent = new QMenu(tr("Open &Recent"), this);
    m_recent->setObjectName(QStringLiteral("recentFilesMenu"));
    fileMenu->insertMenu(fileMenu->actions().value(2), m_recent);
    connect(m_recent, &QMenu::aboutToShow, this, &PatternEditor::setOpenRecentMenu);
    connect(m_recent, &QMenu::triggered, this, [this](QAction* a) { fileOpen(a->text()); });
}

void PatternEditor::setOpenRecentMenu()
{
    m_recent->clear();
    for (const QString& path : QelSettings{QString::fromLatin1(product)}.recentFilesList())
        m_recent->addAction(path);
}

bool PatternEditor::fileOpen(const QString& path)
{
    for (EditPane* p : panes())
        if (!p->canvas()->fileName.isEmpty() && p->canvas()->fileName == path) {
            showPane(p);
            return true;
        }
    // A file is bounded before its samples are made, but memory may still
    // run out on the way: the file is refused, the tab begun for it goes,
    // and the other tabs with their unsaved work stay.
    const QList<EditPane*> before = panes();
    try {
        return openNew(path);
    } catch (const std::bad_alloc&) {
        for (EditPane* p : panes())
            if (!before.contains(p))
                dropPane(p);
        updatePane();
        QelMessageBox::critical(boxParent(), tr("Read Error"),
                                path + QStringLiteral(": ") + tr("Not enough memory to open the file."));
        return false;
    }
}

bool PatternEditor::openNew(const QString& path)
{
    QString error;
    Fio f;
    if (!f.open(path, Fio::Read)) {
        error = f.errorText();
    } else {
        Fio::Header header;
        const bool artwork = header.load(&f) && header.type() == Fio::FileArtwork;
        f.close();
        if (artwork)
            return openArtwork(path);
        bool refused = false;
        if (openPatternOrPicture(path, &error, &refused))
            return true;
        if (refused)
            return false;
    }
    QelMessageBox::critical(boxParent(), tr("Read Error"),
                            path + QStringLiteral(": ") + (error.isEmpty() ? QString::fromLatin1(badMagic) : error));
    return false;
}

QWidget* PatternEditor::boxParent()
{
    // A window not shown yet (opened for a file from the main window) is
    // no parent for a box: the main window is.
    if (isVisible() || !shell().mainWindow)
        return this;
    return shell().mainWindow();
}

bool PatternEditor::openArtwork(const QString& path)
{
    artwork::Record record;
    QString error, warning;
    switch (ArtworkOpening::read(this, path, record, &error, &warning)) {
    case ArtworkOpening::Cancelled:
        return false;
    case ArtworkOpening::Failed:
        QelMessageBox::critical(boxParent(), tr("Read Error"), path + QStringLiteral(": ") + error);
        return false;
    case ArtworkOpening::Read:
        break;
    }
    EditPane* pane = newPane(Pattern());
    if (const auto& hook = ArtworkOpening::beforeTake())
        hook();
    pane->canvas()->take(std::move(record));
    if (warning.isEmpty())
        pane->canvas()->fileName = path;
    updatePaneTab(pane);
    showPane(pane);
    if (!warning.isEmpty())
        QelMessageBox::warning(boxParent(), tr("Read Error"), warning);
    return true;
}

bool PatternEditor::openPatternOrPicture(const QString& path, QString* error, bool* refused)
{
    Pattern pattern(QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0));
    if (!pattern.loadForEditing(path, Pattern::MaxEditorSamples, error)) {
        if (!error->isEmpty())
            return false;
        // A picture larger than the editor takes is refused before it is
        // decoded, as a pattern file is.
        QImageReader reader(path);
        const QSize size = reader.size();
        if (size.isValid() && qint64(size.width()) * size.height() > Pattern::MaxEditorSamples) {
            *error = Pattern::tooLargeText(size.width(), size.height(), Pattern::MaxEditorSamples);
            return false;
        }
        QImage image;
        if (reader.read(&image))
            pattern.importImage(image, QString(), false);
    }
    if (!pattern.data || (!pattern.data->hasSamples() && !pattern.isVector()))
        return false;
    // Header values no writer makes (a rise of nan, a resolution of 1)
    // are refused by name, as they are in an artwork.
    if (const QString fault = artwork::patternFault(pattern.data, true); !fault.isEmpty()) {
        *error = fault;
        return false;
    }
    // A vector pattern is refused by launch with its own box.
    *refused = launch(pattern, false) == nullptr;
    return !*refused;
}

bool PatternEditor::checkPatternSettings(EditPane* pane)
{
    if (pane->canvas()->name.isEmpty()) {
        showPane(pane);
        settings();
    }
    return !pane->canvas()->name.isEmpty();
}

void PatternEditor::fileSave()
{
    EditPane* pane = currentPane();
    if (!pane || !checkPatternSettings(pane))
        return;
    CanvasEdit* c = pane->canvas();
    if (c->fileName.isEmpty()) {
        doSaveAs(pane, c->name);
        return;
    }
    QString error;
    if (c->save(c->fileName, &error))
        storeFileLocation(c->fileName);
    else
        QelMessageBox::critical(this, tr("Save Error"), error);
}

void PatternEditor::fileSaveAs()
{
    EditPane* pane = currentPane();
    if (!pane || !checkPatternSettings(pane))
        return;
    doSaveAs(pane, pane->canvas()->fileName.isEmpty() ? pane->canvas()->name : QString());
}

QString PatternEditor::chooseSaveName(const QString& caption, const QString& start, const QString& filter,
                                      QString* selectedFilter)
{
    const QString name = chooseFileToSave(this, caption, start, filter, false, selectedFilter);
    if (name.isNull())
        return name;
    if (name.isEmpty())
        QelMessageBox::critical(this, tr("Save Error"), tr("You did not enter a file name to save."));
    return name;
}

bool PatternEditor::askReplace(const QString& path)
{
    if (!QFileInfo::exists(path))
        return true;
    return QelMessageBox::warning(this, tr("File Exists"),
                                  path + tr(" already exists.  Do you want to replace it?"), tr("Replace"),
                                  tr("Cancel"), QString(), 1, 1) == 0;
}

bool PatternEditor::doSaveAs(EditPane* pane, const QString& proposal)
{
    CanvasEdit* c = pane->canvas();
    QelSettings s{QString::fromLatin1(product)};
    QString start = s.getLastDir(QelSettings::FileType(0));
    if (!proposal.isEmpty())
        start = QDir(start).filePath(c->name);
    QString chosenFilter;
    QString name = chooseSaveName(tr("Save Artwork"), start, QStringLiteral("Artwork (*.mpw);;Patterns (*.ptn)"),
                                  &chosenFilter);
    bool ok = false;
    if (!name.isEmpty()) {
        // A bare name takes the extension of the kind chosen in the dialog.
        if (QFileInfo(name).suffix().isEmpty()) {
            if (chosenFilter.contains(QLatin1String("ptn")))
                name += QStringLiteral(".ptn");
            else if (chosenFilter.contains(QLatin1String("mpw")))
                name += QStringLiteral(".mpw");
        }
        if (askReplace(name)) {
            if (QFileInfo(name).suffix().toLower() == QLatin1String("ptn")) {
                ok = writePatternFile(c, name);
            } else {
                QString error;
                ok = c->save(name, &error);
                if (ok)
                    storeFileLocation(name);
                else
                    QelMessageBox::critical(this, tr("Save Error"), error);
            }
        }
    }
    updatePane();
    return ok;
}

bool PatternEditor::writePatternFile(CanvasEdit* canvas, const QString& path)
{
    const Pattern pattern = canvas->patternToSave();
    QByteArray bytes;
    // A pattern file the editor would not open again, or of no relief, is
    // not written.
    QString error = CanvasEdit::savedPatternRefusal(pattern);
    if (!error.isEmpty()) {
        QelMessageBox::critical(this, tr("Save Error"), path + QStringLiteral(": ") + error);
        return false;
    }
    {
        QBuffer buffer(&bytes);
        Fio f(&buffer, Fio::Write);
        if (!pattern.save(&f, nullptr, 7) || !f.close())
            error = f.errorText();
    }
    if (error.isEmpty() && writeFileSafely(path, bytes, &error))
        return true;
    QelMessageBox::critical(this, tr("Save Error"),
                            path + QStringLiteral(": ") + (error.isEmpty() ? tr("unknown internal error") : error));
    return false;
}

void PatternEditor::storeFileLocation(const QString& path)
{
    QelSettings{QString::fromLatin1(product)}.setLastFile(QFileInfo(path), QelSettings::FileType(0));
}

void PatternEditor::fileExportToImage()
{
    CanvasEdit* c = currentCanvas();
    if (!c)
        return;
    QelSettings s{QString::fromLatin1(product)};
    QString name = chooseSaveName(tr("Export To Image"),
                                  QDir(s.getLastDir(QelSettings::FileType(0))).filePath(c->name),
                                  QStringLiteral("Images (*.png)"));
    if (name.isEmpty())
        return;
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".png");
    if (!askReplace(name))
        return;
    const Pattern relief = c->getPattern(true);
    // A picture the editor would not open again, or of no relief, is not
    // written.
    if (const QString refusal = CanvasEdit::savedPatternRefusal(relief); !refusal.isEmpty()) {
        QelMessageBox::critical(this, tr("Save Error"), name + QStringLiteral(": ") + refusal);
        return;
    }
    const QImage image = relief.getImage();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QString error;
    // The picture goes through the same safe write as every other file,
    // and a failure is said rather than lost.
    if (!image.save(&buffer, "PNG") || !writeFileSafely(QFileInfo(name).absoluteFilePath(), bytes, &error))
        QelMessageBox::critical(this, tr("Save Error"),
                                name + QStringLiteral(": ") + (error.isEmpty() ? tr("unknown internal error") : error));
}

// ---------------------------------------------------------------------------
// Adjust Size toolbar

void PatternEditor::buildSizeToolbar()
{
    for (QLineEdit* e : {widthLineEdit, heightLineEdit, depthLineEdit})
        e->installEventFilter(this);
    connect(widthLineEdit, &QLineEdit::returnPressed, this, &PatternEditor::widthChanged);
    connect(heightLineEdit, &QLineEdit::returnPressed, this, &PatternEditor::heightChanged);
    connect(depthLineEdit, &QLineEdit::returnPressed, this, &PatternEditor::depthChanged);
    connect(depthLineEdit, &QLineEdit::returnPressed, this, &PatternEditor::updateToleranceScalar);
    widthTextLabel->setText(tr("W:"));
    heightTextLabel->setText(tr("H:"));
    lockAspectButton->setText(tr("Lock"));
}

void PatternEditor::updateSizeToolbar()
{
    CanvasEdit* c = currentCanvas();
    // The fields show the relief of the current tab: a note on values
    // typed for another tab, or for this relief before it changed, goes.
    errorTextLabel->clear();
    for (QLineEdit* e : {widthLineEdit, heightLineEdit, depthLineEdit})
        e->setEnabled(c != nullptr);
    if (!c) {
        for (QLineEdit* e : {widthLineEdit, heightLineEdit, depthLineEdit})
            e->clear();
        return;
    }
    const Pattern& p = c->composite();
    const bool has = p.data && p.data->hasSamples();
    m_resolution = has ? p.data->resolution : 0;
    // The relief's size; a canvas of zeros only has none, and shows the
    // artwork's own size (a pattern file's samples across and down).
    const QRect b = has ? c->compositeBounds() : QRect();
    const bool none = has && b.isEmpty();
    const double w = none ? c->widthInches : m_resolution ? double(b.width()) / m_resolution : 0;
    const double h = none ? c->heightInches : m_resolution ? double(b.height()) / m_resolution : 0;
    const double d = has ? c->reliefDepth() : 0;
    if (rnd2(w, 3) != rnd2(m_width, 3) || rnd2(h, 3) != rnd2(m_height, 3) || rnd2(d, 3) != rnd2(m_depth, 3)) {
        m_width = rnd2(w, 3);
        m_height = rnd2(h, 3);
        m_depth = rnd2(d, 3);
    }
    showSizeFields();
    updateToolHeightScalar();
    updateToleranceScalar();
}

void PatternEditor::showSizeFields()
{
    widthLineEdit->setText(fixed3(m_width));
    heightLineEdit->setText(fixed3(m_height));
    depthLineEdit->setText(fixed3(m_depth));
}

void PatternEditor::widthChanged()
{
    sizeChanged(true);
}

void PatternEditor::heightChanged()
{
    sizeChanged(false);
}

// A new width (or height) confirmed: with the lock on the other side
// follows in proportion; the window keeps both once they pass the checks.
void PatternEditor::sizeChanged(bool width)
{
    // A box the confirmation shows takes the focus: the field's focus-out
    // then is no second confirmation.
    if (m_confirming)
        return;
    const QScopedValueRollback<bool> confirming(m_confirming, true);
    QLineEdit* field = width ? widthLineEdit : heightLineEdit;
    const double kept = width ? m_width : m_height, other = width ? m_height : m_width;
    const double v = field->text().toDouble();
    if (v == rnd2(kept, 3))
        return;
    const double follows = lockAspectButton->isChecked() && kept > 0 ? v * other / kept : other;
    const double w = width ? v : follows, h = width ? follows : v;
    widthLineEdit->setText(fixed3(w));
    heightLineEdit->setText(fixed3(h));
    // Taken: the bar shows the relief as the scale made it (whole samples,
    // not the size typed).
    if (validate())
        updateSizeToolbar();
}

void PatternEditor::depthChanged()
{
    if (m_confirming)
        return;
    const QScopedValueRollback<bool> confirming(m_confirming, true);
    const double d = depthLineEdit->text().toDouble();
    if (d == rnd2(m_depth, 3))
        return;
    depthLineEdit->setText(fixed3(d));
    if (validate())
        updateSizeToolbar();
}

bool PatternEditor::validate()
{
    const double w = widthLineEdit->text().toDouble(), h = heightLineEdit->text().toDouble(),
                 d = depthLineEdit->text().toDouble();
    const double r = m_resolution;
    if (r == 0)
        return false;
    QString error;
    // In whole samples, as the canvas scales the relief and checks it.
    if (std::llround(std::min(w * r, 1e9)) * std::llround(std::min(h * r, 1e9)) > Pattern::MaxEditorSamples)
        error = tr("Pattern Too Large");
    else if (h * r < 1 || w * r < 1)
        error = tr("Pattern Too Small");
    else if (d <= 0)
        error = tr("Pattern Too Shallow");
    else if (d > 2.125)
        error = tr("Pattern Too Deep");
    if (!error.isEmpty()) {
        // The note says what was wrong with the values typed; the fields
        // show the relief as it still is.
        errorTextLabel->setText(QStringLiteral("<font color=\"red\">%1</font>").arg(error));
        showSizeFields();
        return false;
    }
    errorTextLabel->clear();
    CanvasEdit* c = currentCanvas();
    if (!c)
        return true;
    if (rnd2(w, 3) != rnd2(m_width, 3) || rnd2(h, 3) != rnd2(m_height, 3)) {
        const double sx = rnd2(w, 3) != rnd2(m_width, 3) && m_width > 0 ? w / m_width : 1;
        const double sy = rnd2(h, 3) != rnd2(m_height, 3) && m_height > 0 ? h / m_height : 1;
        if (!growCanvas([c, sx, sy](QString* why) { return c->scale(sx, sy, why); })) {
            // Not scaled: the bar shows the relief as it is.
            updateSizeToolbar();
            return false;
        }
        currentPane()->view()->centerView(0, 0);
    } else if (rnd2(d, 3) != rnd2(m_depth, 3)) {
        // The relief takes the depth typed, whatever its largest height.
        if (!growCanvas([c, d](QString* why) { return c->setReliefDepth(d, why); })) {
            updateSizeToolbar();
            return false;
        }
        updateToolHeightScalar();
    }
    return true;
}

int PatternEditor::runDialog(QDialog& dialog)
{
    return shell().runDialog ? shell().runDialog(dialog) : dialog.exec();
}
