/*
 * Carries the background steps of a board render: two tasks call back into the board, passing
 * themselves along, and a third runs a stored function. Their progress is worked out from a row
 * counter that is a relaxed atomic, so polling may lag behind the work. The end of a render comes
 * back as an event, which the board turns into its renderFinished signal.
 */
#include "model/render/RenderTasks.h"
#include <QCoreApplication>
#include <utility>

ApplyBitTask::ApplyBitTask(OfflineTask* parent, Board* board, Face face, int x0, int y0, int x1, int y1,
                           Bit* bit, Board::BitMode mode)
    : OfflineTask(parent), m_board(board), m_face(face), m_x0(x0), m_y0(y0), m_x1(x1), m_y1(y1), m_bit(bit),
      m_mode(mode), m_row(y0)
{
    // Weight of one row: its width times a factor for the mode, over ten and truncated. 200
    // columns weigh 20 in ApplyMode, 60 in OptimizeMode and 80 in FitMode.
    int k = mode == Board::OptimizeMode ? 3 : mode == Board::FitMode ? 4 : 1;
    m_weight = (x1 - x0) * k / 10;
    setTaskName(QStringLiteral("ApplyBitTask"));
}

void ApplyBitTask::progress(unsigned* done, unsigned* total, QString* text) const
{
    if (done)
        *done = unsigned((m_row.load(std::memory_order_relaxed) - m_y0) * m_weight);
    if (total)
        *total = unsigned((m_y1 - m_y0) * m_weight);
    if (text) {
        switch (m_mode) {
        case Board::ApplyMode: *text = QCoreApplication::translate("Board", "Applying Bit"); break;
        case Board::OptimizeMode: *text = QCoreApplication::translate("Board", "Optimizing Bit"); break;
        case Board::FitMode: *text = QCoreApplication::translate("Board", "Fitting Bit"); break;
        default: *text = QString(); break;
        }
    }
}

bool ApplyBitTask::independentOf(const ApplyBitTask& e, int reach) const
{
    if (m_face != e.m_face)
        return true;
    // Each region grows by reach, so a gap of twice reach on one axis is enough: with reach 5, a
    // region ending at x 100 is clear of one starting at 110, but not at 109.
    return m_x1 + reach <= e.m_x0 - reach || e.m_x1 + reach <= m_x0 - reach || m_y1 + reach <= e.m_y0 - reach
        || e.m_y1 + reach <= m_y0 - reach;
}

bool ApplyBitTask::run()
{
    m_board->applyBit(m_face, m_x0, m_y0, m_x1, m_y1, m_bit, m_mode, this, 0);
    return true;
}

RenderTailTask::RenderTailTask(OfflineTask* parent, std::function<void(const RoutStamps&)> work)
    : OfflineTask(parent), m_work(std::move(work))
{
    setTaskName(QStringLiteral("RenderTailTask"));
}

void RenderTailTask::setStamps(RoutStamps stamps)
{
    m_stamps = std::move(stamps);
    m_given = true;
}

bool RenderTailTask::run()
{
    // The flag decides, not the stamps: an empty set that was given still runs the work.
    if (m_given)
        m_work(m_stamps);
    return true;
}

RenderEndTask::RenderEndTask(OfflineTask* parent, Board* board, quint64 generation)
    : OfflineTask(parent), m_board(board), m_generation(generation)
{
    setTaskName(QStringLiteral("RenderEndTask"));
}

void RenderEndTask::progress(unsigned* done, unsigned* total, QString* text) const
{
    if (done)
        *done = unsigned(m_row.load(std::memory_order_relaxed));
    if (total)
        *total = unsigned(m_board->faceHeight(TopFace));
    if (text)
        *text = QStringLiteral("Finalizing");
}

bool RenderEndTask::run()
{
    m_board->renderEnd(this);
    return true;
}

// ------------------------------------------------------------------ renderer

int Board::renderEventType()
{
    // Registering again would yield another number, so the static keeps the first for both the
    // event's constructor and the handler.
    static const int type = QEvent::registerEventType();
    return type;
}

bool Board::event(QEvent* e)
{
    if (e->type() == renderEventType()) {
        // The views redraw from here; rendered() was sent when the render
        // started its background part.
        emit renderFinished(static_cast<RenderDoneEvent*>(e)->generation);
        return true;
    }
    return QObject::event(e);
}
