// links: stl
// STL workspaces (".sws"): the settings, the mesh and the tree of pieces.
// Whatever reads is written again and reads back to the same facet total.
#include "fuzz/FuzzCommon.h"

#include "foundation/io/Fio.h"
#include "stl/workspace/StlWorkspace.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    QByteArray bytes = fuzz::bytes(data, size);
    stl::StlWorkspace w;
    {
        QBuffer in(&bytes);
        Fio f(&in, Fio::Read);
        if (!w.load(&f, nullptr))
            return 0;
    }
    QByteArray again;
    {
        QBuffer out(&again);
        Fio f(&out, Fio::Write);
        fuzz::require(w.save(&f, nullptr), "a workspace read is written again");
    }
    stl::StlWorkspace back;
    QBuffer in(&again);
    Fio f(&in, Fio::Read);
    fuzz::require(back.load(&f, nullptr), "a workspace written reads back");
    fuzz::require(back.facetTotal() == w.facetTotal(), "the workspace read back has the same facets");
    return 0;
}
