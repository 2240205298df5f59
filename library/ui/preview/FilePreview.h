#pragma once
// The preview pane of the file-open dialog: the stored preview of a pattern
// or project file scaled to the pane, or for a collection a grid of 32-pixel
// thumbnails of its items, where a click shows that item's full preview and
// the next click goes back to the grid. "No preview Avaliable" when nothing
// is stored. The pictures come from the preview builder's cache; nothing is
// rendered here.
//
// Use: auto* pane = new FilePreview(dialog); ... pane->previewUrl(url) for
// each file the dialog selects (FilePreview::attach does that for a
// QFileDialog). A file whose preview the builder has yet to make is asked
// for again until it shows.
#include <QImage>
#include <QScrollArea>
#include <QStackedWidget>
#include <QUrl>
#include <QWidget>

class QFileDialog;
class QLabel;
class QTimer;

// A picture at the top-left of a scrolled area on a plain background; no
// horizontal scroll bar.
class ImageScrollView : public QScrollArea
{
    Q_OBJECT
public:
    explicit ImageScrollView(QWidget* parent = nullptr);
    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }
    // The widget the picture is drawn on (contents coordinates).
    QWidget* contents() const { return widget(); }

protected:
    void setBackground(const QColor& colour);

private:
    class Canvas;
    QImage m_image;
    Canvas* m_canvas;
};

class CollectionScrollView : public ImageScrollView
{
    Q_OBJECT
public:
    explicit CollectionScrollView(QWidget* parent = nullptr);
    int itemCount = 0;
};

class PreviewStack : public QStackedWidget
{
    Q_OBJECT
public:
    explicit PreviewStack(QWidget* parent = nullptr);
    // Shows the file's preview; whether there was one.
    bool showPreview(const QUrl& url);
    CollectionScrollView* collectionView() const { return m_collectionView; }
    ImageScrollView* imageView() const { return m_imageView; }
    bool isZoomed() const { return m_zoomed; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QUrl m_url;
    bool m_zoomed = false;
    CollectionScrollView* m_collectionView;
    ImageScrollView* m_imageView;
};

class FilePreview : public QWidget
{
    Q_OBJECT
public:
    explicit FilePreview(QWidget* parent = nullptr);
    PreviewStack* stack() const { return m_stack; }
    QLabel* label() const { return m_label; }

    // Adds a pane to a (non-native) file dialog that follows its current
    // file; null when the dialog has no layout to take it.
    static FilePreview* attach(QFileDialog* dialog);

public slots:
    void previewUrl(const QUrl& url);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Whether the preview builder makes previews of that file.
    static bool builderMakes(const QUrl& url);
    void retry();

    static constexpr int kWaitMsecs = 400;
    static constexpr int kWaitRounds = 75; // 30 s
    PreviewStack* m_stack;
    QLabel* m_label;
    QUrl m_url;
    QTimer* m_retry;
    int m_waited = 0;
};
