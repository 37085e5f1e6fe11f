#pragma once

#include "platform/win32.h"

#include <optional>
#include <vector>

/// The questions and commands that one mixer takes. Every failure is logged and gives nothing, or false.
/// Owns nothing; any thread.
class MixerDevice {
public:
    /// Whichever mixer has this number at the time of each call.
    explicit MixerDevice(UINT number);
    /// An open mixer, which stays the same hardware while others come and go.
    MixerDevice(HMIXER handle, UINT numberAtOpen);

    UINT number() const { return m_number; }

    std::optional<MIXERCAPSW> queryMixerCaps() const;
    std::optional<MIXERLINEW> queryDestinationLine(DWORD destination) const;
    std::optional<MIXERLINEW> querySourceLine(DWORD destination, DWORD source) const;
    std::vector<MIXERCONTROLW> queryLineControls(const MIXERLINEW& line) const;
    std::optional<MIXERCONTROLW> queryControlById(DWORD controlId) const;

    /// The control's value, or one value for each of its items.
    std::optional<std::vector<DWORD>> queryControlDetails(DWORD controlId, DWORD items) const;

    /// The index of the source line that a MUX has selected; 0 when it has selected none.
    std::optional<DWORD> selectedMuxSource(const MIXERCONTROLW& mux) const;

    std::optional<DWORD> GetUnsignedControlValue(DWORD controlId) const;
    std::optional<bool> GetBooleanControlValue(DWORD controlId) const;
    bool SetUnsignedControlValue(DWORD controlId, DWORD value) const;
    bool SetBooleanControlValue(DWORD controlId, bool value) const;

private:
    std::optional<MIXERLINEW> queryLine(DWORD destination, DWORD source, DWORD query, const char* call) const;
    bool setControlValue(DWORD controlId, DWORD value) const;

    HMIXEROBJ m_object;
    DWORD m_objectKind;
    UINT m_number;
};
