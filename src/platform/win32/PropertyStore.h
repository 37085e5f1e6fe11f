#pragma once

#include "platform/win32/Com.h"

using VARTYPE = uint16_t;
constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_LPWSTR = 31;

using VARIANT_BOOL = int16_t;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

struct PROPVARIANT {
    VARTYPE vt = VT_EMPTY;
    union {
        /// In task memory.
        LPWSTR pwszVal = nullptr;
        LONG lVal;
        VARIANT_BOOL boolVal;
    };
};

/// Frees what the value holds and leaves it empty.
HRESULT PropVariantClear(PROPVARIANT* value);

/// A value that clears itself.
struct ScopedPropVariant : PROPVARIANT {
    ScopedPropVariant() = default;
    ScopedPropVariant(const ScopedPropVariant&) = delete;
    ScopedPropVariant& operator=(const ScopedPropVariant&) = delete;
    ~ScopedPropVariant() { PropVariantClear(this); }
};

using PROPERTYKEY = GUID;
using REFPROPERTYKEY = const PROPERTYKEY&;

constexpr DWORD STGM_READ = 0;

struct IPropertyStore : IUnknown {
    static constexpr IID kIid{"IPropertyStore"};

    /// A property that is not there is an empty value, not a failure.
    virtual HRESULT GetValue(REFPROPERTYKEY key, PROPVARIANT* value) = 0;
    virtual HRESULT SetValue(REFPROPERTYKEY key, const PROPVARIANT& value) = 0;
};
