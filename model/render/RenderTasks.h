#pragma once
// The background tasks of a board render: bit application over a region and
// the completion pass that finishes cut-throughs and tells the GUI thread,
// with the event that carries the news.
#include "foundation/threads/OfflineTask.h"
#include "model/board/Board.h"
#include "model/render/RoutStamps.h"
#include <QEvent>
#include <atomic>
#include <functional>

class ApplyBitTask : public OfflineTask
{
public:
    ApplyBitTask(OfflineTask* parent, Board* board, Face face, int x0, int y0, int x1, int y1, Bit* bit,
                 Board::BitMode mode);
    void progress(unsigned* done, unsigned* total, QString* text) const override;
    bool run() override;
    // Written by the worker, read by progress polling (indicative only).
    void setRow(int row) { m_row.store(row, std::memory_order_relaxed); }
    // Whether running this task and an earlier one side by side leaves the
    // maps as running them one after the other: on different faces, or on
    // regions of the face that neither reads nor writes within reach of the
    // other (reach: the widest cells a search reads around its region).
    bool independentOf(const ApplyBitTask& earlier, int reach) const;
    Board::BitMode mode() const { return m_mode; }
    Bit* bit() const { return m_bit; }

private:
    Board* m_board;
    Face m_face;
    int m_x0, m_y0, m_x1, m_y1;
    Bit* m_bit;
    Board::BitMode m_mode;
    std::atomic<int> m_row;
    int m_weight;
};

// The head of an interactive render's chain: what the pass left for the
// background (the stamps along the carvings' tool paths, the cut-throughs
// and the edge faces), before any bit work of the render.
class RenderTailTask : public OfflineTask
{
public:
    // work: what the task does with the stamps (the renderer's tail).
    RenderTailTask(OfflineTask* parent, std::function<void(const RoutStamps&)> work);
    // The stamps, given once the pass has ended; a task never given any
    // passes its turn at once (the pass finished the maps itself).
    void setStamps(RoutStamps stamps);
    bool run() override;

private:
    std::function<void(const RoutStamps&)> m_work;
    RoutStamps m_stamps;
    bool m_given = false;
};

class RenderEndTask : public OfflineTask
{
public:
    // generation: the number of the render the task finishes.
    RenderEndTask(OfflineTask* parent, Board* board, quint64 generation = 0);
    void progress(unsigned* done, unsigned* total, QString* text) const override;
    bool run() override;
    void setRow(int row) { m_row.store(row, std::memory_order_relaxed); }
    quint64 generation() const { return m_generation; }

private:
    Board* m_board;
    quint64 m_generation;
    std::atomic<int> m_row{0};
};

// Posted to the board when a render has finished: the maps are complete.
class RenderDoneEvent : public QEvent
{
public:
    explicit RenderDoneEvent(quint64 generation)
        : QEvent(QEvent::Type(Board::renderEventType())), generation(generation)
    {
    }
    const quint64 generation;
};
