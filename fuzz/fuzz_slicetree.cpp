// links: stl
// The tree of pieces of an STL import as stored in a workspace ("STLv"):
// whatever reads is written again and reads back to the same tree.
#include "fuzz/FuzzCommon.h"

#include "foundation/io/Fio.h"
#include "stl/mesh/StlShape.h"
#include "stl/slices/StlSliceData.h"

#include <QBuffer>

namespace {

int countNodes(const stl::StlSliceNode& n)
{
    int total = 1;
    for (const auto& c : n.children)
        total += countNodes(*c);
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    QByteArray bytes = fuzz::bytes(data, size);
    std::unique_ptr<stl::StlSliceNode> root;
    {
        QBuffer in(&bytes);
        Fio f(&in, Fio::Read);
        if (!stl::slicerecord::loadTree(&f, &root, nullptr) || !root)
            return 0;
    }
    QByteArray again;
    {
        QBuffer out(&again);
        Fio w(&out, Fio::Write);
        fuzz::require(stl::slicerecord::saveTree(&w, root.get(), nullptr), "a tree read is written again");
    }
    QBuffer back(&again);
    Fio r(&back, Fio::Read);
    std::unique_ptr<stl::StlSliceNode> second;
    fuzz::require(stl::slicerecord::loadTree(&r, &second, nullptr) && second, "a tree written reads back");
    fuzz::require(countNodes(*second) == countNodes(*root), "the tree read back has the same items");
    return 0;
}
