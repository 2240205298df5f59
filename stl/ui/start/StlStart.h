#pragma once
// The first page of the STL import: a picture with buttons drawn on it
// (import a mesh, resume a saved workspace), shown as a small HTML page whose
// button pictures light up under the mouse.
#include <QString>
#include <QWidget>

class QTextBrowser;
class QVBoxLayout;

namespace stl {

class StlStart : public QWidget
{
    Q_OBJECT
public:
    // mode: 0 STL import, 1 the same with an exit button, 2 car import.
    StlStart(QWidget* parent, int mode);

    // Redraws the page for a size (the owner calls it on every resize).
    void updateContent(const QSize& size);
    // The page text with the buttons, the hovered one lit.
    QString updateHtml(const QString& hovered) const;

    QTextBrowser* browser() const { return m_browser; }
    const QString& hovered() const { return m_hovered; }
    int redraws() const { return m_redraws; }

signals:
    void browse(const QString& extension);
    void exit();

public slots:
    void onHover(const QString& anchor);
    void jobClicked(const QString& link);

private:
    QVBoxLayout* m_layout;
    QTextBrowser* m_browser;
    int m_buttonWidth = 0;
    int m_buttonsHeight = 0;
    int m_mode;
    QString m_hovered;
    int m_redraws = 0;
};

} // namespace stl
