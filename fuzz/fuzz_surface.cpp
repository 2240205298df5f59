// links: model
// Surface files and records (relief surfaces and the generated kinds with
// their profiles, curve lists and patterns), through the file reader: a
// "QELS" header and a surface record, or a texture/contour text file. The
// first byte chooses whether the detail is read; a file read whole saves,
// and that loads again and saves to the same bytes.
#include "fuzz/FuzzCommon.h"
#include "model/board/tests/ModelRoundTrips.h"

#include "model/generated/GeneratedSurfaces.h"
#include "relief/surface/Surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    static const bool registered = (GeneratedSurface::registerKinds(), true);
    (void)registered;
    if (size < 1)
        return 0;
    QelPtr<Surface> s = Surface::loadFileData(data + 1, size - 1, data[0] & 1);
    if (s)
        (void)s->itemThumb();
    if (s && (data[0] & 1)) {
        const roundtrip::Outcome o = roundtrip::check(fuzz::bytes(data + 1, size - 1), modelrt::surface);
        fuzz::require(!o.loaded || o.holds, "a surface file comes back as it was saved", o.detail);
    }
    return 0;
}
