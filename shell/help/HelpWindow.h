#pragma once
// The program's own help viewer: the HTML manual folder ("docs/html" below
// the program folder) in a browser window with back, forward and contents.
#include <QWidget>

class QPushButton;
class QTextBrowser;
class QToolBar;

class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    explicit HelpWindow(const QString& helpFolder, QWidget* parent = nullptr);

    // Shows "page.htm" or "page.htm#anchor"; false (with the page's name
    // shown instead) when the folder has no such page.
    bool showPage(const QString& page);
    QTextBrowser* browser() const { return m_browser; }
    QString helpFolder() const { return m_folder; }
    QPushButton* closeButton() const { return m_close; }

signals:
    void error(const QString& message);

private:
    QString m_folder;
    QTextBrowser* m_browser;
    QToolBar* m_tools;
    QPushButton* m_close;
};
