#pragma once
// The text tool's font list: one item per smoothly scalable family, each
// showing a sample "Abcd" of its own font. Samples are drawn lazily, only
// for the items in view, into a pool of pictures that items scrolled out of
// view give back.
#include <QListWidget>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <memory>
#include <vector>

class FontListItem;

// A sample picture of the pool, held for one item at a time.
class FontListIcon : public QPixmap
{
public:
    FontListIcon(int w, int h) : QPixmap(w, h) {}
    FontListItem* owner = nullptr;

    // A pool picture for `item`: one whose owner is gone or out of view, or
    // a new one (the pool grows by 32). Its former owner shows the default
    // picture again.
    static FontListIcon* get(FontListItem* item);
    static std::vector<std::unique_ptr<FontListIcon>> list;
    static size_t listIndex;
    // The 64 x 32 picture every item shows until its sample is drawn.
    static const QPixmap& defaultIcon();
};

class FontListItem : public QListWidgetItem
{
public:
    FontListItem(QListWidget* list, const QString& family);
    ~FontListItem() override;

    void setIcon(const QPixmap& pixmap);
    // Back to the default picture (its pool picture went to another item).
    void resetIcon();
    // Whether the item lies in its list's view.
    bool visibleInList() const;
    QString family() const { return text(); }

    int itemWidth = 0;
    int textX = 0;
    int textY = 0;
    int sampleSize = 0;
    QPixmap icon;
    bool iconDrawn = false;
    FontListIcon* poolIcon = nullptr;
};

// Paints an item as its picture at (0, 0) and its name at (textX, textY).
class FontListDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

namespace FontList {
// Fills a list with the families of the font database that scale smoothly,
// sorted.
void fill(QListWidget* list);
// The item of a list at a model index.
FontListItem* itemAt(const QListWidget* list, const QModelIndex& index);
// The point size at which the ink of "Abcd" fits inside the picture's
// frame (2 to 35).
int sampleSize(const QString& family, const QSize& picture);
// Draws the sample picture of a family at a point size.
void drawSample(QPixmap& picture, const QString& family, int pointSize);
} // namespace FontList
