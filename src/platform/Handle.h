#pragma once

#include <memory>
#include <type_traits>

/// Calls a C library's release function, whether it takes the object or the address of its pointer.
template <auto release>
struct Releaser {
    template <typename T>
    void operator()(T* object) const
    {
        if constexpr (std::is_invocable_v<decltype(release), T*>)
            release(object);
        else
            release(&object);
    }
};

/// Owns an object of a C library: `Handle<OpusEncoder, opus_encoder_destroy>`.
template <typename T, auto release>
using Handle = std::unique_ptr<T, Releaser<release>>;
