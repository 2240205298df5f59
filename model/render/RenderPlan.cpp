/*
 * Hands out per-node render data from a map under one mutex; the lock ends with each call, so the
 * fields behind a returned reference or pointer are not guarded by it.
 */
#include "model/render/RenderPlan.h"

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
