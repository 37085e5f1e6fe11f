#pragma once

#include "platform/Handle.h"
#include "platform/win32/Types.h"

#include <string_view>

/// Identifiers never leave the process, so a name serves as one: `IID{"IUnknown"}`.
struct GUID {
    std::string_view name;

    bool operator==(const GUID&) const = default;
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using LPCGUID = const GUID*;

/// Every interface names itself in `kIid`.
struct IUnknown {
    static constexpr IID kIid{"IUnknown"};

    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

/// The last two arguments of a call that gives out an interface: `IID_PPV_ARGS(pointer.put())`.
#define IID_PPV_ARGS(address)                                                                                \
    std::remove_reference_t<decltype(**(address))>::kIid, reinterpret_cast<void**>(address)

constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_ALL = 0x17;

/// Every object here is free-threaded, so an apartment is only a count: S_OK when the thread enters it,
/// S_FALSE when it was inside already.
HRESULT CoInitializeEx(void* reserved, DWORD model);
void CoUninitialize();

HRESULT CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context, REFIID iid, void** object);

void* CoTaskMemAlloc(size_t bytes);
void CoTaskMemFree(void* memory);

/// Owns task memory that a call has given out.
template <typename T>
using CoTaskMemPtr = Handle<T, CoTaskMemFree>;

/// A terminated copy of `text` in task memory, for the caller of an interface to free.
LPWSTR copyToTaskMemory(std::wstring_view text);
