// links: modifiers
// The carving modifiers' records as a project holds them. The first byte
// picks the reader: 0 a vector group's region data (then bound to a group
// of two squares), 1 an envelope read for a relief carving, 2 an owner
// carving's record followed by its pattern trajectory, 3 a whole board
// record, whose carvings nest envelopes and trajectories. What was read is
// brought up to date and written again, as opening and saving a project
// would.
#include "fuzz/BitGuard.h"
#include "fuzz/FuzzCommon.h"

#include "bits/StandardBits.h"
#include "foundation/io/Fio.h"
#include "geometry/solver/Constraint.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "modifiers/common/ModifiersStartup.h"
#include "modifiers/envelope/Envelope.h"
#include "modifiers/trajectory/PatternTrajectory.h"
#include "modifiers/vectorgroup/VectorGroupData.h"

#include <memory>

namespace {

// Writes into a stream that goes nowhere; the answer does not matter.
template <typename F>
void writeAgain(F writer)
{
    QByteArray out;
    QBuffer buffer(&out);
    Fio f(&buffer, Fio::Write);
    writer(&f);
    f.close();
}

Carving* square(Board* b, double x, double y, double s)
{
    auto* c = new Carving(b, TopFace, Carving::VectorOutline);
    for (auto [px, py] : {std::pair{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}})
        c->addVertex(Dim(px), Dim(py), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    c->setAutoClose(true);
    return c;
}

Pattern block(int w, int h)
{
    std::vector<uint16_t> cells(size_t(w) * size_t(h), 1000);
    Pattern p(QStringLiteral("block"), w, h, cells.data());
    p.detach()->conform = false;
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    static const bool ready = (initStandardBits(), initModifiers(), true);
    (void)ready;
    if (size < 1)
        return 0;
    fuzz::BitGuard bits;
    Constraint::clearAll();
    QByteArray bytes = fuzz::bytes(data + 1, size - 1);
    {
        Board board(128, 300, 200, 64, Inches, QStringLiteral("fuzz"));
        QBuffer buffer(&bytes);
        Fio f(&buffer, Fio::Read);
        switch (data[0] % 4) {
        case 0: {
            auto* group = new CarvingVectorGroup(&board, TopFace); // the board owns it
            group->init({square(&board, 10, 10, 30), square(&board, 100, 10, 30)});
            auto loaded = std::make_unique<VectorGroupData>();
            if (loaded->load(&f)) {
                loaded->bind(group);
                for (int r = 0; r < loaded->regionCount(); ++r)
                    loaded->regionPaths(r, 1);
                writeAgain([&](Fio* out) { loaded->save(out); });
            }
            break;
        }
        case 1: {
            auto* relief = new Carving(&board, TopFace, block(20, 12), Dim(40), Dim(40), Dim(20), Dim(12), Dim(8));
            if (Envelope* e = Envelope::load(&f, relief)) {
                relief->setEnvelope(e); // the board frees it
                board.synchronousRender = true;
                board.render();
                writeAgain([&](Fio* out) { e->save(out); });
            }
            break;
        }
        case 2: {
            CarvingNode* owner = CarvingNode::load(&f, &board, TopFace, false);
            if (owner && owner->isCarving()) {
                auto* c = static_cast<Carving*>(owner);
                if (PatternTrajectory* t = PatternTrajectory::load(&f, c)) {
                    c->setPatternTrajectory(t, false); // the board frees it
                    board.synchronousRender = true;
                    board.render();
                    writeAgain([&](Fio* out) { c->save(out); });
                }
            }
            break;
        }
        default: {
            std::unique_ptr<Board> loaded(Board::load(&f));
            if (!loaded)
                break;
            if (loaded->faceWidth(TopFace) * qint64(loaded->faceHeight(TopFace)) <= 4000000) {
                loaded->synchronousRender = true;
                loaded->render();
            }
            writeAgain([&](Fio* out) { loaded->save(out); });
            break;
        }
        }
    }
    Constraint::clearAll();
    return 0;
}
