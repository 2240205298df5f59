/*
 * Shows an HTML page of first steps as a panel inside the main window and turns its links into
 * calls on that window or the help. A click arrives in linkActivated(), which shortens it to a
 * bare anchor, and jobClicked() then acts on it. The main window holds the show-on-startup flag:
 * show() reads it into the check box, while toggling the box or following a link writes it back.
 */
#include "shell/startup/StartWizard.h"
#include "foundation/messages/QelMessageBox.h"
#include "foundation/settings/QelSettings.h"
#include "shell/help/ShellHelp.h"
#include "shell/window/ShellWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QMainWindow>
#include <QPainter>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

StartWizard* StartWizard::showOnMainWindow()
{
    ShellWindow* main = ShellWindow::instance();
    QWidget* owner = main ? main->window() : nullptr;
    if (!owner)
        return nullptr;
    // The lookup goes by object name among direct children, so a panel made under another name is
    // not found and a second one is created.
    if (auto* existing = owner->findChild<StartWizard*>(QStringLiteral("startWizard"), Qt::FindDirectChildrenOnly)) {
        existing->show();
        return existing;
    }
    return new StartWizard(owner, "startWizard");
}

StartWizard::StartWizard(QWidget* parent, const char* name, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setObjectName(QString::fromLatin1(name ? name : "startWizard"));
    setAutoFillBackground(true);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("startPage"));
    // Keeps the browser from navigating away on a click; anchorClicked is still emitted.
    m_browser->setOpenLinks(false);
    m_browser->document()->setDefaultStyleSheet(QStringLiteral("p { margin: 0; }"));
    m_browser->setGeometry(0, 0, m_pageWidth, m_pageHeight);
    m_browser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_browser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The relative path is resolved against the current folder at this moment, so that folder must
    // hold "forms" before a panel is made.
    const QString page = QDir(QStringLiteral("forms")).absolutePath() + QDir::separator() + QStringLiteral("StartupWizard.html");
    m_browser->setSource(QUrl::fromLocalFile(page));
    connect(m_browser, &QTextBrowser::anchorClicked, this, &StartWizard::linkActivated);

    m_showOnStartup = new QCheckBox(tr("Show on Startup"), this);
    m_showOnStartup->setObjectName(QStringLiteral("showOnStartup"));
    m_showOnStartup->setMinimumHeight(30);
    connect(m_showOnStartup, &QCheckBox::toggled, this, &StartWizard::showOnStartup_toggled);

    m_layout->addWidget(m_browser);
    m_layout->addWidget(m_showOnStartup);

    // The 400 x 300 page plus 5 pixels of margin on each side and 30 for the check box gives 410 x
    // 340.
    resize(m_pageWidth + 10, m_pageHeight + 40);
    m_layout->setContentsMargins(5, 5, 5, 5);
    // The page stays in the middle of the window as the window's size
    // changes.
    if (parent)
        parent->installEventFilter(this);
    centre();
    show();
}

void StartWizard::centre()
{
    // The position is relative to the parent. A parent narrower than the panel gives a negative
    // offset: (400 - 410) / 2 = -5, so both sides are cut equally.
    if (QWidget* p = parentWidget())
        move((p->width() - width()) / 2, (p->height() - height()) / 2);
}

bool StartWizard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        centre();
    // The resize is only observed, not consumed, so the window still handles it.
    return QWidget::eventFilter(watched, event);
}

StartWizard::~StartWizard() = default;

// QWidget::show() is not virtual: a call through a QWidget pointer skips this version and leaves
// the check box as it was.
void StartWizard::show()
{
    if (ShellWindow* w = ShellWindow::instance()) {
        // Without the block, loading the flag would fire toggled and write it straight back to the
        // main window.
        const QSignalBlocker block(m_showOnStartup);
        m_showOnStartup->setChecked(w->showStartWizard());
    }
    centre();
    QWidget::show();
    raise();
}

void StartWizard::linkActivated(const QUrl& url)
{
    // Links of the page are anchors ("#new_project"); the browser hands
    // them back resolved against the page it loaded
    // ("file:///.../StartupWizard.html#new_project").
    const QUrl page = m_browser->source().adjusted(QUrl::RemoveFragment);
    // An anchor in another document keeps its full address and so matches none of the jobs in
    // jobClicked().
    const bool anchor = url.hasFragment() && (url.adjusted(QUrl::RemoveFragment).isEmpty()
                                              || url.adjusted(QUrl::RemoveFragment) == page);
    jobClicked(anchor ? QLatin1Char('#') + url.fragment() : url.toString());
}

void StartWizard::jobClicked(const QString& link)
{
    ShellWindow* w = ShellWindow::instance();
    if (!w)
        return;
    // Hidden before the job starts, so the panel does not cover what the job opens. An unknown
    // link hides it too.
    hide();
    if (link == QLatin1String("#new_project")) {
        w->fileNew();
    } else if (link == QLatin1String("#previous_project")) {
        const QString previous = QelSettings().readEntry(QStringLiteral("/startwizard/prev_path"));
        if (previous.isNull())
            QelMessageBox::warning(w->window(), tr("File Not Found"), tr("No previous file exists."));
        else
            w->fileOpen(previous, true);
    } else if (link == QLatin1String("#open_project")) {
        w->fileOpenWithNavigation();
    } else if (link == QLatin1String("#tutorial")) {
        ShellHelp::launchHelp(QStringLiteral("tutorials.htm"));
    } else if (link == QLatin1String("#documentation")) {
        ShellHelp::launchHelp(QStringLiteral("index.htm"));
    }
    // Runs after the job, so the panel and the main window must both outlive it.
    w->setShowStartWizard(m_showOnStartup->checkState() != Qt::Unchecked);
}

void StartWizard::showOnStartup_toggled(bool on)
{
    if (ShellWindow* w = ShellWindow::instance())
        w->setShowStartWizard(on);
}

void StartWizard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(QColor(138, 106, 69));
    // An outline drawn with a one pixel pen reaches one pixel past the rectangle's width and
    // height; without the -1 the right and bottom edges would be clipped.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void StartWizard::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
}
