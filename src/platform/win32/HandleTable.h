#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

/// The objects behind one kind of handle. A handle is never reused, so a call with a closed one finds
/// nothing, and a call in progress keeps its object alive. Any thread.
template <typename T>
class HandleTable {
public:
    /// Anything smaller is a device number, which some calls take in place of a handle.
    static constexpr uintptr_t kFirstHandle = 0x10000;

    static HandleTable& instance()
    {
        static auto* const table = new HandleTable;
        return *table;
    }

    void* add(std::shared_ptr<T> object)
    {
        const std::lock_guard lock(m_mutex);
        auto* const handle = reinterpret_cast<void*>(m_next++);
        m_objects.emplace(handle, std::move(object));
        return handle;
    }

    std::shared_ptr<T> find(const void* handle) const
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_objects.find(handle);
        return found == m_objects.end() ? nullptr : found->second;
    }

    /// Hands the object over, so that it is not destroyed under the table's lock.
    std::shared_ptr<T> remove(const void* handle)
    {
        const std::lock_guard lock(m_mutex);
        auto node = m_objects.extract(handle);
        return node ? std::move(node.mapped()) : nullptr;
    }

private:
    mutable std::mutex m_mutex;
    std::map<const void*, std::shared_ptr<T>> m_objects;
    uintptr_t m_next = kFirstHandle;
};
