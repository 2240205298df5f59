/*
 * Builds the dock around a browser and a preview, and holds the picked pattern for others to take.
 * A click in the browser arrives in itemSelected(), which stores its own copy in m_pattern and
 * passes it to showPattern(); setSelected() and clearSelected() end there too. The preview window
 * is made late, by makePreview() at a show while the main window is visible, so until then
 * m_previewWin is null and a pick is stored without being drawn. Editing and hiding are passed on
 * to the LibraryHost, which may be absent.
 */
#include "library/ui/dock/PatternTools.h"

#include "library/ui/browser/ColWidget.h"
#include "library/ui/browser/LibraryHost.h"
#include "views/area/ViewArea.h"
#include "views/gl/GlApi.h"
#include "views/pattern/PatternWin.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QPushButton>
#include <QVBoxLayout>

VPatternTools::VPatternTools(QWidget* parent, const char* name, Qt::WindowFlags fl) : QWidget(parent, fl)
{
    setObjectName(QString::fromLatin1(name ? name : "VPatternTools"));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("VPatternToolsLayout"));
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    colWidget = new ColWidget(this, "colWidget");
    colWidget->setMinimumWidth(150);
    layout->addWidget(colWidget);
    auto* row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("Layout1"));
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    preview = new ViewArea(this, "preview");
    preview->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    preview->setMinimumSize(100, 100);
    row->addWidget(preview);
    layout->addLayout(row);
    editButton = new QPushButton(this);
    editButton->setObjectName(QStringLiteral("editButton"));
    editButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    layout->addWidget(editButton);
    // Runs once the button exists, because it sets its text, and before the resize, whose minimum
    // size depends on that text.
    languageChange();
    resize(QSize(172, 410).expandedTo(minimumSizeHint()));
}

void VPatternTools::languageChange()
{
    setWindowTitle(tr("Pattern List"));
    editButton->setText(tr("Edit"));
}

// One factory shared by all docks, created empty at the first call. It is read when a preview is
// made, so setting it later does not change an existing one.
std::function<std::unique_ptr<GlApi>()>& PatternTools::previewGl()
{
    static std::function<std::unique_ptr<GlApi>()> factory;
    return factory;
}

PatternTools::PatternTools(Qt::DockWidgetArea place, QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QDockWidget(parent, flags)
{
    (void)place; // the main window docks it
    if (name)
        setObjectName(QString::fromLatin1(name));
    // No close button: the pattern tool shows and hides it.
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    m_form = new VPatternTools(this);
    setWidget(m_form);
    m_form->colWidget->setType(QStringLiteral("Pattern"));
    m_form->preview->allowHBar(false);
    m_form->preview->allowVBar(false);
    // The form's constructor has already set its title, so it can be copied here.
    setWindowTitle(m_form->windowTitle());
    connect(m_form->colWidget, &ColWidget::itemSelected, this, &PatternTools::itemSelected);
    connect(m_form->colWidget, &ColWidget::itemDblClicked, this, &PatternTools::itemDblClicked);
    connect(m_form->editButton, &QPushButton::clicked, this, &PatternTools::launchEditor);
    m_form->editButton->hide();
}

PatternTools::~PatternTools()
{
    // The preview shares the heights of m_pattern, and that member is destroyed before the child
    // widgets are, so the window lets go of them first.
    if (m_previewWin)
        m_previewWin->setPattern(Pattern());
}

ColWidget* PatternTools::browser() const
{
    return m_form->colWidget;
}

void PatternTools::rescan()
{
    m_form->colWidget->rescan();
}

// QWidget::show() is not virtual, so a call through a base pointer does not come here; showEvent()
// covers that path.
void PatternTools::show()
{
    makePreview();
    QDockWidget::show();
}

void PatternTools::showEvent(QShowEvent* e)
{
    // Shown by the main window's dock menu rather than show(): the same.
    makePreview();
    QDockWidget::showEvent(e);
}

void PatternTools::makePreview()
{
    LibraryHost* host = LibraryHost::instance();
    // Made at most once. If the host is missing or the main window is not visible yet, nothing
    // happens and the next show tries again.
    if (!m_previewWin && host && host->mainWindowVisible()) {
        std::unique_ptr<GlApi> gl;
        if (previewGl())
            gl = previewGl()();
        m_previewWin = new PatternWin(m_form->preview, "PatternTool", std::move(gl));
        m_previewWin->enableTexture(false);
        m_previewWin->enableRender(false);
        m_previewWin->setFastStepSize(1);
        m_previewWin->trackball().setRadius(2.0);
        m_form->preview->setChild(m_previewWin, m_previewWin);
        m_form->preview->updateArea(false);
    }
}

void PatternTools::showPattern(bool resetView)
{
    if (!m_previewWin)
        return;
    m_previewWin->setPattern(m_pattern);
    // A new pattern gets a fresh view; clearing leaves the view as the user turned it.
    if (resetView)
        m_form->preview->resetView();
}

// Shares the heights of the given pattern, unlike itemSelected(), which makes its own. The
// browser's selection is dropped because this pattern was not picked there.
void PatternTools::setSelected(const Pattern& pattern)
{
    m_pattern = pattern;
    m_form->colWidget->clearSelection();
    showPattern(true);
}

void PatternTools::clearSelected()
{
    m_pattern = Pattern();
    m_form->colWidget->clearSelection();
    showPattern(false);
}

void PatternTools::itemSelected(const Collection*, const CollectionItem* item)
{
    // A null item or a surface fails the cast, so the test below stops before it touches item, and
    // the earlier choice stays.
    const auto* p = dynamic_cast<const Pattern*>(item);
    if (!p || !item->itemIsPattern())
        return;
    // Its own heights: the collection closes after the click.
    m_pattern = Pattern(*p, true);
    showPattern(true);
}

void PatternTools::itemDblClicked(const Collection* collection, const CollectionItem* item)
{
    // Tested here as well, because itemSelected() returns silently for a surface and
    // launchEditor() would then open the pattern picked before.
    if (!item || !item->itemIsPattern())
        return;
    itemSelected(collection, item);
    launchEditor();
}

void PatternTools::launchEditor()
{
    LibraryHost* host = LibraryHost::instance();
    if (!host)
        return;
    // The host decides which of the two editors opens; both get the stored pattern.
    if (host->modellerKnown())
        host->openInPatternEmbossa(m_pattern);
    else
        host->openInPatternEditor(m_pattern);
}

void PatternTools::hideEvent(QHideEvent* e)
{
    QDockWidget::hideEvent(e);
    // A window minimised hides its docks too: only the user's hiding counts.
    if (!e->spontaneous())
        if (LibraryHost* host = LibraryHost::instance())
            host->patternDockHidden();
}
