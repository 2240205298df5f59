#include "curves/kernel/IwThreadedContext.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

std::mutex IwThreadedContext::s_mutex;
std::map<std::thread::id, IwContext*> IwThreadedContext::s_map;

// A thread's context is released when the thread ends: worker threads come
// and go, and a context left behind by each would pile up. The kernel keeps
// no objects inside a context, so curves made on the thread stay valid.
struct IwThreadContextReleaser
{
    bool armed = false;
    ~IwThreadContextReleaser()
    {
        if (armed)
            IwThreadedContext::release(std::this_thread::get_id());
    }
};

static thread_local IwThreadContextReleaser t_releaser;

IwContext* IwThreadedContext::getContext()
{
    std::thread::id id = std::this_thread::get_id();
    IwContext* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        auto it = s_map.find(id);
        if (it == s_map.end())
            it = s_map.emplace(id, new IwContext(1000, 200, 200, 200, 0, 0, 0, 0)).first;
        context = it->second;
    }
    if (!context) {
        std::fprintf(stderr, "Error IwThreadedContext::getContext() returned NULL for thread handle %lx\n",
                     (unsigned long)std::hash<std::thread::id>()(id));
        std::abort();
    }
    t_releaser.armed = true;
    return context;
}

size_t IwThreadedContext::contextCount()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_map.size();
}

void IwThreadedContext::release(std::thread::id id)
{
    IwContext* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        auto it = s_map.find(id);
        if (it == s_map.end())
            return;
        context = it->second;
        s_map.erase(it);
    }
    delete context;
}
