// links: model
// Vertex records read into an outline carving on a board (each vertex with
// its cut and constraint points, shared by tag), then the constraint list
// that ties them, then the carving brought up to date. An outline that
// loads with its list saves; that loads again and saves to the same bytes.
#include "fuzz/BitGuard.h"
#include "fuzz/FuzzCommon.h"

#include "bits/StandardBits.h"
#include "foundation/io/Fio.h"
#include "geometry/solver/Constraint.h"
#include "geometry/vertex/Vertex.h"
#include "model/board/Board.h"
#include "model/board/tests/ModelRoundTrips.h"
#include "model/carving/Carving.h"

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
        bool ok = false;
        {
            // The stream is closed before anything is saved, as a project's
            // is: cut mates read nested and taken by no vertex go with it.
            QByteArray bytes = fuzz::bytes(data + 1, size - 1);
            QBuffer buffer(&bytes);
            Fio f(&buffer, Fio::Read);
            const int count = 1 + data[0] % 8;
            ok = modelrt::readVertices(f, carving, count);
            if (ok && (data[0] & 0x80))
                ok = Constraint::loadAll(&f);
        }
        if (ok)
            carving->updateVertices(true);
        QByteArray saved;
        if (ok) {
            QByteArray out("");
            QBuffer outBuffer(&out);
            Fio w(&outBuffer, Fio::Write);
            if (modelrt::saveVertices(*carving, w) && !w.hasError())
                saved = out;
            w.close();
        }
        Constraint::clearAll();
        if (!saved.isNull()) {
            QString detail;
            fuzz::require(roundtrip::comesBack(saved, modelrt::vertices, &detail),
                          "an outline's vertex records come back as they were saved", detail);
        }
    }
    return 0;
}
