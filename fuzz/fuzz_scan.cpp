// links: machineroads
// Scan files the machine writes: header sizes, samples and the optional
// reference-point trailer, read with and without the samples; a scan that
// reads has a relief of exactly its rows and samples.
#include "fuzz/FuzzCommon.h"

#include "machineroads/upload/ScanData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    const QByteArray bytes = fuzz::bytes(data, size);
    ScanData head;
    head.readBytes(bytes, false);
    ScanData s;
    if (s.readBytes(bytes, true) || s.pattern.data) {
        fuzz::require(s.pattern.data && s.pattern.data->w == s.perRow && s.pattern.data->h == s.rows,
                      "the relief matches the header");
        for (size_t i = 0; i < s.pattern.data->sampleCount(); ++i)
            fuzz::require(s.pattern.data->heights[i] <= 16384, "heights at most the largest");
    }
    return 0;
}
