// links: relief
// The ".ptr" pattern exchange stream (QDataStream: version, width, height,
// rise, rows of samples); one that reads is written, and that reads and
// writes again to the same bytes.
#include "fuzz/FuzzCommon.h"
#include "relief/pattern/tests/ReliefRoundTrips.h"

#include "relief/pattern/Pattern.h"

#include <QDataStream>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    const QByteArray bytes = fuzz::bytes(data, size);
    QDataStream in(bytes);
    std::unique_ptr<Pattern> p(Pattern::fromPtr(in, QStringLiteral("input")));
    if (p && p->data) {
        (void)p->boundsRect();
        QDataStream again(bytes);
        std::unique_ptr<Pattern> q(Pattern::fromPtr(again, QStringLiteral("again")));
        const roundtrip::Outcome o = roundtrip::check(bytes, reliefrt::ptr);
        fuzz::require(o.holds, "a pattern stream comes back as it was saved", o.detail);
    }
    return 0;
}
