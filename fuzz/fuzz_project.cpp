// links: model
// Project files (".mpc") and the carving clipboard payload: every input is
// read both as a whole project and as a paste onto the top face of a fresh
// board, as a user opening a file or pasting from another program would.
#include "fuzz/BitGuard.h"
#include "fuzz/FuzzCommon.h"

#include "geometry/solver/Constraint.h"
#include "model/board/Board.h"
#include "model/board/Clipboard.h"
#include "model/board/ProjectFile.h"
#include "model/board/Startup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    static const bool ready = (initModel(), true);
    (void)ready;
    const QByteArray bytes = fuzz::bytes(data, size);
    fuzz::BitGuard bits;
    Constraint::clearAll();
    {
        QString error;
        std::unique_ptr<Board> board = ProjectFile::decode(bytes, &error);
        if (board) {
            // What was read must write again.
            QString again;
            ProjectFile::encode(*board, &again);
        }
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
