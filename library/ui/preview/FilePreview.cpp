#include "library/ui/preview/FilePreview.h"
#include "library/preview/PreviewBuilder.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using library::PreviewBuilder;

namespace {

// The room a view of the stack has for its picture. Only the shown page of
// a stack follows the stack's size, so a page about to be shown is measured
// from the stack itself.
QSize roomIn(const QStackedWidget* stack, const QScrollArea* view)
{
    const int frame = 2 * view->frameWidth();
    return stack->contentsRect().size() - QSize(frame, frame);
}

} // namespace

// Paints the picture at (0, 0) over the background; sized to the picture,
// and stretched to the viewport when that is larger.
class ImageScrollView::Canvas : public QWidget
{
public:
    explicit Canvas(ImageScrollView* view) : QWidget(view), m_view(view)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    QSize sizeHint() const override { return m_view->image().size(); }
    QColor background;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        p.fillRect(e->rect(), background);
        if (!m_view->image().isNull())
            p.drawImage(0, 0, m_view->image());
    }

private:
    ImageScrollView* m_view;
};

ImageScrollView::ImageScrollView(QWidget* parent) : QScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_canvas = new Canvas(this);
    setWidget(m_canvas);
    setWidgetResizable(true);
    setBackground(Qt::black);
}

void ImageScrollView::setBackground(const QColor& colour)
{
    m_canvas->background = colour;
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, colour);
    viewport()->setPalette(pal);
    viewport()->setAutoFillBackground(true);
    m_canvas->update();
}

void ImageScrollView::setImage(const QImage& image)
{
    m_image = image;
    m_canvas->setMinimumSize(image.size());
    m_canvas->updateGeometry();
    m_canvas->update();
}

CollectionScrollView::CollectionScrollView(QWidget* parent) : ImageScrollView(parent)
{
    setBackground(Qt::white);
}

PreviewStack::PreviewStack(QWidget* parent) : QStackedWidget(parent)
{
    m_collectionView = new CollectionScrollView(this);
    m_collectionView->setObjectName(QStringLiteral("collectionView"));
    m_imageView = new ImageScrollView(this);
    m_imageView->setObjectName(QStringLiteral("imageView"));
    addWidget(m_collectionView);
    addWidget(m_imageView);
    setCurrentWidget(m_imageView);
}

bool PreviewStack::showPreview(const QUrl& url)
{
    m_url = url;
    const QString path = url.toLocalFile();
    PreviewBuilder* builder = PreviewBuilder::getInstance();
    if (PreviewBuilder::isCollection(path)) {
        const auto [count, composite] =
            builder->getCompositePreview(path, roomIn(this, m_collectionView), 16);
        m_collectionView->itemCount = count;
        m_collectionView->setImage(composite);
        setCurrentWidget(m_collectionView);
        return !composite.isNull();
    }
    QImage image = builder->getPreview(path);
    if (!image.isNull()) {
        image = image.scaled(roomIn(this, m_imageView), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    m_imageView->setImage(image);
    setCurrentWidget(m_imageView);
    return !image.isNull();
}

void PreviewStack::mousePressEvent(QMouseEvent* event)
{
    // Presses on the views reach the stack: they do not take them.
    if (m_zoomed) {
        setCurrentWidget(m_collectionView);
        m_zoomed = false;
        return;
    }
    if (currentWidget() != m_collectionView)
        return;
    const QPoint at = m_collectionView->contents()->mapFrom(this, event->position().toPoint());
    const int sequence = PreviewBuilder::posToSeq(m_collectionView->image().size(), at);
    if (sequence < 1 || sequence > m_collectionView->itemCount)
        return;
    m_imageView->setImage(PreviewBuilder::getInstance()->getCompositeSubImage(
        m_url.toLocalFile(), sequence, roomIn(this, m_collectionView)));
    m_zoomed = true;
    setCurrentWidget(m_imageView);
}

FilePreview::FilePreview(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(5);
    layout->setContentsMargins(5, 5, 5, 5);
    m_stack = new PreviewStack(this);
    m_stack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(m_stack);
    m_label = new QLabel(tr("No preview Avaliable"), this);
    m_label->setObjectName(QStringLiteral("label"));
    layout->addWidget(m_label);
    if (parent)
        setMinimumSize(parent->width() / 2, parent->height() * 8 / 10);
    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    m_retry->setInterval(kWaitMsecs);
    connect(m_retry, &QTimer::timeout, this, &FilePreview::retry);
}

void FilePreview::previewUrl(const QUrl& url)
{
    if (url != m_url)
        m_waited = 0;
    m_url = url;
    const bool ok = m_stack->showPreview(url);
    m_label->setVisible(!ok);
    // The builder makes a missing preview in the background: the pane asks
    // again until it is there (for a while, for the kinds it makes).
    if (!ok && builderMakes(url) && m_waited < kWaitRounds)
        m_retry->start();
    else
        m_retry->stop();
}

bool FilePreview::builderMakes(const QUrl& url)
{
    const QFileInfo file(url.toLocalFile());
    return file.isFile() && QDir::match(QString::fromLatin1(PreviewBuilder::nameFilter), file.fileName());
}

void FilePreview::retry()
{
    ++m_waited;
    if (isVisible() && m_url.isValid())
        previewUrl(m_url);
}

void FilePreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_url.isValid())
        previewUrl(m_url);
}

FilePreview* FilePreview::attach(QFileDialog* dialog)
{
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    auto* grid = qobject_cast<QGridLayout*>(dialog->layout());
    if (!grid)
        return nullptr;
    auto* pane = new FilePreview(dialog);
    // Beside the file list, across the dialog's rows.
    grid->addWidget(pane, 0, grid->columnCount(), grid->rowCount(), 1);
    // The widget dialog tells a selected file by its path (it does not
    // announce the selection as a URL).
    connect(dialog, &QFileDialog::currentChanged, pane,
            [pane](const QString& path) { pane->previewUrl(QUrl::fromLocalFile(path)); });
    return pane;
}
