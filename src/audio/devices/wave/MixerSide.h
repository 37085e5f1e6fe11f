#pragma once

#include "audio/devices/wave/MixerSearch.h"
#include "audio/devices/wave/VolumeRange.h"
#include "platform/Handle.h"

#include <functional>
#include <mutex>
#include <utility>

/// The speaker's or the microphone's half of the mixer manager: the lines found on every mixer, and the one
/// mixer that is open. Any thread. An `int` result is 0 or -1, and only 0 comes with a value.
class MixerSide {
public:
    using Control = std::optional<DWORD> MixerLineState::*;

    struct Kind {
        const char* direction; ///< For the log, like `device`.
        const char* device;
        MixerLineState (*findLine)(const MixerDevice&);
    };

    /// What `open` does with a mixer on which the search found no line.
    enum class WithoutLine { Open, MentionAndOpen, Refuse };

    explicit MixerSide(const Kind& kind);

    /// Searches every mixer. Succeeds when any of them has a line.
    int enumerate();

    /// Closes the open mixer first. One that can't be opened fails each control, but not this call.
    int open(UINT number, WithoutLine withoutLine);
    void close();
    /// Also drops what the search found on that mixer. Fails when none is open.
    int closeAndForget();
    bool isOpen() const;

    int isAvailable(Control control, bool* available) const;
    int setSwitch(Control control, bool on) const;
    int getSwitch(Control control, bool* on) const;

    int setLevel(uint32_t level) const;
    int getLevel(uint32_t* level) const;
    std::optional<VolumeRange> volumeRange() const;

    // A level means something only on the scale of its own mixer, and another thread may open a different
    // one at any moment: these two read the scale and use the level under one lock.

    /// Writes the level that `choose` picks on the open mixer's scale; nothing when it picks none.
    int setLevelOnScale(const std::function<std::optional<uint32_t>(const VolumeRange&)>& choose) const;
    /// The open mixer's level together with its scale.
    std::optional<std::pair<uint32_t, VolumeRange>> levelOnScale() const;

private:
    // With `m_mutex` held.
    bool requireOpen() const;
    std::optional<DWORD> require(Control control) const;
    std::optional<VolumeRange> rangeOf(DWORD control) const;
    MixerDevice device() const { return {m_handle.get(), m_number}; }

    const Kind m_kind;

    mutable std::mutex m_mutex;           ///< Guards all that follows.
    std::vector<MixerLineState> m_states; ///< By mixer number, as of the last search.
    Handle<std::remove_pointer_t<HMIXER>, mixerClose> m_handle;
    UINT m_number = 0;      ///< Of the open mixer, when it was opened.
    MixerLineState m_state; ///< Of the open mixer: a copy, since a later search may number the mixers anew.
};
