/*
 * Builds a window that joins a library browser, a 3D pattern preview and two buttons. The base
 * class lays out the widgets and routes the browser's itemSelected signal to a virtual slot; the
 * derived class puts a drawing window into the preview area and implements that slot by copying
 * the picked pattern. launch() makes the dialog or shows the existing one again through a guarded
 * pointer, which instance() reads and the destructor resets.
 */
#include "library/ui/search/ColSearchDialog.h"

#include "foundation/runtime/AppHooks.h"
#include "library/ui/browser/ColWidget.h"
#include "library/ui/browser/LibraryHost.h"
#include "library/ui/dock/PatternTools.h"
#include "views/area/ViewArea.h"
#include "views/gl/GlApi.h"
#include "views/pattern/PatternWin.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// The help viewer's topic of the pattern library.
constexpr int kHelpTopic = 18;
constexpr int kPreviewSize = 240;

// Returned by reference so that launch() and the destructor can assign to it. QPointer turns null
// when the dialog is deleted, also when its parent does that.
QPointer<ColSearchDialog>& liveDialog()
{
    static QPointer<ColSearchDialog> dialog;
    return dialog;
}

} // namespace

VColSearchDialog::VColSearchDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    setObjectName(QString::fromLatin1(name ? name : "VColSearchDialog"));
    setModal(modal);
    setSizeGripEnabled(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(11, 11, 11, 11);
    layout->setSpacing(6);
    colWidget = new ColWidget(this, "colWidget");
    colWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    colWidget->setMinimumSize(200, 150);
    layout->addWidget(colWidget);

    // The preview stands in the middle of its column, with a little room
    // to either side.
    auto* previewRow = new QHBoxLayout();
    previewRow->addItem(new QSpacerItem(1, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    auto* previewColumn = new QVBoxLayout();
    previewColumn->addItem(new QSpacerItem(20, 48, QSizePolicy::Minimum, QSizePolicy::Expanding));
    preview = new ViewArea(this, "preview");
    preview->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    preview->setMinimumSize(kPreviewSize, kPreviewSize);
    previewColumn->addWidget(preview);
    previewColumn->addItem(new QSpacerItem(20, 48, QSizePolicy::Minimum, QSizePolicy::Expanding));
    previewRow->addLayout(previewColumn);
    previewRow->addItem(new QSpacerItem(1, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    layout->addLayout(previewRow);

    auto* buttons = new QVBoxLayout();
    buttonHelp = new QPushButton(this);
    buttonHelp->setObjectName(QStringLiteral("buttonHelp"));
    buttonHelp->setAutoDefault(true);
    buttons->addWidget(buttonHelp);
    buttonCancel = new QPushButton(this);
    buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    buttonCancel->setAutoDefault(true);
    buttons->addWidget(buttonCancel);
    buttons->addStretch();
    layout->addLayout(buttons);

    // The texts go in before the resize below, because the button labels count in
    // minimumSizeHint(). Called from a constructor, this runs the base version even if a subclass
    // overrides it.
    languageChange();
    // Room for names in the list and a preview that shows a pattern.
    resize(QSize(760, 480).expandedTo(minimumSizeHint()));
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(buttonHelp, &QPushButton::clicked, this, [] { AppHooks::instance()->showHelpTopic(kHelpTopic); });
    // The slot is pure virtual here; each emit dispatches to the subclass's override.
    connect(colWidget, &ColWidget::itemSelected, this, &VColSearchDialog::itemSelected);
}

void VColSearchDialog::languageChange()
{
    setWindowTitle(tr("Search Collections"));
    buttonHelp->setText(tr("&Help"));
    // setText() derives a shortcut from the ampersand and replaces the one set before, so
    // setShortcut() has to follow it: Alt+H from "&Help" gives way to F1.
    buttonHelp->setShortcut(QKeySequence(tr("F1")));
    buttonCancel->setText(tr("&Close"));
    buttonCancel->setShortcut(QKeySequence(tr("Alt+C")));
}

ColSearchDialog* ColSearchDialog::instance()
{
    return liveDialog();
}

ColSearchDialog* ColSearchDialog::launch()
{
    // Null before the first launch and again after the dialog was deleted; a dialog that was
    // merely hidden is reused.
    if (!liveDialog()) {
        LibraryHost* host = LibraryHost::instance();
        // Made once, freed with its parent (or at its own close when there
        // is no main window).
        auto* dialog = new ColSearchDialog(host ? host->mainWindow() : nullptr, "ColSearchDialog", false);
        if (!dialog->parent())
            dialog->setAttribute(Qt::WA_DeleteOnClose);
        liveDialog() = dialog;
    }
    ColSearchDialog* dialog = liveDialog();
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

ColSearchDialog::ColSearchDialog(QWidget* parent, const char* name, bool modal)
    : VColSearchDialog(parent, name, modal)
{
    preview->allowHBar(false);
    preview->allowVBar(false);
    // The library's 3D previews draw the way the dock's does (tests hand
    // in a recorder there).
    std::unique_ptr<GlApi> gl;
    // previewGl() holds a factory that may be unset; PatternWin then receives a null pointer.
    if (PatternTools::previewGl())
        gl = PatternTools::previewGl()();
    m_previewWin = new PatternWin(preview, "ColSearchDialog", std::move(gl));
    m_previewWin->enableTexture(false);
    m_previewWin->trackball().setRadius(2.0);
    preview->setChild(m_previewWin, m_previewWin);
    setCursor(Qt::ArrowCursor);
}

ColSearchDialog::~ColSearchDialog()
{
    // Members are destroyed before the base destructor deletes the child widgets, so the view lets
    // go of its pattern while m_pattern still exists.
    m_previewWin->setPattern(Pattern());
    // A dialog constructed directly, not by launch(), must not clear the pointer to the launched
    // one.
    if (liveDialog() == this)
        liveDialog() = nullptr;
}

void ColSearchDialog::itemSelected(const Collection*, const CollectionItem* item)
{
    // A null item and one that is no pattern both give null here, and the empty Pattern made from
    // it clears the view.
    const auto* p = item && item->itemIsPattern() ? dynamic_cast<const Pattern*>(item) : nullptr;
    // Its own heights: the collection closes after the click.
    m_pattern = p ? Pattern(*p, true) : Pattern();
    m_previewWin->setPattern(m_pattern);
}
