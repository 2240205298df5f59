// The renderer's task chain: the tasks a synchronous render kept run side
// by side where they are independent, the chain waited for or cancelled,
// its head's work (the stamps, then the faces finished) and its completion
// pass, which joins cut-throughs into rims and tells the GUI thread.
#include "model/render/BoardRenderer.h"
#include "model/board/Board.h"
#include "model/render/MapOps.h"
#include "model/render/RenderTasks.h"
#include "model/render/RenderWay.h"
#include "foundation/runtime/AppHooks.h"
#include "bits/Bit.h"
#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

void BoardRenderer::runKeptTasks(std::vector<OfflineTask*> tasks)
{
    const int threads = renderWay() == RenderWay::Reference ? 1 : renderThreads();
    // How far around its region a task reads or writes: a search reads the
    // starting depths a footprint's radius beyond the cells it writes, and
    // writes a radius beyond its region.
    auto reach = [&](const ApplyBitTask* t) {
        int r = 0;
        if (t->bit() && !t->bit()->getData(m_board.unitsPerInch, &r, 16))
            r = 0;
        return 2 * r + 1;
    };
    size_t next = 0;
    while (next < tasks.size()) {
        // The longest run of tasks from next on that do not depend on one
        // another.
        size_t end = next + 1;
        while (threads > 1 && end < tasks.size()) {
            const auto* t = dynamic_cast<const ApplyBitTask*>(tasks[end]);
            bool free = t != nullptr;
            for (size_t k = next; free && k < end; ++k) {
                const auto* e = dynamic_cast<const ApplyBitTask*>(tasks[k]);
                free = e && t->independentOf(*e, std::max(reach(t), reach(e)));
            }
            if (!free)
                break;
            ++end;
        }
        std::atomic<size_t> taken{next};
        auto work = [&] {
            for (size_t k; (k = taken.fetch_add(1)) < end;)
                tasks[k]->run();
        };
        std::vector<std::thread> helpers;
        for (int i = 1; i < std::min<int>(threads, int(end - next)); ++i)
            helpers.emplace_back(work);
        work();
        for (std::thread& h : helpers)
            h.join();
        next = end;
    }
    for (OfflineTask* t : tasks)
        delete t;
}

void BoardRenderer::waitTasks()
{
    if (m_tasks.state() == TaskNew)
        return;
    m_tasks.waitAll();
    m_tasks.clear();
    AppHooks::instance()->untrackTask(&m_tasks);
}

void BoardRenderer::cancelTasks()
{
    m_tasks.cancel();
    waitTasks();
}

void BoardRenderer::renderTail(const Stamps& stamps)
{
    m_tailThread = std::this_thread::get_id();
    cutStamps(stamps);
    finishFaces(false);
}

void BoardRenderer::renderEnd(RenderEndTask* task)
{
    Board& b = m_board;
    const int w = b.faceWidth(TopFace), h = b.faceHeight(TopFace);
    const int full = 16 * b.faceThickness(TopFace);
    if (b.hasMaps()) {
        // Only rows beside a cut-through can hold a rim: per top row whether
        // it holds a negative depth, kept current as rows change.
        auto holdsCut = [&](int i) { return leastOf(b.depthRow(TopFace, i), w) < 0; };
        std::vector<char> cut(size_t(std::max(h, 0)));
        for (int i = 0; i < h; ++i)
            cut[size_t(i)] = holdsCut(i);
        for (int i = 0; i < h; ++i) {
            if (task)
                task->setRow(i);
            if (!cut[size_t(i)] && !(i > 0 && cut[size_t(i - 1)]) && !(i + 1 < h && cut[size_t(i + 1)]))
                continue;
            int16_t* top = b.depthRow(TopFace, i);
            const int16_t* above = i > 0 ? b.depthRow(TopFace, i - 1) : nullptr;
            const int16_t* below = i + 1 < h ? b.depthRow(TopFace, i + 1) : nullptr;
            int16_t* back = b.depthRow(BackFace, h - 1 - i);
            for (int k = 0; k < w; ++k) {
                int c = top[k], d = back[k];
                if (c < 0 || d < 0)
                    continue;
                bool rim = (k > 0 && top[k - 1] < 0) || (above && above[k] < 0)
                    || (k + 1 < w && top[k + 1] < 0) || (below && below[k] < 0);
                if (rim) {
                    top[k] = int16_t(full - d);
                    back[k] = int16_t(full - c);
                }
            }
            cut[size_t(i)] = holdsCut(i);
        }
    }
    QCoreApplication::postEvent(&b, new RenderDoneEvent(task ? task->generation() : m_generation));
}
