#pragma once

#include "platform/win32/Com.h"

#include <utility>

/// Owns one reference to a COM object.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    /// Takes a reference of its own.
    explicit ComPtr(T* object)
        : m_object(object)
    {
        if (m_object)
            m_object->AddRef();
    }
    ComPtr(const ComPtr& other)
        : ComPtr(other.m_object)
    {
    }
    ComPtr(ComPtr&& other) noexcept
        : m_object(other.detach())
    {
    }
    ~ComPtr() { reset(); }

    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    void reset()
    {
        if (T* const object = detach())
            object->Release();
    }

    /// Lets go, and gives the place for a call to store a new reference in.
    T** put()
    {
        reset();
        return &m_object;
    }

    /// Hands the reference over to the caller.
    [[nodiscard]] T* detach() { return std::exchange(m_object, nullptr); }

private:
    T* m_object = nullptr;
};
