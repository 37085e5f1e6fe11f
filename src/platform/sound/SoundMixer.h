#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SoundControl {
    enum Kind { Volume, Mute, OnOff, Loudness, Boolean, Mux };

    Kind kind = Volume;
    /// Unique within its mixer.
    uint32_t id = 0;
    std::string name = {};
    uint32_t min = 0;
    uint32_t max = 1;
    /// How many inputs a MUX chooses from; 0 for any other control.
    uint32_t items = 0;
};

/// A destination with the sources that feed it, or one of those.
struct SoundLine {
    enum Kind { Speakers, Headphones, WaveIn, LineIn, Microphone, WaveOut };

    Kind kind = Speakers;
    std::vector<SoundControl> controls = {};
    std::vector<SoundLine> sources = {};
    std::string name = {};
    bool isActive = true;
    bool isDisconnected = false;
};

/// The controls of one endpoint, laid out as a sound card would have them. Any thread.
class SoundMixer {
public:
    virtual ~SoundMixer() = default;

    virtual std::vector<SoundLine> destinations() const = 0;

    /// These wait. A control has one value, or one for each item.
    virtual std::optional<std::vector<uint32_t>> read(uint32_t controlId) = 0;
    virtual bool write(uint32_t controlId, uint32_t value) = 0;
};
