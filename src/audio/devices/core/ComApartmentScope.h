#pragma once

#include "platform/win32.h"

#include <QtGlobal>

/// Keeps the calling thread inside a COM apartment. The engine's operations run on the host's threads as
/// well as on its own, so each opens an apartment for itself and leaves the thread as it found it.
class ComApartmentScope {
public:
    ComApartmentScope() { init(); }
    ~ComApartmentScope()
    {
        if (SUCCEEDED(m_result))
            CoUninitialize();
    }
    Q_DISABLE_COPY_MOVE(ComApartmentScope)

private:
    void init() { m_result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

    HRESULT m_result = E_FAIL;
};
