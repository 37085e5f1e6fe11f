/*
 * Checks the order of calls and the packet rules of the WASAPI client on a scripted sound system.
 * The fixture activates a client on a default endpoint and initializes it in shared mode; the
 * tests then make calls too early, twice or with wrong sizes, and expect the matching error codes.
 */
#include "platform/win32.h"

#include "support/ScriptedSoundSystem.h"

#include <gtest/gtest.h>

namespace {

// In units of 100 ns, so 100 ms.
constexpr REFERENCE_TIME kBufferDuration = 1'000'000;

/// The rules that an engine which keeps to them never meets.
class Wasapi : public testing::Test {
protected:
    static ComPtr<IAudioClient> activate(EDataFlow flow)
    {
        ComPtr<IMMDeviceEnumerator> enumerator;
        ComPtr<IMMDevice> endpoint;
        ComPtr<IAudioClient> client;
        CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_PPV_ARGS(enumerator.put()));
        enumerator->GetDefaultAudioEndpoint(flow, eConsole, endpoint.put());
        endpoint->Activate(IAudioClient::kIid, CLSCTX_ALL, nullptr, reinterpret_cast<void**>(client.put()));
        return client;
    }

    static HRESULT initialize(IAudioClient& client, DWORD flags)
    {
        const WAVEFORMATEX format = pcmWaveFormat(48000, 1);
        return client.Initialize(AUDCLNT_SHAREMODE_SHARED, flags, kBufferDuration, 0, &format, nullptr);
    }

    ScriptedSoundSystem system;
};

} // namespace

TEST_F(Wasapi, AClientRefusesCallsOutOfTurn)
{
    const auto client = activate(eCapture);
    EXPECT_EQ(client->Start(), AUDCLNT_E_NOT_INITIALIZED);
    // Loopback needs a render endpoint. The refusal leaves the client uninitialized, which is why
    // the next attempt can succeed.
    EXPECT_EQ(initialize(*client, AUDCLNT_STREAMFLAGS_LOOPBACK), AUDCLNT_E_WRONG_ENDPOINT_TYPE);
    ASSERT_EQ(initialize(*client, AUDCLNT_STREAMFLAGS_EVENTCALLBACK), S_OK);
    EXPECT_EQ(initialize(*client, 0), AUDCLNT_E_ALREADY_INITIALIZED);
    // A stream with an event callback needs its event handle before it starts.
    EXPECT_EQ(client->Start(), AUDCLNT_E_EVENTHANDLE_NOT_SET);
    ComPtr<IAudioRenderClient> renderClient;
    EXPECT_EQ(client->GetService(IID_PPV_ARGS(renderClient.put())), E_NOINTERFACE);
}

TEST_F(Wasapi, APacketIsLentUntilAllOfItIsReleased)
{
    ComPtr<IAudioCaptureClient> capture;
    {
        // The client goes out of scope here; the capture service alone has to keep the stream
        // going.
        const auto client = activate(eCapture);
        ASSERT_EQ(initialize(*client, AUDCLNT_STREAMFLAGS_EVENTCALLBACK), S_OK);
        ASSERT_EQ(client->GetService(IID_PPV_ARGS(capture.put())), S_OK);
    }
    // At 48000 Hz a packet of 10 ms has 480 frames, so 500 frames arrive as 480 and 20. The time
    // of 7000 microseconds becomes 70'000 units of 100 ns, and the second packet comes 100'000
    // later.
    system.capture()->capture(std::vector<int16_t>(500), {.followsGap = true, .timeUs = 7000});

    BYTE* data = nullptr;
    UINT32 frames = 0;
    DWORD flags = 0;
    UINT64 position = 0;
    UINT64 time = 0;
    const auto take = [&] { return capture->GetBuffer(&data, &frames, &flags, &position, &time); };
    ASSERT_EQ(take(), S_OK);
    EXPECT_EQ(take(), AUDCLNT_E_OUT_OF_ORDER);
    EXPECT_EQ(capture->ReleaseBuffer(100), AUDCLNT_E_INVALID_SIZE);
    // Releasing 0 frames hands the packet back unread, so the next call lends it again with the
    // same position and flags.
    EXPECT_EQ(capture->ReleaseBuffer(0), S_OK);

    ASSERT_EQ(take(), S_OK);
    EXPECT_EQ(std::tie(frames, flags, position, time),
              std::tuple(480U, AUDCLNT_BUFFERFLAGS_DATA_DISCONTINUITY, 0U, 70'000U));
    capture->ReleaseBuffer(frames);
    ASSERT_EQ(take(), S_OK);
    EXPECT_EQ(std::tie(frames, flags, position, time), std::tuple(20U, 0U, 480U, 170'000U));
    capture->ReleaseBuffer(frames);
    EXPECT_EQ(take(), AUDCLNT_S_BUFFER_EMPTY);
}
