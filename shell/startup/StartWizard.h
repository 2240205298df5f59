#pragma once
// The panel that floats in the middle of the main window at start-up and
// offers the first steps as links of an HTML page ("forms/StartupWizard.html"
// below the program folder): a new project, the previous one, opening one,
// the tutorial and the documentation; and whether to show it next time.
#include <QWidget>

class QCheckBox;
class QTextBrowser;
class QUrl;
class QVBoxLayout;

class StartWizard : public QWidget
{
    Q_OBJECT
public:
    StartWizard(QWidget* parent, const char* name = "startWizard", Qt::WindowFlags flags = {});
    ~StartWizard() override;

    // The Help menu's road: the main window's panel, made on first use,
    // shown; null without a main window.
    static StartWizard* showOnMainWindow();

    QTextBrowser* browser() const { return m_browser; }
    QCheckBox* showOnStartupBox() const { return m_showOnStartup; }

public slots:
    // Takes the check box's state from the main window, then shows the panel.
    void show();
    // A link of the page: hides the panel, does what the link says, then
    // hands the check box's state to the main window.
    void jobClicked(const QString& link);
    void showOnStartup_toggled(bool on);

protected:
    // Keeps the panel centred on the window it floats in.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // A thin frame sets the panel off from the window behind it.
    void paintEvent(QPaintEvent* event) override;

private:
    void linkActivated(const QUrl& url);
    void centre();

    int m_pageWidth = 400;
    int m_pageHeight = 300;
    QVBoxLayout* m_layout;
    QTextBrowser* m_browser;
    QCheckBox* m_showOnStartup;
};
