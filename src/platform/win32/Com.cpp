/*
 * Provides apartment counting, object creation and task memory for the COM interfaces.
 * `CoCreateInstance` looks the class up in `kClasses` and leaves the interface check to its
 * factory. Task memory comes from the global operator new, so whatever is allocated here must go
 * back through `CoTaskMemFree`.
 */
#include "platform/win32/Com.h"

#include "platform/win32/MMDevice.h"
#include "platform/win32/MediaObject.h"
#include "platform/win32/PropertyStore.h"
#include "platform/win32/dsp/VoiceCaptureDsp.h"
#include "platform/win32/wasapi/Wasapi.h"

#include <algorithm>
#include <new>

namespace {

struct ComClass {
    CLSID id;
    HRESULT (*create)(REFIID iid, void** object);
};

constexpr ComClass kClasses[] = {
    {CLSID_CWMAudioAEC, createVoiceCaptureDsp},
    {CLSID_MMDeviceEnumerator, wasapi::createDeviceEnumerator},
};

thread_local int apartmentDepth = 0;

} // namespace

HRESULT CoInitializeEx(void*, DWORD)
{
    // Each call counts, even one that returns S_FALSE, so each needs its own CoUninitialize.
    return apartmentDepth++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    // A surplus call stops at zero, so the next CoInitializeEx still returns S_OK.
    apartmentDepth = std::max(apartmentDepth - 1, 0);
}

HRESULT CoCreateInstance(REFCLSID classId, IUnknown*, DWORD, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    for (const ComClass& candidate : kClasses) {
        if (candidate.id == classId)
            return candidate.create(iid, object);
    }
    return REGDB_E_CLASSNOTREG;
}

void* CoTaskMemAlloc(size_t bytes)
{
    // Throws when memory runs out instead of returning null, which is why `copyToTaskMemory`
    // writes without a check.
    return ::operator new(bytes);
}

void CoTaskMemFree(void* memory)
{
    ::operator delete(memory);
}

LPWSTR copyToTaskMemory(std::wstring_view text)
{
    auto* const copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
    *std::ranges::copy(text, copy).out = L'\0';
    return copy;
}

HRESULT PropVariantClear(PROPVARIANT* value)
{
    if (!value)
        return E_POINTER;
    // Resetting the value afterwards keeps a second clear from freeing the string again.
    if (value->vt == VT_LPWSTR)
        CoTaskMemFree(value->pwszVal);
    *value = {};
    return S_OK;
}
