/*
 * Builds a browser window for a folder of HTML pages and shows pages in it by name. The
 * constructor wires the toolbar, the close button and the shortcuts to the browser and the window
 * without loading anything. showPage then checks that the file exists, loads it or puts a message
 * in its place, and brings the window to the front either way.
 */
#include "shell/help/HelpWindow.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

// Qt::Window gives the widget a window of its own even with a parent, which still owns it. Closing
// just hides it unless WA_DeleteOnClose is set from outside, so showPage can bring it back.
HelpWindow::HelpWindow(const QString& helpFolder, QWidget* parent)
    : QWidget(parent, Qt::Window), m_folder(helpFolder)
{
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(tr("Tessellan Help"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tools = new QToolBar(this);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("helpBrowser"));
    m_browser->setSearchPaths({m_folder});
    m_browser->setOpenExternalLinks(true);
    QAction* back = m_tools->addAction(tr("Back"), m_browser, &QTextBrowser::backward);
    QAction* forward = m_tools->addAction(tr("Forward"), m_browser, &QTextBrowser::forward);
    m_tools->addAction(tr("Contents"), this, [this] { showPage(QStringLiteral("index.htm")); });
    // The history is empty at first, so both actions start disabled; the browser's signals below
    // switch them as pages are visited.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    layout->addWidget(m_tools);
    layout->addWidget(m_browser);
    // Closed as any window: Escape, Ctrl+W or its button.
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 6, 8, 6);
    buttons->addStretch(1);
    m_close = new QPushButton(tr("Close"), this);
    m_close->setObjectName(QStringLiteral("helpCloseButton"));
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
    resize(720, 560);
}

bool HelpWindow::showPage(const QString& page)
{
    // "page.htm#tools" is split into "page.htm" and "tools", because the file check below needs
    // the bare name.
    const qsizetype hash = page.indexOf(QLatin1Char('#'));
    const QString file = hash < 0 ? page : page.left(hash);
    const QString anchor = hash < 0 ? QString() : page.mid(hash + 1);
    const QString path = QDir(m_folder).filePath(file);
    bool ok = QFileInfo(path).isFile();
    if (ok) {
        // fromLocalFile() takes a "#" as part of the file name, so the anchor has to be set as the
        // fragment separately.
        QUrl url = QUrl::fromLocalFile(path);
        if (!anchor.isEmpty())
            url.setFragment(anchor);
        m_browser->setSource(url);
    } else {
        // The names are escaped because they go into HTML; the signal below carries them as plain
        // text.
        m_browser->setHtml(tr("<h3>Page not found</h3><p>The help page <b>%1</b> is not in <tt>%2</tt>.</p>")
                               .arg(file.toHtmlEscaped(), m_folder.toHtmlEscaped()));
        emit error(tr("no page %1 in %2").arg(file, m_folder));
    }
    // Done for a missing page too, so that its message is seen. show() alone would not bring
    // forward a window already open behind others.
    show();
    raise();
    activateWindow();
    return ok;
}
