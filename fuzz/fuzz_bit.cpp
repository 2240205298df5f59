// links: relief
// Bit records (standard, custom kernels, composites of members, references
// back by tag), then the footprint a loaded bit carves with. A bit read
// saves; that reads again and saves to the same bytes.
#include "fuzz/BitGuard.h"
#include "fuzz/FuzzCommon.h"
#include "relief/pattern/tests/ReliefRoundTrips.h"

#include "bits/StandardBits.h"
#include "foundation/io/Fio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    static const bool standard = (initStandardBits(), true);
    (void)standard;
    fuzz::BitGuard guard;
    QByteArray bytes = fuzz::bytes(data, size);
    QBuffer buffer(&bytes);
    Fio f(&buffer, Fio::Read);
    for (int i = 0; i < 3; ++i) {
        Bit* bit = Bit::load(&f);
        if (!bit)
            break;
        const QByteArray saved = reliefrt::written([&](Fio& w) { return bit->save(&w); });
        QString detail;
        fuzz::require(!saved.isNull() && roundtrip::comesBack(saved, reliefrt::bit, &detail),
                      "a bit comes back as it was saved", saved.isNull() ? QStringLiteral("no save") : detail);
        int radius = 0;
        (void)bit->getData(64.0f, &radius, 1.0f);
        (void)bit->match();
    }
    return 0;
}
