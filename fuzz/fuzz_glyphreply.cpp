// links: text
// The font client's reader of the helper's replies: framed lines (split
// markers, NULs, endless lines), glyph records assembled into an outline,
// and the answer of a font query. The first byte picks the reader's line
// limit, so that short inputs also reach the endless-line path.
#include "fuzz/FuzzCommon.h"

#include "relief/vector/SplineData.h"
#include "runeloom/protocol/GlyphProtocol.h"
#include "text/client/GlyphReply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    fuzz::Input in(data, size);
    const qsizetype limit = 16 + qsizetype(in.byte()) * 64;
    const QByteArray bytes = fuzz::bytes(in.data(), in.size());
    GlyphLineReader reader(limit);
    SplineData outline;
    OutlineAssembler assembler(&outline, 4096);
    QString query;
    QByteArrayView rest(bytes);
    bool ended = false;
    while (!rest.isEmpty() && !ended) {
        QByteArray line;
        if (reader.feed(rest, &line) != GlyphLineReader::Line || line.isEmpty())
            continue;
        if (line.contains(Glyph::QEL_EOF)) {
            ended = true;
            break;
        }
        query += QString::fromUtf8(line) + QLatin1Char('\n');
        GlyphRecord r;
        QString why;
        if (!parseGlyphRecord(line, &r, &why) || !assembler.add(r))
            break;
    }
    if (ended && assembler.finish()) {
        (void)outline.getBoundingBox();
        if (outline.splines()->count() < 256)
            outline.update();
    }
    const ResolvedFont f = parseFontQuery(query);
    (void)fontToSend(QStringLiteral("Arial Bold Italic"), QString(), 50, f);
    return 0;
}
