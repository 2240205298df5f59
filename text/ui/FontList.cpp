/*
 * Fills the font list, paints its rows and hands out sample pictures from a shared pool. Each item
 * starts with the default picture; for a sample, a caller gets a pool picture from
 * FontListIcon::get(), has drawSample() fill it and passes it to the item's setIcon(). Item and
 * picture point at each other through poolIcon and owner, which get(), resetIcon() and the item's
 * destructor keep in step. The delegate paints only what the item already holds.
 */
#include "text/ui/FontList.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

std::vector<std::unique_ptr<FontListIcon>> FontListIcon::list;
size_t FontListIcon::listIndex = 0;

namespace {

void drawFrame(QPainter& p, const QSize& size)
{
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRect(QPoint(0, 0), size).adjusted(0, 0, -1, -1), 50, 25, Qt::RelativeSize);
}

QFont sampleFont(const QString& family, int pointSize)
{
    QFont f(family);
    f.setStyleStrategy(QFont::ForceOutline);
    f.setPointSize(pointSize);
    return f;
}

const QString sampleText = QStringLiteral("Abcd");

} // namespace

const QPixmap& FontListIcon::defaultIcon()
{
    // Built on first use, because a QPixmap needs the application object to exist; a
    // namespace-level static would be built before main().
    static const QPixmap icon = [] {
        QPixmap p(64, 32);
        p.fill(Qt::white);
        QPainter painter(&p);
        drawFrame(painter, p.size());
        return p;
    }();
    return icon;
}

// Goes round the pool once, starting behind the entry handed out last. If all of 32 pictures are
// in view, the pool grows to 64 and entry 32 is taken; an empty pool skips the loop and yields
// entry 0 the same way.
FontListIcon* FontListIcon::get(FontListItem* item)
{
    FontListIcon* chosen = nullptr;
    for (size_t tries = 0; tries < list.size(); ++tries) {
        listIndex = (listIndex + 1) % list.size();
        FontListIcon* e = list[listIndex].get();
        if (!e->owner || !e->owner->listWidget() || !e->owner->visibleInList()) {
            chosen = e;
            break;
        }
    }
    if (!chosen) {
        listIndex = list.size();
        const QSize size = defaultIcon().size();
        for (int i = 0; i < 32; ++i)
            list.push_back(std::make_unique<FontListIcon>(size.width(), size.height()));
        chosen = list[listIndex].get();
    }
    // Has to come before the new owner is set: it clears the former owner's poolIcon, otherwise
    // two items would point at one picture.
    if (chosen->owner)
        chosen->owner->resetIcon();
    chosen->owner = item;
    item->poolIcon = chosen;
    return chosen;
}

FontListItem::FontListItem(QListWidget* list, const QString& family)
    : QListWidgetItem(family, list)
    , icon(FontListIcon::defaultIcon())
{
    // drawText() takes the baseline, hence the ascent: with a picture 32 high, line spacing 16 and
    // ascent 12, textY is (32 - 16) / 2 + 12 = 20.
    const QFontMetrics fm(list->font());
    textX = icon.width() + 5;
    textY = (icon.height() - fm.lineSpacing()) / 2 + fm.ascent();
    itemWidth = textX + fm.horizontalAdvance(family) + 6;
}

FontListItem::~FontListItem()
{
    // The pool outlives the list: its picture must not point here.
    if (poolIcon && poolIcon->owner == this)
        poolIcon->owner = nullptr;
}

void FontListItem::resetIcon()
{
    icon = FontListIcon::defaultIcon();
    iconDrawn = false;
    poolIcon = nullptr;
    if (QListWidget* l = listWidget())
        l->viewport()->update();
}

void FontListItem::setIcon(const QPixmap& pixmap)
{
    if (pixmap.width() != 0) {
        icon = pixmap;
        iconDrawn = true;
    }
    if (QListWidget* l = listWidget())
        l->viewport()->update();
}

bool FontListItem::visibleInList() const
{
    const QListWidget* l = listWidget();
    return l && l->isVisible() && l->visualItemRect(this).intersects(l->viewport()->rect());
}

void FontListDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* list = qobject_cast<const QListWidget*>(option.widget);
    const FontListItem* item = list ? FontList::itemAt(list, index) : nullptr;
    if (!item) {
        QStyledItemDelegate::paint(p, option, index);
        return;
    }
    p->save();
    const bool selected = option.state & QStyle::State_Selected;
    if (selected)
        p->fillRect(option.rect, option.palette.highlight());
    p->drawPixmap(option.rect.topLeft(), item->icon);
    p->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
    p->setFont(option.font);
    p->drawText(option.rect.topLeft() + QPoint(item->textX, item->textY), item->text());
    p->restore();
}

QSize FontListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* list = qobject_cast<const QListWidget*>(option.widget);
    const FontListItem* item = list ? FontList::itemAt(list, index) : nullptr;
    if (!item)
        return QStyledItemDelegate::sizeHint(option, index);
    return QSize(item->itemWidth, item->icon.height());
}

namespace FontList {

void fill(QListWidget* list)
{
    QStringList families;
    for (const QString& f : QFontDatabase::families())
        if (QFontDatabase::isSmoothlyScalable(f))
            families.append(f);
    families.sort();
    for (const QString& f : families)
        new FontListItem(list, f);
}

FontListItem* itemAt(const QListWidget* list, const QModelIndex& index)
{
    // The cast holds only for lists made of FontListItem objects, as fill() makes them. A row
    // outside the list gives null, which paint() and sizeHint() test for.
    return static_cast<FontListItem*>(list->item(index.row()));
}

namespace {

// The room the sample's ink may take inside the rounded frame: clear of its
// border and of the rounding of its ends.
QSize sampleRoom(const QSize& picture)
{
    return QSize(picture.width() - 12, picture.height() - 8);
}

} // namespace

// Binary search: lo fits or is the untested 2, hi does not fit or is the untried 36. In a 64 x 32
// picture the room is 52 x 24; if every size fits, 19, 28, 32, 34 and 35 are tried and 35 is
// returned, and if none fits, 2 is.
int sampleSize(const QString& family, const QSize& picture)
{
    const QSize room = sampleRoom(picture);
    int lo = 2, hi = 36;
    for (;;) {
        const int mid = (lo + hi + 1) / 2;
        if (mid >= hi)
            break;
        const QRect ink = QFontMetrics(sampleFont(family, mid)).tightBoundingRect(sampleText);
        if (ink.width() <= room.width() && ink.height() <= room.height())
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

void drawSample(QPixmap& picture, const QString& family, int pointSize)
{
    picture.fill(Qt::white);
    QPainter p(&picture);
    drawFrame(p, picture.size());
    const QFont f = sampleFont(family, pointSize);
    // The rectangle is relative to the text origin, so its left and top are subtracted: ink 40
    // wide starting at 2 in a 64 pixel picture puts the origin at 12 - 2 = 10.
    const QRect ink = QFontMetrics(f).tightBoundingRect(sampleText);
    p.setFont(f);
    p.setPen(Qt::black);
    // The ink, not the advance, in the middle of the frame.
    p.drawText((picture.width() - ink.width()) / 2 - ink.left(), (picture.height() - ink.height()) / 2 - ink.top(),
               sampleText);
}

} // namespace FontList
