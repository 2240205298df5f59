// links: runeloomlib
// The font helper's reader of its command file: framed lines, the protocol
// states, command parsing and the glyph layout of whatever job the lines
// describe (spacing, alignment, arc), over a made-up font so that the
// layout's arithmetic, not the font back end, is what gets exercised.
#include "fuzz/FuzzCommon.h"

#include "runeloom/FontGlyph.h"
#include "runeloom/RuneloomServer.h"
#include "runeloom/tests/FakeOutlines.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    if (size == 0)
        return 0;
    RuneloomServer::Services services;
    services.makeFont = [](const RuneloomJob& j) {
        return std::make_unique<FontGlyph>(j.spacing, j.alignment, j.arcDegrees,
                                           std::make_unique<FakeOutlines>());
    };
    services.queryFont = [](const RuneloomJob& j) {
        return "family " + Glyph::escape(j.family) + " EOL\nfontStyle 0 EOL\nAllStyles " + Glyph::escape(j.style)
               + " EOL\n";
    };
    QByteArray input = fuzz::bytes(data, size);
    FILE* in = fmemopen(input.data(), size_t(input.size()), "r");
    char* replyBytes = nullptr;
    size_t replySize = 0;
    FILE* out = open_memstream(&replyBytes, &replySize);
    if (in && out) {
        RuneloomServer server(in, out, services, QString(), 0);
        server.drain();
    }
    if (in)
        std::fclose(in);
    if (out)
        std::fclose(out);
    std::free(replyBytes);
    return 0;
}
