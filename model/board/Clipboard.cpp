#include "model/board/Clipboard.h"
#include "foundation/io/Fio.h"
#include "geometry/solver/ConsVar.h"
#include "geometry/solver/Constraint.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include <QBuffer>

namespace {
// The smallest node record: its head and tag.
constexpr qint64 minNodeRecord = 8;

// Inserts the payload's nodes at the end of a face's top level, undoably,
// the readers' questions taking `answers`; what they raised goes to *met.
// On any failure, and always for a trial, the board and its undo stack are
// as before.
bool readNodes(const QByteArray& payload, Board* board, Face face, QString* error, const Answers& answers,
               Notices* met, bool trial);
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

bool CarvingDrag::decode(const QByteArray& payload, Board* board, Face face, QString* error, const Answers& answers)
{
    Notices met;
    if (!readNodes(payload, board, face, error, answers, &met, false))
        return false;
    // The caller asked the questions before the paste (questions()): the
    // warnings are what is left to show.
    board->postNotices(warningsOf(met));
    return true;
}

Notices CarvingDrag::questions(const QByteArray& payload, const Board& like, Face face)
{
    // Read into a scratch board of the target's units and kind, and taken
    // back: nothing the user has changes.
    Board scratch;
    scratch.init(like.upm, like.measureSystem, QString());
    scratch.profileBoard = like.profileBoard;
    Notices met;
    readNodes(payload, &scratch, face, nullptr, Answers(), &met, true);
    Notices asked;
    for (const Notice& n : met)
        if (n.isQuestion())
            asked.append(n);
    return asked;
}

namespace {

bool readNodes(const QByteArray& payload, Board* board, Face face, QString* error, const Answers& answers,
               Notices* met, bool trial)
{
    if (!board || face < 0 || face >= faceCount)
        return false;
    QByteArray copy = payload;
    QBuffer buffer(&copy);
    Fio f(&buffer, Fio::Read);
    f.setAnswers(answers);
    Undo* undo = board->undoStack();
    UndoEvent* mark = undo ? undo->checkPoint(QString()) : nullptr;
    const QList<Constraint*> before = Constraint::constraints();
    const QList<ConsVar*> varsBefore = ConsVar::globals();
    auto takeBack = [&]() {
        if (undo)
            undo->undo(mark, true);
        // Constraints read from the payload tie only the nodes just taken
        // out again; they go too, and the free variables read with them.
        const QList<Constraint*> now = Constraint::constraints();
        for (Constraint* c : now)
            if (!before.contains(c))
                c->remove(nullptr);
        const QList<ConsVar*> vars = ConsVar::globals();
        for (ConsVar* v : vars)
            if (!varsBefore.contains(v))
                delete v;
    };
    auto fail = [&]() {
        if (!f.hasError())
            f.setError(QString::fromLatin1(badMagic));
        if (error)
            *error = f.errorText();
        takeBack();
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
    *met += f.notices();
    if (trial) {
        takeBack();
        return true;
    }
    // The constraints read tie the pasted nodes: an undo of the paste
    // takes them out of play with the nodes, a redo puts them back.
    if (undo)
        for (Constraint* c : Constraint::constraints())
            if (c->active && !before.contains(c))
                undo->add(new UndoEvent(c, Constraint::Activated));
    return true;
}

} // namespace
