/*
 * Reads and changes volumes by asking the server anew on each call. `controlsOf` turns an endpoint
 * into the controls behind it: one device, or this process's joined streams on a sink. `get` and
 * `change` then work on that list. An application may have no stream at the moment, so its
 * successful settings are also kept per sink in `m_choices`, from which `get` answers when nothing
 * is open and `chosenFor` reads.
 */
#include "platform/sound/pulse/PulseVolumes.h"

#include <algorithm>
#include <cmath>

#include <pulse/introspect.h>

namespace {

/// The server allows more than 100 %.
float levelOf(pa_volume_t volume)
{
    // Half of PA_VOLUME_NORM gives 0.5, and one and a half times it is cut to 1.0.
    return std::min(float(volume) / PA_VOLUME_NORM, 1.0F);
}

} // namespace

PulseVolumes::PulseVolumes(PulseConnection& connection)
    : m_connection(connection)
{
}

template <typename Request>
bool PulseVolumes::change(PulseLoop::Lock& lock, VolumeOf what, const std::string& endpointId,
                          Request request)
{
    const auto onAnswer = [](pa_context*, int success, void* isDone) {
        *static_cast<bool*>(isDone) = success;
    };
    // A missing list is a failure, but an empty one succeeds, which lets an application set its
    // volume before it plays. The first refusal ends the loop, and controls already changed stay
    // changed.
    const std::optional<Controls> controls = controlsOf(lock, what, endpointId);
    return controls && std::ranges::all_of(*controls, [&](const Control& control) {
               // Stays false if no answer arrives, so silence counts as refusal.
               bool isDone = false;
               m_connection.ask(
                   lock, [&](pa_context* context) { return request(context, control, onAnswer, &isDone); });
               return isDone;
           });
}

std::optional<SoundVolume> PulseVolumes::get(PulseLoop::Lock& lock, VolumeOf what,
                                             const std::string& endpointId)
{
    const std::optional<Controls> controls = controlsOf(lock, what, endpointId);
    if (!controls)
        return std::nullopt;
    // The first control speaks for all of them, and its loudest channel is the level, matching
    // what `setLevel` scales.
    if (!controls->empty())
        return SoundVolume{levelOf(pa_cvolume_max(&controls->front().volume)), controls->front().isMuted};
    // Reached only for the application, as `controlsOf` gives no empty list for a device. What was
    // not chosen reads as full volume and not muted.
    const Choice chosen = chosenFor(endpointId);
    return SoundVolume{levelOf(chosen.level.value_or(PA_VOLUME_NORM)), chosen.isMuted.value_or(false)};
}

bool PulseVolumes::setLevel(PulseLoop::Lock& lock, VolumeOf what, const std::string& endpointId, float level)
{
    // Written as a negation so that NaN is refused too.
    if (!(level >= 0 && level <= 1))
        return false;
    const auto loudest = pa_volume_t(std::lround(level * PA_VOLUME_NORM));
    const auto set = what == VolumeOf::Speaker      ? pa_context_set_sink_volume_by_index
                     : what == VolumeOf::Microphone ? pa_context_set_source_volume_by_index
                                                    : pa_context_set_sink_input_volume;
    // The control is taken by value because pa_cvolume_scale changes the volume in place. With a
    // target of 32768, channels at 40000 and 20000 become 32768 and 16384. If all channels are at
    // zero there is no balance to keep, and each gets the target.
    const auto request = [&](pa_context* context, Control control, pa_context_success_cb_t callback,
                             void* data) {
        // Scaling keeps the balance between the channels.
        return set(context, control.index, pa_cvolume_scale(&control.volume, loudest), callback, data);
    };
    const bool isDone = change(lock, what, endpointId, request);
    // Remembered only once the server has accepted it for every open stream. The mute choice is
    // left as it was, possibly unset.
    if (isDone && what == VolumeOf::Application)
        m_choices[endpointId].level = loudest;
    return isDone;
}

bool PulseVolumes::setMuted(PulseLoop::Lock& lock, VolumeOf what, const std::string& endpointId, bool isMuted)
{
    const auto set = what == VolumeOf::Speaker      ? pa_context_set_sink_mute_by_index
                     : what == VolumeOf::Microphone ? pa_context_set_source_mute_by_index
                                                    : pa_context_set_sink_input_mute;
    const auto request = [&](pa_context* context, const Control& control, pa_context_success_cb_t callback,
                             void* data) { return set(context, control.index, isMuted, callback, data); };
    const bool isDone = change(lock, what, endpointId, request);
    if (isDone && what == VolumeOf::Application)
        m_choices[endpointId].isMuted = isMuted;
    return isDone;
}

// Uses `find` because `operator[]` would add an entry for each sink merely asked about. Empty
// fields mean that nothing was chosen.
PulseVolumes::Choice PulseVolumes::chosenFor(const std::string& sink) const
{
    const auto found = m_choices.find(sink);
    return found == m_choices.end() ? Choice{} : found->second;
}

std::optional<PulseVolumes::Controls> PulseVolumes::controlsOf(PulseLoop::Lock& lock, VolumeOf what,
                                                               const std::string& endpointId)
{
    // Generic because sinks, sources and sink inputs come in different structs that share these
    // three fields. The server ends each answer with a call whose info is null.
    const auto collect = [](pa_context*, const auto* info, int, void* controls) {
        if (info)
            static_cast<Controls*>(controls)->push_back({info->index, info->volume, info->mute != 0});
    };
    Controls controls;

    if (what == VolumeOf::Application) {
        for (const uint32_t index : streamsOn(endpointId)) {
            const auto request = [&](pa_context* context) {
                return pa_context_get_sink_input_info(context, index, collect, &controls);
            };
            // One failed request fails the whole read, so callers do not mistake part of the
            // streams for all of them.
            if (!m_connection.ask(lock, request))
                return std::nullopt;
        }
        return controls;
    }

    // The result can be ignored: a failed request and an unknown name both leave the list empty,
    // and for a device that means no answer.
    m_connection.ask(lock, [&](pa_context* context) {
        return what == VolumeOf::Speaker
                   ? pa_context_get_sink_info_by_name(context, endpointId.c_str(), collect, &controls)
                   : pa_context_get_source_info_by_name(context, endpointId.c_str(), collect, &controls);
    });
    return controls.empty() ? std::nullopt : std::optional(controls);
}

std::vector<uint32_t> PulseVolumes::streamsOn(const std::string& sink) const
{
    std::vector<uint32_t> indexes;
    for (const auto& [stream, itsSink] : m_streams) {
        // A stream has a valid index only once it is ready.
        if (itsSink == sink && pa_stream_get_state(stream) == PA_STREAM_READY)
            indexes.push_back(pa_stream_get_index(stream));
    }
    return indexes;
}
