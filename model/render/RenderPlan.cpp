#include "model/render/RenderPlan.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/render/BoardRenderer.h"

CarvingRenderData& RenderPlan::of(const CarvingNode* node)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_data[node];
}

const CarvingRenderData* RenderPlan::find(const CarvingNode* node) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_data.find(node);
    return it == m_data.end() ? nullptr : &it->second;
}

void RenderPlan::forget(const CarvingNode* node)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_data.erase(node);
}

void RenderPlan::clearObscuredChanged()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& [carving, data] : m_data)
        data.obscuredChanged = false;
}

CarvingRenderData& renderDataOf(const CarvingNode* node)
{
    if (Board* board = node->board())
        return board->renderer().plan().of(node);
    thread_local CarvingRenderData scratch;
    scratch = CarvingRenderData();
    return scratch;
}

const Pattern& renderedPattern(const Carving* carving)
{
    static const Pattern none;
    const Board* board = carving->board();
    const CarvingRenderData* data = board ? board->renderer().plan().find(carving) : nullptr;
    return data ? data->working : none;
}
