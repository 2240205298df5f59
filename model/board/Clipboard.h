#pragma once
// Carving nodes on the clipboard and in drags: a payload of node records
// under the type "application/vnd.qeltech.carv" (a count, the records, and
// the constraints among the points written).
#include "foundation/messages/Notice.h"
#include "model/board/Face.h"
#include <QByteArray>
#include <QList>
#include <QMimeData>
#include <QString>

class Board;
class CarvingNode;

class CarvingDrag : public QMimeData
{
    Q_OBJECT
public:
    static constexpr const char* mimeType = "application/vnd.qeltech.carv";

    // Encodes the nodes; a node inside a selected group travels with that
    // group. A failed encoding leaves an empty payload.
    explicit CarvingDrag(const QList<CarvingNode*>& nodes, QObject* parent = nullptr);
    // Wraps an already encoded payload.
    explicit CarvingDrag(const QByteArray& payload, QObject* parent = nullptr);
    ~CarvingDrag() override;

    // The type for index 0, a null text otherwise.
    const char* format(int i) const;
    // A copy of the payload for our type, empty otherwise.
    QByteArray encodedData(const char* type) const;
    const QByteArray& payload() const { return m_payload; }

    static QByteArray encode(const QList<CarvingNode*>& nodes);
    static bool canDecode(const QMimeData* source);
    // Inserts the payload's nodes at the end of a face's top level,
    // undoably; on any failure the board and its undo stack are as before
    // and *error (when given) says why. The questions the readers meet (an
    // unknown bit) take `answers`, else their defaults: ask them first
    // (questions()). The readers' warnings are posted on the board.
    static bool decode(const QMimeData* source, Board* board, Face face, QString* error = nullptr);
    static bool decode(const QByteArray& payload, Board* board, Face face, QString* error = nullptr,
                       const Answers& answers = Answers());
    // The questions decoding the payload onto a face of `like` would meet,
    // each with the answer its reader takes by default; the board does not
    // change.
    static Notices questions(const QByteArray& payload, const Board& like, Face face);

private:
    QByteArray m_payload;
};
