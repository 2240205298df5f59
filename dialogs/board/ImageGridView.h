#pragma once
// The scrolling grid of wood pictures: one 64 x 64 thumbnail per texture
// file, as many in a row as fit the width, and a click on a thumbnail
// reported by the file name of its texture. Names whose files do not load
// take no cell.
#include <QAbstractScrollArea>
#include <QImage>
#include <QMap>
#include <QStringList>
#include <vector>

class ImageGridView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    static constexpr int cellSize = 64;

    // Bare texture file names (found through the wood folders) or paths.
    ImageGridView(QWidget* parent, const QStringList& names);
    ~ImageGridView() override;

    int numCols() const { return m_cols; }
    int numRows() const { return m_rows; }
    int thumbnailCount() const { return int(m_thumbs.size()); }
    // The texture name of a thumbnail (empty past the last).
    QString nameAt(int index) const { return m_names.value(index); }

signals:
    void imageClicked(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Draws one cell: the thumbnail of index col + row x columns stretched
    // over the whole cell; a cell past the last thumbnail stays empty.
    virtual void paintCell(QPainter* painter, int row, int col);

private:
    void regroup(int width);

    QMap<int, QString> m_names;
    std::vector<QImage> m_thumbs;
    int m_cols = 1;
    int m_rows = 0;
};
