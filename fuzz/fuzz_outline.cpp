// links: relief
// Outline records (SplineData: segment lists shared by tag, transforms,
// centreline and bend flags, the bit), then the sampled outline and its box.
// An outline read saves; that reads again and saves to the same bytes.
#include "fuzz/BitGuard.h"
#include "fuzz/FuzzCommon.h"

#include "bits/StandardBits.h"
#include "foundation/io/Fio.h"
#include "relief/pattern/tests/ReliefRoundTrips.h"
#include "relief/vector/SplineData.h"

#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    static const bool standard = (initStandardBits(), true);
    (void)standard;
    fuzz::BitGuard guard;
    QByteArray bytes = fuzz::bytes(data, size);
    QBuffer buffer(&bytes);
    Fio f(&buffer, Fio::Read);
    std::vector<std::unique_ptr<SplineData>> owned;
    for (int i = 0; i < 3; ++i) {
        bool known = false;
        SplineData* outline = SplineData::load(&f, &known);
        if (!outline)
            break;
        if (!known) {
            owned.emplace_back(outline);
            const QByteArray saved = reliefrt::written([&](Fio& w) { return outline->save(&w); });
            QString detail;
            fuzz::require(!saved.isNull() && roundtrip::comesBack(saved, reliefrt::outline, &detail),
                          "an outline comes back as it was saved", saved.isNull() ? QStringLiteral("no save") : detail);
        }
        outline->update();
        (void)outline->getBoundingBox();
        SplineData copy = outline->deepCopyWithTransform();
        (void)copy.getBoundingBox();
    }
    return 0;
}
