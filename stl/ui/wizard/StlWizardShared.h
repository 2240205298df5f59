#pragma once
// What the parts of the STL import wizard share: the slice item of a row of
// the tree of pieces, the three-decimal text of the scale and size fields,
// and pi.
#include "stl/ui/slices/StlSliceItem.h"

#include <QString>

namespace stl::wizard {

inline constexpr double Pi = 3.141592653589793;

inline QString fixed3(double v)
{
    return QString::number(v, 'f', 3);
}

inline StlSliceItem* asSlice(QTreeWidgetItem* item)
{
    return item && item->type() == StlSliceItem::ItemType ? static_cast<StlSliceItem*>(item) : nullptr;
}

} // namespace stl::wizard
