#pragma once

namespace VRO {

// The mechanics of a GUI-thread cache's LocalScope: while it lives, the
// thread that made it sees `cache` in `slot` (a thread_local the cache's
// instance() answers from first), and the one before it again once it ends.
// Scopes nest; each is ended on its own thread, which deletes its cache.
template <typename Cache>
class ThreadCacheScope
{
public:
    ThreadCacheScope(const ThreadCacheScope &) = delete;
    ThreadCacheScope &operator=(const ThreadCacheScope &) = delete;

protected:
    ThreadCacheScope(Cache *&slot, Cache *cache) : m_slot(slot), m_previous(slot), m_cache(cache) { m_slot = cache; }
    ~ThreadCacheScope()
    {
        m_slot = m_previous;
        delete m_cache;
    }
    Cache *cache() const { return m_cache; }

private:
    Cache *&m_slot;
    Cache *m_previous;
    Cache *m_cache;
};

} // namespace VRO
