// links: relief
// The ".ptr" pattern exchange stream (QDataStream: version, width, height,
// rise, rows of samples).
#include "fuzz/FuzzCommon.h"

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
    }
    return 0;
}
