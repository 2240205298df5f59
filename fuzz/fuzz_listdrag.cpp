// links: library_ui
// The payload of a list-row drag (64-bit words naming rows), as another
// program could offer it under this process's MIME type: only rows alive
// in this process may come back.
#include "fuzz/FuzzCommon.h"

#include "library/ui/list/DragList.h"

#include <QMimeData>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    // The process's MIME type exists from its first drag on.
    static const bool made = [] {
        delete DragItem::make({});
        return true;
    }();
    (void)made;
    QMimeData mime;
    mime.setData(DragItem::mimeType(), fuzz::bytes(data, size));
    ListItemVector rows;
    fuzz::require(DragItem::decode(&mime, &rows), "a payload of the process's type decodes");
    fuzz::require(rows.isEmpty(), "no row lives, so none comes back");
    return 0;
}
