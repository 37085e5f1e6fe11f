/*
 * Implements a media object that captures from a microphone by itself and gives out the sound with
 * the speaker's echo removed. A client sets properties and an output type and then polls
 * `ProcessOutput`, which opens both streams on its first call. Each round there takes the
 * microphone's next chunk, gets from `SpeakerReference` what the speaker played around that time
 * and passes both through the remover. `m_microphone` doubles as the sign that capture is under
 * way.
 */
#include "platform/win32/dsp/VoiceCaptureDsp.h"

#include "platform/sound/SoundSystem.h"
#include "platform/win32/ComObject.h"
#include "platform/win32/MediaObject.h"
#include "platform/win32/WaveFormat.h"
#include "platform/win32/dsp/SpeakerReference.h"

#include <algorithm>
#include <cstring>

namespace {

// One second of sound, against the 4800 frames or 300 ms of backlog at which the microphone stops
// waiting.
constexpr int kQueueFrames = EchoRemover::kFormat.sampleRate;
/// How long the microphone waits for a speaker that is late.
constexpr int kLongestBacklogFrames = 30 * EchoRemover::kChunkFrames;
constexpr DWORD kChunkBytes = sizeof(EchoRemover::Chunk);
// The device property starts as -1, which has this value in both of its words, so both devices are
// the default ones until it is set.
constexpr WORD kDefaultPosition = 0xFFFF;

// A position counts into the list as it stands at this call. One past the end gives nothing, which
// the callers turn into E_NOTFOUND.
std::optional<SoundEndpoint> endpointAt(SoundFlow flow, WORD position)
{
    if (position == kDefaultPosition)
        return SoundSystem::instance().defaultEndpoint(flow);
    const std::vector<SoundEndpoint> endpoints = SoundSystem::instance().endpoints(flow);
    return position < endpoints.size() ? std::optional(endpoints[position]) : std::nullopt;
}

StreamRequest requestFor(const SoundEndpoint& endpoint)
{
    return {endpoint.id, EchoRemover::kFormat, kQueueFrames, {}};
}

class VoiceCaptureDsp final : public ComObject<IMediaObject, IPropertyStore> {
public:
    HRESULT GetValue(REFPROPERTYKEY key, PROPVARIANT* value) override;
    HRESULT SetValue(REFPROPERTYKEY key, const PROPVARIANT& value) override;

    HRESULT SetOutputType(DWORD stream, const DMO_MEDIA_TYPE* type, DWORD flags) override;
    HRESULT AllocateStreamingResources() override;
    HRESULT ProcessOutput(DWORD flags, DWORD bufferCount, DMO_OUTPUT_DATA_BUFFER* buffers,
                          DWORD* status) override;

private:
    struct Property {
        PROPERTYKEY key;
        VARTYPE type;
        /// A boolean is 0 or 1.
        LONG value;
        // Such a property accepts the value that it already has, and answers E_NOTIMPL to others.
        bool isFixed;
    };

    Property* find(REFPROPERTYKEY key);
    // Just for keys listed in `m_properties`, as the result of `find` is used without a test.
    LONG valueOf(REFPROPERTYKEY key) { return find(key)->value; }
    void applyNoiseSuppression();
    HRESULT pairWithSpeaker();
    /// The time of the speaker's chunk that goes with the microphone's next, once that can be given out.
    std::optional<int64_t> nextReferenceTimeUs();

