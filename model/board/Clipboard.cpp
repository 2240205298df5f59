#include "model/board/Clipboard.h"
#include "foundation/io/Fio.h"
#include "geometry/solver/Constraint.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include <QBuffer>

namespace {
// The smallest node record: its head and tag.
constexpr qint64 minNodeRecord = 8;
} // namespace

CarvingDrag::CarvingDrag(const QList<CarvingNode*>& nodes, QObject* parent) : m_payload(encode(nodes))
{
    setParent(parent);
    setData(QString::fromLatin1(mimeType), m_payload);
}

CarvingDrag::CarvingDrag(const QByteArray& payload, QObject* parent) : m_payload(payload)
{
    setParent(parent);
    setData(QString::fromLatin1(mimeType), m_payload);
}

CarvingDrag::~CarvingDrag() = default;

const char* CarvingDrag::format(int i) const
{
    return i == 0 ? mimeType : nullptr;
}

QByteArray CarvingDrag::encodedData(const char* type) const
{
    return type && qstrcmp(type, mimeType) == 0 ? m_payload : QByteArray();
}

QByteArray CarvingDrag::encode(const QList<CarvingNode*>& nodes)
{
    QList<CarvingNode*> top;
    for (CarvingNode* n : nodes) {
        // Nodes inside a selected group travel with that group.
        CarvingGroup* p = n->parent();
        if (!p || !nodes.contains(static_cast<CarvingNode*>(p)))
            top.append(n);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    Fio f(&buffer, Fio::Write);
    bool ok = f.writeInt(int(top.size()));
    for (CarvingNode* n : top)
        ok = ok && n->save(&f, &nodes);
    ok = ok && Constraint::saveAll(&f, true);
    ok = ok && !f.hasError();
    f.close();
    return ok ? bytes : QByteArray();
}

bool CarvingDrag::canDecode(const QMimeData* source)
{
    return source && source->hasFormat(QString::fromLatin1(mimeType));
}

bool CarvingDrag::decode(const QMimeData* source, Board* board, Face face, QString* error)
{
    if (!canDecode(source)) {
        if (error)
            *error = QString::fromLatin1(badMagic);
        return false;
    }
    return decode(source->data(QString::fromLatin1(mimeType)), board, face, error);
}

bool CarvingDrag::decode(const QByteArray& payload, Board* board, Face face, QString* error)
{
    if (!board || face < 0 || face >= faceCount)
        return false;
    QByteArray copy = payload;
    QBuffer buffer(&copy);
    Fio f(&buffer, Fio::Read);
    Undo* undo = board->undoStack();
    UndoEvent* mark = undo ? undo->checkPoint(QString()) : nullptr;
    const QList<Constraint*> before = Constraint::constraints();
    auto fail = [&]() {
        if (!f.hasError())
            f.setError(QString::fromLatin1(badMagic));
        if (error)
            *error = f.errorText();
        if (undo)
            undo->undo(mark, true);
        // Constraints read from the payload tie only the nodes just taken
        // out again; they go too.
        const QList<Constraint*> now = Constraint::constraints();
        for (Constraint* c : now)
            if (!before.contains(c))
                c->remove(nullptr);
        return false;
    };
    int count = 0;
    if (!f.readInt(count) || count < 0 || !f.checkCount(count, minNodeRecord))
        return fail();
    for (int i = 0; i < count; ++i) {
        CarvingNode* n = CarvingNode::load(&f, board, face, true);
        if (!n)
            return fail();
        if (n->board() != board || n->parent() || board->findNode(n) >= 0)
            return fail();
        if (board->profileBoard) {
            auto* c = n->isCarving() ? static_cast<Carving*>(n) : nullptr;
            const bool fits = c && isOutlineShape(c->type)
                && !(c->surface && c->surface->isValid()) && !c->region;
            if (!fits) {
                f.setError(QStringLiteral("Only vector outlines and circles can be pasted onto a profile"));
                return fail();
            }
        }
        if (!board->addNode(n, -1, true))
            return fail();
        if (auto* vg = dynamic_cast<CarvingVectorGroup*>(n))
            vg->placeRefused();
    }
    if (!Constraint::loadAll(&f))
        return fail();
    // The constraints read tie the pasted nodes: an undo of the paste
    // takes them out of play with the nodes, a redo puts them back.
    if (undo)
        for (Constraint* c : Constraint::constraints())
            if (c->active && !before.contains(c))
                undo->add(new UndoEvent(c, Constraint::Activated));
    board->postNotices(f.notices());
    return true;
}
