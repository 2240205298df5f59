/*
 * Applies a path offset to one document through the carving property record and remembers enough
 * to tell later whether that edit is still the newest. A step is known by its document and a
 * serial number, backed by the undo stack's cursor and event count. A change signal from the
 * document clears the remembered serial, after which the step can no longer be undone from here.
 */
#include "dialogs/layout/PathOffsetHost.h"
#include "foundation/undo/Undo.h"
#include "model/board/Board.h"
#include "model/document/DocumentController.h"
#include "model/property/CarvingInfo.h"
#include "model/property/PropertyEdits.h"

#include <cmath>

DocumentPathOffset::DocumentPathOffset(DocumentController* document, QObject* parent)
    : QObject(parent), m_document(document)
{
    if (document)
        connect(document, &DocumentController::documentChanged, this, [this] { m_lastSerial = 0; });
}

PathOffsetHost::Step DocumentPathOffset::applyPathOffset(double distance, QelMath::FilletType fillet)
{
    // Cleared first, so a call that finds no board returns an invalid step with no reason text.
    m_refusal.clear();
    if (!m_document || !m_document->board())
        return {};
    const Board& board = *m_document->board();
    CarvingInfo info;
    // Board units become whole cells, with halves rounded away from zero so that both sides match:
    // 2.54 at 50 per unit is 127, -0.1 at 128 is -13.
    info.pathOffset = CarvingInfo::PathOffset{Dim(int(std::lround(distance * board.upm))), fillet};
    // The command fails, changing nothing, only where an outline has no
    // offset at that distance.
    if (!sendCarvingInfo(*m_document, info)) {
        m_refusal = QObject::tr("Nothing to carve: no part of the outline has an offset at this distance on this "
                                "side (the distance is wider than the outline's bend, or than its legs are long). "
                                "Choose a smaller distance or the other side.");
        return {};
    }
    // Recorded after the edit, because a change signal sent during it resets the serial to 0.
    // Numbers start at 1, which leaves 0 for "no step".
    m_lastSerial = m_nextSerial++;
    m_cursor = m_document->undoStack()->cursor();
    m_events = m_document->undoStack()->eventCount();
    return Step{m_document.data(), m_lastSerial};
}

bool DocumentPathOffset::isLastStep(const Step& step) const
{
    if (!m_document || !step.isValid() || step.document != m_document.data() || step.serial != m_lastSerial)
        return false;
    const Undo* undo = m_document->undoStack();
    // The serial alone relies on the signal; the stack must also look as it did right after the
    // step.
    return undo && undo->cursor() == m_cursor && undo->eventCount() == m_events;
}

bool DocumentPathOffset::undoStep(const Step& step)
{
    if (!isLastStep(step))
        return false;
    // Forgotten before the undo runs, so the same step cannot be taken back twice.
    m_lastSerial = 0;
    return m_document->undo();
}

bool DocumentPathOffset::knowsUnit(bool* metric) const
{
    // The caller's flag is left untouched when there is no board.
    if (!m_document || !m_document->board())
        return false;
    *metric = m_document->board()->measureSystem == Centimeters;
    return true;
}
