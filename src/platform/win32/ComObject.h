/*
 * Supplies reference counting and interface lookup to classes that implement COM interfaces.
 * `makeComObject` hands the first reference to a ComPtr, `QueryInterface` adds one for each
 * pointer it gives out, and the last `Release` deletes the object.
 */
#pragma once

#include "platform/win32/ComPtr.h"

#include <atomic>

/// IUnknown for a class that implements these interfaces. It is born with one reference, its maker's, and
/// deletes itself with the last.
template <typename First, typename... Others>
class ComObject : public First, public Others... {
public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;
    // Virtual because `Release` deletes through this base.
    virtual ~ComObject() = default;

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = iid == IUnknown::kIid ? static_cast<First*>(this) : find<First, Others...>(iid);
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    ULONG AddRef() override { return ++m_references; }

    ULONG Release() override
    {
        // The decrement's own result is kept, since after it another thread may delete the object.
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

private:
    template <typename Interface, typename... Rest>
    void* find(REFIID iid)
    {
        // The cast moves the pointer to that interface's base, which the caller will take the void
        // pointer to be.
        if (iid == Interface::kIid)
            return static_cast<Interface*>(this);
        if constexpr (sizeof...(Rest) > 0)
            return find<Rest...>(iid);
        return nullptr;
    }

    std::atomic<ULONG> m_references = 1;
};

template <typename T, typename... Arguments>
ComPtr<T> makeComObject(Arguments&&... arguments)
{
    // Stored through `put`, which adds no reference. ComPtr's constructor would add a second one
    // and the object would never be deleted.
    ComPtr<T> object;
    *object.put() = new T(std::forward<Arguments>(arguments)...);
    return object;
}
