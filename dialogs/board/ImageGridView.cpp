/*
 * Shows texture pictures as a scrolling grid and turns a click into the name of the picture under
 * it. The constructor loads the thumbnails once; after that a resize just works out columns, rows
 * and scroll ranges anew. Painting and clicking use the same numbering, column plus row times
 * columns, shifted by the scroll bars, and must stay in step.
 */
#include "dialogs/board/ImageGridView.h"
#include "foundation/settings/QelSettings.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

ImageGridView::ImageGridView(QWidget* parent, const QStringList& names) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("ImageGridView"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (const QString& name : names) {
        QImage image;
        if (!image.load(QelSettings::texturePath(name)))
            continue;
        // The name is stored before the picture is added, so its key is the index the thumbnail is
        // about to get. Skipped files leave no gap.
        m_names.insert(int(m_thumbs.size()), name);
        m_thumbs.push_back(image.scaled(cellSize, cellSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    regroup(parent ? parent->width() : cellSize);
}

ImageGridView::~ImageGridView() = default;

void ImageGridView::regroup(int width)
{
    // The host is at least four cells wide; a narrower view still keeps one
    // column rather than none.
    m_cols = std::max(1, width / cellSize);
    // Rounds up so that a partly filled last row counts: 10 thumbnails in 4 columns give (10 + 3)
    // / 4 = 3 rows.
    m_rows = (int(m_thumbs.size()) + m_cols - 1) / m_cols;
    verticalScrollBar()->setRange(0, std::max(0, m_rows * cellSize - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(cellSize);
    horizontalScrollBar()->setRange(0, std::max(0, m_cols * cellSize - viewport()->width()));
    viewport()->update();
}

void ImageGridView::resizeEvent(QResizeEvent*)
{
    // Columns follow the width of the whole view, as a grid view's do: a
    // vertical scroll bar showing up does not regroup the cells.
    regroup(width());
}

void ImageGridView::paintCell(QPainter* painter, int row, int col)
{
    const size_t index = size_t(col + row * m_cols);
    if (index < m_thumbs.size())
        painter->drawImage(QRect(0, 0, cellSize, cellSize), m_thumbs[index]);
}

void ImageGridView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const int sx = horizontalScrollBar()->value();
    const int sy = verticalScrollBar()->value();
    // Starts at the row cut by the upper edge: scrolled by 100, row 1 is drawn at 64 - 100 = -36.
    for (int row = sy / cellSize; row < m_rows && row * cellSize - sy < viewport()->height(); ++row)
        for (int col = 0; col < m_cols; ++col) {
            p.save();
            p.translate(col * cellSize - sx, row * cellSize - sy);
            paintCell(&p, row, col);
            p.restore();
        }
}

void ImageGridView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    const QPoint pos = event->position().toPoint();
    const int x = pos.x() + horizontalScrollBar()->value();
    const int y = pos.y() + verticalScrollBar()->value();
    // A click right of the last column must be dropped here. With 4 columns, x = 260 would give
    // column 4, which is the first cell of the next row.
    if (x < 0 || y < 0 || x >= m_cols * cellSize || y >= m_rows * cellSize)
        return;
    const int index = x / cellSize + (y / cellSize) * m_cols;
    // The last row may have empty cells; a click there reports nothing.
    if (index < int(m_thumbs.size()))
        emit imageClicked(m_names.value(index));
}
