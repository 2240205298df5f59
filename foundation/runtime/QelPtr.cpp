/*
 * Keeps the reference counts behind the counted pointers in one mutex-guarded map from address to
 * count; an address is present only while its count is at least one.
 */
#include "foundation/runtime/QelPtr.h"

#include <map>
#include <mutex>

namespace {

std::mutex& countsMutex()
{
    // Built on first use, so pointers initialised before main can already count.
    static std::mutex m;
    return m;
}

std::map<const void*, unsigned int>& counts()
{
    static std::map<const void*, unsigned int> map;
    return map;
}

} // namespace

void QelPtrHelper::addRef(const void* p)
{
    if (!p)
        return;
    std::lock_guard<std::mutex> l(countsMutex());
    ++counts()[p];
}

bool QelPtrHelper::removeRef(const void* p)
{
    if (!p)
        return true;
    std::lock_guard<std::mutex> l(countsMutex());
    auto it = counts().find(p);
    if (it == counts().end())
        return true;  // not ours: never delete what we do not count
    if (it->second > 1) {
        --it->second;
        return true;
    }
    // Erased rather than left at zero, so a later object at the same address starts afresh.
    counts().erase(it);
    return false;
}

unsigned int QelPtrHelper::count(const void* p)
{
    std::lock_guard<std::mutex> l(countsMutex());
    auto it = counts().find(p);
    return it == counts().end() ? 0 : it->second;
}

int QelPtrHelper::size()
{
    std::lock_guard<std::mutex> l(countsMutex());
    return int(counts().size());
}
