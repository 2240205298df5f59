#pragma once
// The start page of the drawing import window: three picture buttons on a
// background picture (import a drawing, resume a saved workspace, open the
// sample drawing), drawn as an HTML page in a text browser. The buttons
// light up under the mouse; a click asks the window for a file.
#include <QString>
#include <QTextBrowser>
#include <QWidget>

class QVBoxLayout;

namespace dxf {

// A text browser that takes its pictures from the program's embedded
// images (generated stand-ins where the collection has none) and from the
// resources added to its document.
class DXFStartBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    explicit DXFStartBrowser(QWidget* parent);
    QVariant loadResource(int type, const QUrl& name) override;
};

class DXFStart : public QWidget
{
    Q_OBJECT
public:
    explicit DXFStart(QWidget* parent);

    // Redraws the page at that size.
    void updateContent(QSize size);
    // The page for the hovered anchor, with the placeholders %1 and %2 (the
    // spacer's width and height) still to fill.
    QString updateHtml(const QString& hovered) const;

    // A picture of the page by name: the embedded image, else a drawn one;
    // null for an unknown name.
    static QPixmap picture(const QString& name);

    QTextBrowser* browser() const { return _browser; }
    const QString& hovered() const { return _hovered; }
    int widestButton() const { return _buttonWidth; }
    int buttonsHeight() const { return _buttonsHeight; }
    int redraws() const { return _redraws; }

signals:
    void browse(QString kind);
    void sample();

public slots:
    void onHover(const QString& anchor);
    void jobClicked(const QString& name, const QString& link);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QVBoxLayout* _layout;
    DXFStartBrowser* _browser;
    int _buttonWidth = 0;
    int _buttonsHeight = 0;
    QString _hovered;
    int _redraws = 0;
};

} // namespace dxf
