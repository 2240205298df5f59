// links: model
// Vertex records read into an outline carving on a board (each vertex with
// its cut and constraint points, shared by tag), then the constraint list
// that ties them, then the carving brought up to date.
#include "fuzz/BitGuard.h"
#include "fuzz/FuzzCommon.h"

#include "foundation/io/Fio.h"
#include "geometry/solver/Constraint.h"
#include "geometry/vertex/Vertex.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "relief/bits/StandardBits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    static const bool standard = (initStandardBits(), true);
    (void)standard;
    if (size < 1)
        return 0;
    fuzz::BitGuard bits;
    Constraint::clearAll();
    {
        Board board(100, 400, 300, 50, Inches, QStringLiteral("fuzz"));
        auto* carving = new Carving(&board, TopFace, Carving::VectorOutline); // the board owns it
        QByteArray bytes = fuzz::bytes(data + 1, size - 1);
        QBuffer buffer(&bytes);
        Fio f(&buffer, Fio::Read);
        bool ok = true;
        const unsigned count = 1 + data[0] % 8;
        for (unsigned i = 0; ok && i < count; ++i) {
            Vertex* v = Vertex::load(&f, carving);
            ok = v != nullptr;
            if (ok && !v->inList)
                v->insert(-1, false, false, false);
        }
        Vertex::holdUnlistedLinks(&f, carving->vertices());
        if (ok && (data[0] & 0x80))
            ok = Constraint::loadAll(&f);
        if (ok)
            carving->updateVertices(true);
        Constraint::clearAll();
    }
    return 0;
}
