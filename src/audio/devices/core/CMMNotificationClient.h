#pragma once

#include "audio/devices/core/ComApartmentScope.h"

#include <atomic>

/// Counts changes of the audio endpoints for as long as it exists. It tells nobody: its owner polls the
/// counts, from any thread, and acts when one has moved. The notifications come on the system's thread.
///
/// The system takes no reference to it, so it may be owned like any other object.
class CMMNotificationClient final : public ComObject<IMMNotificationClient> {
public:
    CMMNotificationClient();
    ~CMMNotificationClient() override;

    /// How often the default speaker has changed.
    int getOutChangeCount() const { return m_defaultOutputChanges; }
    /// How often any endpoint, a speaker too, has come or gone.
    int getInChangeCount() const { return m_stateChanges; }

    HRESULT OnDeviceStateChanged(LPCWSTR id, DWORD state) override;
    HRESULT OnDeviceAdded(LPCWSTR id) override;
    HRESULT OnDeviceRemoved(LPCWSTR id) override;
    HRESULT OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR id) override;
    HRESULT OnPropertyValueChanged(LPCWSTR id, PROPERTYKEY key) override;

private:
    const ComApartmentScope m_apartment;
    std::atomic<int> m_defaultOutputChanges = 0;
    std::atomic<int> m_stateChanges = 0;
    ComPtr<IMMDeviceEnumerator> m_enumerator; ///< Null when there is none to register with.
};
