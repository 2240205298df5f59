// links: model
// Project files (".mpc") and the carving clipboard payload: every input is
// read both as a whole project and as a paste onto the top face of a fresh
// board, as a user opening a file or pasting from another program would. A
// project that loads saves; that loads again and saves to the same bytes.
#include "fuzz/BitGuard.h"
#include "fuzz/FuzzCommon.h"

#include "geometry/solver/Constraint.h"
#include "model/board/Board.h"
#include "model/board/Clipboard.h"
#include "model/board/ProjectFile.h"
#include "model/board/Startup.h"
#include "model/board/tests/ModelRoundTrips.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    static const bool ready = (initModel(), true);
    (void)ready;
    const QByteArray bytes = fuzz::bytes(data, size);
    fuzz::BitGuard bits;
    Constraint::clearAll();
    {
        const roundtrip::Outcome o = roundtrip::check(bytes, modelrt::project);
        fuzz::require(!o.loaded || o.holds, "a project comes back as it was saved", o.detail);
    }
    Constraint::clearAll();
    {
        Board board(100, 400, 300, 50, Inches, QStringLiteral("fuzz"));
        QString error;
        CarvingDrag::decode(bytes, &board, TopFace, &error);
    }
    Constraint::clearAll();
    return 0;
}