    std::array<Property, 6> m_properties{{
        {MFPKEY_WMAAECMA_SYSTEM_MODE, VT_I4, SINGLE_CHANNEL_AEC, true},
        {MFPKEY_WMAAECMA_DMO_SOURCE_MODE, VT_BOOL, 1, true},
        {MFPKEY_WMAAECMA_MIC_GAIN_BOUNDER, VT_BOOL, 0, true},
        {MFPKEY_WMAAECMA_FEATURE_MODE, VT_BOOL, 0, false},
        {MFPKEY_WMAAECMA_FEATR_NS, VT_I4, 1, false},
        {MFPKEY_WMAAECMA_DEVICE_INDEXES, VT_I4, -1, false},
    }};
    bool m_hasOutputType = false;
    /// There while it captures, and so is the speaker.
    std::optional<ChunkReader> m_microphone;
    std::optional<SpeakerReference> m_speaker;
    std::string m_speakerId;
    EchoRemover m_remover;
};

HRESULT VoiceCaptureDsp::GetValue(REFPROPERTYKEY key, PROPVARIANT* value)
{
    if (!value)
        return E_POINTER;
    const Property* const property = find(key);
    // An unknown key is no error here: the client gets S_OK and VT_EMPTY.
    value->vt = property ? property->type : VT_EMPTY;
    if (value->vt == VT_I4)
        value->lVal = property->value;
    else if (value->vt == VT_BOOL)
        value->boolVal = property->value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT VoiceCaptureDsp::SetValue(REFPROPERTYKEY key, const PROPVARIANT& value)
{
    Property* const property = find(key);
    if (!property || property->type != value.vt)
        return E_INVALIDARG;
    // VARIANT_TRUE is -1, so a boolean becomes 0 or 1 before it is compared. Otherwise a fixed
    // property that holds 1 would refuse to be set to true.
    const LONG wanted = value.vt == VT_I4 ? value.lVal : value.boolVal != VARIANT_FALSE;
    if (property->isFixed)
        return wanted == property->value ? S_OK : E_NOTIMPL;

    property->value = wanted;
    // Before capture starts, the value is just kept, and `AllocateStreamingResources` applies it
    // later.
    if (!m_microphone)
        return S_OK;
    applyNoiseSuppression();
    return key == MFPKEY_WMAAECMA_DEVICE_INDEXES ? pairWithSpeaker() : S_OK;
}

HRESULT VoiceCaptureDsp::SetOutputType(DWORD stream, const DMO_MEDIA_TYPE* type, DWORD)
{
    if (stream != 0)
        return DMO_E_INVALIDSTREAMINDEX;
    if (!type)
        return E_POINTER;
    // The size has to be tested before `pbFormat` is read as a WAVEFORMATEX below.
    if (type->majortype != MEDIATYPE_Audio || type->subtype != MEDIASUBTYPE_PCM ||
        type->formattype != FORMAT_WaveFormatEx || !type->pbFormat || type->cbFormat < sizeof(WAVEFORMATEX))
        return DMO_E_TYPE_NOT_ACCEPTED;

    const auto& format = *reinterpret_cast<const WAVEFORMATEX*>(type->pbFormat);
    if (format.wFormatTag != WAVE_FORMAT_PCM || toStreamFormat(format) != EchoRemover::kFormat)
        return DMO_E_TYPE_NOT_ACCEPTED;
    m_hasOutputType = true;
    return S_OK;
}

HRESULT VoiceCaptureDsp::AllocateStreamingResources()
{
    if (!m_hasOutputType)
        return DMO_E_TYPE_NOT_SET;
    // `ProcessOutput` calls this each time, so a second call has to leave the running streams
    // alone.
    if (m_microphone)
        return S_OK;

    // The low word is the microphone's position and the high word the speaker's: 0x00020001 means
    // microphone 1 and speaker 2.
    const auto endpoint = endpointAt(SoundFlow::Capture, WORD(valueOf(MFPKEY_WMAAECMA_DEVICE_INDEXES)));
    if (!endpoint)
        return E_NOTFOUND;
    std::unique_ptr<CaptureStream> stream = SoundSystem::instance().openCapture(requestFor(*endpoint));
    if (!stream || !stream->start())
        return AUDCLNT_E_ENDPOINT_CREATE_FAILED;
    // The speaker comes before `m_microphone` is set, because the other methods use `m_speaker`
    // untested once there is a microphone. On failure the started stream is dropped, and a later
    // call can try again from the beginning.
    if (const HRESULT result = pairWithSpeaker(); FAILED(result))
        return result;

    m_microphone.emplace(std::move(stream));
    applyNoiseSuppression();
    return S_OK;
}

HRESULT VoiceCaptureDsp::ProcessOutput(DWORD, DWORD bufferCount, DMO_OUTPUT_DATA_BUFFER* buffers,
                                       DWORD* status)
{
    if (bufferCount != 1 || !buffers || !buffers->pBuffer || !status)
        return E_INVALIDARG;
    *status = buffers->dwStatus = 0;
    if (const HRESULT result = AllocateStreamingResources(); FAILED(result))
        return result;
    if (m_microphone->isLost())
        return AUDCLNT_E_DEVICE_INVALIDATED;

    IMediaBuffer& output = *buffers->pBuffer;
    BYTE* data = nullptr;
    DWORD length = 0;
    DWORD maxLength = 0;
    if (FAILED(output.GetBufferAndLength(&data, &length)) || FAILED(output.GetMaxLength(&maxLength)) ||
        maxLength < kChunkBytes)
        return E_INVALIDARG;

    // New chunks go behind what the buffer already holds. If none is added, the answer is S_FALSE
    // and the length stays as it was.
    const DWORD oldLength = length;
    while (const std::optional<int64_t> referenceUs = nextReferenceTimeUs()) {
        // Tested before `take`, so that a chunk without room waits in the reader for the next
        // call. An empty buffer of 700 bytes gets two chunks of 320 and reports that a third is
        // waiting.
        if (length + kChunkBytes > maxLength) {
            buffers->dwStatus = DMO_OUTPUT_DATA_BUFFERF_INCOMPLETE;
            break;
        }
        EchoRemover::Chunk chunk = m_microphone->take();
        m_remover.process(chunk, m_speaker->take(*referenceUs));
        std::memcpy(data + length, chunk.data(), kChunkBytes);
        length += kChunkBytes;
    }
    return length == oldLength ? S_FALSE : output.SetLength(length);
}

VoiceCaptureDsp::Property* VoiceCaptureDsp::find(REFPROPERTYKEY key)
{
    const auto found = std::ranges::find(m_properties, key, &Property::key);
    return found == m_properties.end() ? nullptr : &*found;
}

void VoiceCaptureDsp::applyNoiseSuppression()
{
    // While the feature mode is off, noise suppression is on whatever MFPKEY_WMAAECMA_FEATR_NS
    // says. That property decides once the mode is on.
    m_remover.suppressNoise(!valueOf(MFPKEY_WMAAECMA_FEATURE_MODE) || valueOf(MFPKEY_WMAAECMA_FEATR_NS));
}

HRESULT VoiceCaptureDsp::pairWithSpeaker()
{
    const auto endpoint = endpointAt(SoundFlow::Render, WORD(valueOf(MFPKEY_WMAAECMA_DEVICE_INDEXES) >> 16));
    if (!endpoint)
        return E_NOTFOUND;
    // Keeps a working loopback of the same device, and with it what the canceller has learned
    // about the echo. A lost one is opened again even if the device's id has not changed.
    if (m_speaker && !m_speaker->isLost() && endpoint->id == m_speakerId)
        return S_OK;

    std::unique_ptr<CaptureStream> loopback = SoundSystem::instance().openLoopback(requestFor(*endpoint));
    if (!loopback || !loopback->start())
        return AUDCLNT_E_ENDPOINT_CREATE_FAILED;
    m_speaker.emplace(std::move(loopback));
    m_speakerId = endpoint->id;
    // The learned echo belongs to the previous loopback and would mislead the canceller with the
    // new one.
    m_remover.reset();
    return S_OK;
}

std::optional<int64_t> VoiceCaptureDsp::nextReferenceTimeUs()
{
    const std::optional<int64_t> capturedUs = m_microphone->nextTimeUs();
    if (!capturedUs)
        return std::nullopt;
    // A chunk captured at 1000000 is paired with what is heard at 1040000.
    const int64_t referenceUs = *capturedUs + EchoRemover::kSpeakerLeadUs;
    // Beyond the longest backlog the chunk goes out without the speaker's.
    // `SpeakerReference::take` then gives silence and notes the stall, so the chunks after it do
    // not wait until the speaker delivers again.
    const bool isDue =
        m_speaker->isReady(referenceUs) || m_microphone->backlogFrames() > kLongestBacklogFrames;
    return isDue ? std::optional(referenceUs) : std::nullopt;
}

} // namespace

HRESULT createVoiceCaptureDsp(REFIID iid, void** object)
{
    return makeComObject<VoiceCaptureDsp>()->QueryInterface(iid, object);
}
