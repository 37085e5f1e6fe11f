/*
 * Keeps what the search found for each mixer number, and runs volume, mute and boost commands on
 * the one mixer that is open. enumerate fills the table, open copies one entry beside the handle,
 * and the commands work from that copy, so enumerate has to come before open for a control to be
 * found. A command looks up the control's id and hands it to a MixerDevice made for that call. The
 * public methods take the mutex, and the private helpers count on it being held.
 */
#include "audio/devices/wave/MixerSide.h"

#include <QDebug>

namespace {

constexpr UINT kMaxMixers = 40;

// Turns an optional value into a result code. On failure the caller's variable is left untouched.
template <typename T>
int deliver(const std::optional<T>& value, T* out)
{
    if (value)
        *out = *value;
    return value ? 0 : -1;
}

} // namespace

MixerSide::MixerSide(const Kind& kind)
    : m_kind(kind)
{
}

int MixerSide::enumerate()
{
    const std::lock_guard lock(m_mutex);
    m_states.clear();
    const UINT count = mixerGetNumDevs();
    // The table is already empty here, so a count of 41 fails and leaves no lines for a later
    // open, while 40 still passes.
    if (count > kMaxMixers)
        return -1;

    qInfo("#mixer devices: %u", count);
    // A mixer without a line gets an entry too, which keeps the index equal to the mixer number.
    for (UINT number = 0; number < count; ++number)
        m_states.push_back(m_kind.findLine(MixerDevice(number)));

    if (std::ranges::any_of(m_states, [](const MixerLineState& state) { return state.line.has_value(); }))
        return 0;
    qWarning("failed to locate any valid %s line", m_kind.device);
    return -1;
}

int MixerSide::open(UINT number, WithoutLine withoutLine)
{
    const std::lock_guard lock(m_mutex);
    // Comes first, so a refusal below also leaves the earlier mixer closed.
    m_handle.reset();
    m_number = number;
    // A number beyond the table, as before the first enumerate, is treated like a mixer without a
    // line.
    m_state = number < m_states.size() ? m_states[number] : MixerLineState();

    if (!m_state.line && withoutLine != WithoutLine::Open) {
        qInfo("it is not possible to control the %s volume for this mixer device", m_kind.device);
        if (withoutLine == WithoutLine::Refuse)
            return -1;
    }

    HMIXER handle = nullptr;
    if (const MMRESULT error = mixerOpen(&handle, number, 0, 0, MIXER_OBJECTF_MIXER)) {
        qInfo("mixerOpen() failed (err=%d)", error);
        return 0;
    }
    m_handle.reset(handle);
    qInfo("the %s mixer device is now open (0x%x)", m_kind.direction,
          static_cast<unsigned>(reinterpret_cast<DWORD_PTR>(handle)));
    return 0;
}

// Keeps the table and the copied state. Without a handle, requireOpen stops the commands before
// they reach the copy.
void MixerSide::close()
{
    const std::lock_guard lock(m_mutex);
    m_handle.reset();
}

int MixerSide::closeAndForget()
{
    const std::lock_guard lock(m_mutex);
    if (!m_handle)
        return -1;
    // The table may have shrunk in a later enumerate while this mixer stayed open, hence the
    // bounds test. With its entry cleared, opening this number again finds no line until the next
    // enumerate.
    if (m_number < m_states.size())
        m_states[m_number] = {};
    m_handle.reset();
    return 0;
}

bool MixerSide::isOpen() const
{
    const std::lock_guard lock(m_mutex);
    return m_handle != nullptr;
}

// A missing control is an answer here and not a failure, so this asks requireOpen rather than
// require, which would log the lack and give nothing.
int MixerSide::isAvailable(Control control, bool* available) const
{
    const std::lock_guard lock(m_mutex);
    if (!requireOpen())
        return -1;
    *available = (m_state.*control).has_value();
    return 0;
}

int MixerSide::setSwitch(Control control, bool on) const
{
    const std::lock_guard lock(m_mutex);
    const auto id = require(control);
    return id && device().SetBooleanControlValue(*id, on) ? 0 : -1;
}

int MixerSide::getSwitch(Control control, bool* on) const
{
    const std::lock_guard lock(m_mutex);
    const auto id = require(control);
    return id ? deliver(device().GetBooleanControlValue(*id), on) : -1;
}

int MixerSide::setLevel(uint32_t level) const
{
    const std::lock_guard lock(m_mutex);
    const auto id = require(&MixerLineState::volume);
    return id && device().SetUnsignedControlValue(*id, level) ? 0 : -1;
}

int MixerSide::getLevel(uint32_t* level) const
{
    const std::lock_guard lock(m_mutex);
    const auto id = require(&MixerLineState::volume);
    return id ? deliver(device().GetUnsignedControlValue(*id), level) : -1;
}

std::optional<VolumeRange> MixerSide::volumeRange() const
{
    const std::lock_guard lock(m_mutex);
    const auto id = require(&MixerLineState::volume);
    return id ? rangeOf(*id) : std::nullopt;
}

// The callback runs with the mutex held, and the mutex is not recursive, so it must not call back
// into this object. It is called only once the scale has been read.
int MixerSide::setLevelOnScale(const std::function<std::optional<uint32_t>(const VolumeRange&)>& choose) const
{
    const std::lock_guard lock(m_mutex);
    const auto id = require(&MixerLineState::volume);
    const auto range = id ? rangeOf(*id) : std::nullopt;
    const auto level = range ? choose(*range) : std::nullopt;
    // This tests whether a level was picked and not its value, so a picked level of 0 is written.
    return level && device().SetUnsignedControlValue(*id, *level) ? 0 : -1;
}

std::optional<std::pair<uint32_t, VolumeRange>> MixerSide::levelOnScale() const
{
    const std::lock_guard lock(m_mutex);
    const auto id = require(&MixerLineState::volume);
    const auto range = id ? rangeOf(*id) : std::nullopt;
    const auto level = range ? device().GetUnsignedControlValue(*id) : std::nullopt;
    if (!level)
        return std::nullopt;
    return std::pair(*level, *range);
}

bool MixerSide::requireOpen() const
{
    if (!m_handle)
        qInfo("no avaliable %s mixer exists", m_kind.direction);
    return m_handle != nullptr;
}

// Asks the device anew on each call. Bounds and Metrics are unions, and the unsigned members read
// here suit a volume control, the only kind that the callers pass.
std::optional<VolumeRange> MixerSide::rangeOf(DWORD control) const
{
    const auto description = device().queryControlById(control);
    if (!description)
        return std::nullopt;
    return VolumeRange{description->Bounds.dwMinimum, description->Bounds.dwMaximum,
                       static_cast<uint16_t>(description->Metrics.cSteps)};
}

std::optional<DWORD> MixerSide::require(Control control) const
{
    if (!requireOpen())
        return std::nullopt;
    if (const auto id = m_state.*control)
        return id;

    // The control is recognised by comparing member pointers. Whatever is neither volume nor mute
    // is reported as the boost.
    if (control == &MixerLineState::volume)
        qInfo("it is not possible to control the %s volume for this mixer device", m_kind.device);
    else if (control == &MixerLineState::mute)
        qInfo("it is not possible to mute this %s line", m_kind.device);
    else
        qInfo("no boost control exists for this wave-in line");
    return std::nullopt;
}
