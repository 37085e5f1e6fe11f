#include "audio/devices/AudioDeviceGeneric.h"

#include "support/HostSettings.h"
#include "support/Wait.h"

#include <gmock/gmock.h>

#include <future>

using testing::ElementsAre;

namespace {

class BareDevice : public AudioDeviceGeneric {
public:
    using AudioDeviceGeneric::findCaptureFormat;

    bool Start(bool) override { return true; }
    bool Dowork(bool) override { return true; }
    void Stop() override {}
    int Initialize(CaptureSink*, bool, int) override { return 0; }
    void Terminate() override {}
    int GetMicphoneVolume(float*) override { return -1; }
    int SetMicphoneVolume(float) override { return -1; }
    int MicrophoneVolumeIsAvailable(bool*) override { return -1; }
    int MicrophoneBoostIsAvailable(bool*) override { return -1; }
    int SetMicrophoneBoost(bool) override { return -1; }
    int MicrophoneBoost(bool*) override { return -1; }
    int MicrophoneMuteIsAvailable(bool*) override { return -1; }
    int SetMicrophoneMute(bool) override { return -1; }
    int MicrophoneMute(bool*) override { return -1; }
    void ResetBuildInAec() override {}
};

} // namespace

TEST(AudioDeviceGeneric, ChunksComeOutInOrderAndOneTooLongAsSilence)
{
    BareDevice device;
    device.storeData(std::vector<int16_t>{1, 2, 3}, 100);
    device.storeData(std::vector<int16_t>{4, 5}, 200);

    std::array<int16_t, 2> out{9, 9};
    int64_t timestampUs = -1;
    EXPECT_EQ(device.readData(out, &timestampUs, 0), 2);
    EXPECT_THAT(out, ElementsAre(0, 0));
    EXPECT_EQ(timestampUs, 0);

    EXPECT_EQ(device.readData(out, &timestampUs, 0), 2);
    EXPECT_THAT(out, ElementsAre(4, 5));
    EXPECT_EQ(timestampUs, 200);

    EXPECT_EQ(device.readData(out, &timestampUs, 1), 0);
}

TEST(AudioDeviceGeneric, WakeAllReleasesAWaitingReader)
{
    BareDevice device;
    auto read = std::async(std::launch::async, [&] {
        int64_t timestampUs = 0;
        return device.readData({}, &timestampUs, 60'000);
    });
    ASSERT_TRUE(waitUntil([&] {
        device.wakeAll();
        return read.wait_for(0s) == std::future_status::ready;
    }));
    EXPECT_EQ(read.get(), 0);
}

TEST(AudioDeviceGeneric, TheFormatSearchPrefersRateToChannelsAndObeysTheSetting)
{
    const auto search = [](const char* setting, std::vector<SoundFormat> accepted) {
        setHostSetting("ZAVCamera/AUDIO_CAPTURE_CHANNELS", setting);
        return BareDevice::findCaptureFormat(
            [&](SoundFormat f) { return std::ranges::count(accepted, f) > 0; });
    };
    EXPECT_EQ(search("", {{48000, 1}, {48000, 2}}), (SoundFormat{48000, 2}));
    EXPECT_EQ(search("7", {{96000, 2}, {16000, 1}}), (SoundFormat{16000, 1}));
    EXPECT_EQ(search("2", {{48000, 1}, {8000, 2}}), (SoundFormat{8000, 2}));
    EXPECT_EQ(search("1", {{48000, 2}}), std::nullopt);
}
