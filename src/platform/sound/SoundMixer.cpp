#include "platform/sound/SoundMixer.h"

#include "platform/sound/SoundSystem.h"

#include <algorithm>
#include <cmath>

namespace {

/// One line, with the endpoint's volume and mute.
class EndpointMixer final : public SoundMixer {
public:
    EndpointMixer(SoundSystem& system, SoundFlow flow, std::string endpointId)
        : m_system(system)
        , m_device(flow == SoundFlow::Render ? VolumeOf::Speaker : VolumeOf::Microphone)
        , m_endpointId(std::move(endpointId))
    {
    }

    std::vector<SoundLine> destinations() const override
    {
        const std::vector<SoundControl> controls{{SoundControl::Volume, kVolumeId, "Volume", 0, kFullLevel},
                                                 {SoundControl::Mute, kMuteId, "Mute"}};
        if (m_device == VolumeOf::Speaker)
            return {
                {SoundLine::Speakers, controls, {{.kind = SoundLine::WaveOut, .name = "Wave"}}, "Playback"}};
        return {
            {SoundLine::WaveIn, controls, {{.kind = SoundLine::Microphone, .name = "Input"}}, "Recording"}};
    }

    std::optional<std::vector<uint32_t>> read(uint32_t controlId) override
    {
        const auto volume = m_system.volume(m_device, m_endpointId);
        if (!volume)
            return std::nullopt;
        const auto level = static_cast<uint32_t>(std::lround(std::min(volume->level, 1.0F) * kFullLevel));
        return std::vector<uint32_t>{controlId == kMuteId ? volume->isMuted : level};
    }

    bool write(uint32_t controlId, uint32_t value) override
    {
        if (controlId == kMuteId)
            return m_system.setMuted(m_device, m_endpointId, value != 0);
        return m_system.setLevel(m_device, m_endpointId, static_cast<float>(value) / kFullLevel);
    }

private:
    static constexpr uint32_t kVolumeId = 1;
    static constexpr uint32_t kMuteId = 2;
    static constexpr uint32_t kFullLevel = 65535;

    SoundSystem& m_system;
    const VolumeOf m_device;
    const std::string m_endpointId;
};

} // namespace

std::shared_ptr<SoundMixer> SoundSystem::mixer(SoundFlow flow, const std::string& endpointId)
{
    if (!findEndpoint(flow, endpointId))
        return nullptr;
    return std::make_shared<EndpointMixer>(*this, flow, endpointId);
}
