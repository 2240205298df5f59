// The pattern editor's auxiliary dialogs: the filter dialog for the filters
// that take a value, canvas size, pattern settings, diagnostics,
// colorization and leveling, each reached from the window's commands.
#include "patterneditor/ui/canvas/CanvasView.h"
#include "patterneditor/ui/dialogs/CanvasSizeDialog.h"
#include "patterneditor/ui/dialogs/ColorizationDlg.h"
#include "patterneditor/ui/dialogs/FilterDlg.h"
#include "patterneditor/ui/dialogs/LevelingDlg.h"
#include "patterneditor/ui/dialogs/PatternDiagnosticsDialog.h"
#include "patterneditor/ui/dialogs/PatternSettingsDialog.h"
#include "patterneditor/ui/editor/PatternEditor.h"

#include "foundation/messages/QelMessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QTimer>
#include <new>

void PatternEditor::buildDialogs()
{
    m_filterDlg = new FilterDlg(this, "filterDlg", false);
    // Toolbars, menus and tabs stay off while the dialog is open; they come
    // back once it closed (after an OK, when the kept run has finished).
    connect(m_filterDlg, &QDialog::finished, this, [this] { QTimer::singleShot(0, this, &PatternEditor::updateToolbars); });

    m_colorDlg = new ColorizationDlg(this, "colorizationDlg", false);
    m_colorOK = m_colorDlg->isColorOK();
    connect(m_colorDlg, &ColorizationDlg::colorChanged, this, [this](int offset) {
        setColorizationOK(m_colorDlg->isColorOK());
        colorizationHandler(offset);
    });

    m_levelDlg = new LevelingDlg(this, "levelingDlg", false);
    levelingAction->setVisible(true);
}

void PatternEditor::openFilterDialog(int effect)
{
    CanvasEdit* c = currentCanvas();
    if (!c)
        return;
    // Raise/Lower shows its value in inches of the pattern's depth.
    const double depth = c->layers().empty() ? m_depth : c->depthScale;
    m_filterDlg->start(c, effect, depth);
    updateToolbars();
}

bool PatternEditor::growCanvas(const std::function<bool(QString*)>& command)
{
    QString why;
    bool done = false;
    try {
        done = command(&why);
    } catch (const std::bad_alloc&) {
        // The canvas undid what it had begun; whatever ran out outside it
        // ends here too, and the window goes on.
        why = QString::fromLatin1(CanvasEdit::noMemoryText);
    }
    if (!why.isEmpty())
        tellCanvasRefusal(why);
    return done;
}

void PatternEditor::tellCanvasRefusal(const QString& why)
{
    QelMessageBox::critical(boxParent(), tr("Canvas Too Large"), why);
}

void PatternEditor::editFailed(EditPane* pane, const QString& why)
{
    // The canvas ended the edit and put its samples back: a filter it ended
    // is over for the window and its dialog too.
    if (m_filterPane == pane) {
        disconnect(pane->canvas(), &CanvasEdit::filterNotify, this, &PatternEditor::acceptFilter);
        m_filterPane = nullptr;
    }
    if (m_filterDlg->canvas() == pane->canvas())
        m_filterDlg->abandon();
    updateToolbars();
    updateSizeToolbar();
    tellCanvasRefusal(why);
}

void PatternEditor::editSize()
{
    if (CanvasEdit* c = currentCanvas())
        growCanvas([c, this](QString* why) { return CanvasSizeDialog::run(c, this, why); });
}

void PatternEditor::pastePicture()
{
    if (CanvasEdit* c = currentCanvas())
        growCanvas([c](QString* why) { return c->pasteImage(QApplication::clipboard()->image(), why); });
}

void PatternEditor::settings()
{
    CanvasEdit* c = currentCanvas();
    if (!c || !growCanvas([c, this](QString* why) { return PatternSettingsDialog::run(c, this, why); }))
        return;
    // The name shows on the tab and the caption, the size and depth on the
    // Adjust Size bar.
    updatePaneTab(currentPane());
    setWindowTitle(QStringLiteral("Tessellan - [%1]").arg(c->name.isNull() ? tr("Unnamed") : c->name));
    updateSizeToolbar();
}

void PatternEditor::diagnostics()
{
    PatternDiagnosticsDialog::showFor(currentCanvas(), this);
}

void PatternEditor::colorization()
{
    m_colorDlg->show();
    m_colorDlg->raise();
}
