#pragma once
// One kernel context per thread, created on the thread's first request.
#include "curves/kernel/IwBase.h"

#include <map>
#include <mutex>
#include <thread>

class IwThreadedContext
{
public:
    // The calling thread's context; never null.
    static IwContext* getContext();
    // Number of threads holding a context (for diagnostics and tests).
    static size_t contextCount();

private:
    friend struct IwThreadContextReleaser;
    static void release(std::thread::id id);

    static std::mutex s_mutex;
    static std::map<std::thread::id, IwContext*> s_map;
};
