/*
 * Encodes sound from the PCM recorder and writes each packet to the file, the push, or both.
 * record() opens the encoder and the outputs, runs the loop in encodeUntilEnd() and finishes the
 * outputs on every path. The loop has no natural end of its own, so any end without a stop counts
 * as a failure.
 */
#include "recording/ZavAudioRecorder.h"

#include <QDebug>
#include <QFileInfo>

ZavAudioRecorder::ZavAudioRecorder(const QString& fileName, const QString& url, bool micOnly,
                                   bool micIncluded)
    : Recorder({"ZavAudioRecorder", "ZavAudioRecorder:: on air already", QtWarningMsg, "Current Priority="},
               {fileName, url, {}}, micOnly || micIncluded)
    , m_micOnly(micOnly)
{
}

void ZavAudioRecorder::announce()
{
    qInfo("start audio recording...");
}

void ZavAudioRecorder::record(const RecordingTarget& target, ZavAudioPcmRecorder& sound)
{
    RecordingOutputs outputs(target);
    RecordingEncoder encoder(QFileInfo(target.filePath).suffix() == "mp3" ? AV_CODEC_ID_MP3
                                                                          : AV_CODEC_ID_AAC);
    if (open(outputs, encoder))
        encodeUntilEnd(sound, encoder, outputs);
    outputs.finish();

    if (!wasStopped()) {
        qInfo("Failed to record in ZavAudioRecorder.");
        emit failed();
    }
}

bool ZavAudioRecorder::open(RecordingOutputs& outputs, RecordingEncoder& encoder)
{
    if (!outputs.isValid()) {
        qWarning("ZavAudioRecorder:: fail to avformat_alloc_output_context2");
        return false;
    }
    // The order matters: the container decides on the global header before the encoder opens, and
    // the stream is described by the opened encoder's parameters.
    return encoder.isValid() && encoder.open(outputs.wantsGlobalHeader()) &&
           outputs.addStream(encoder.parameters(), encoder.timeBase()) &&
           outputs.open(false, [this] { return !wasStopped(); });
}

void ZavAudioRecorder::encodeUntilEnd(ZavAudioPcmRecorder& sound, RecordingEncoder& encoder,
                                      RecordingOutputs& outputs)
{
    bool canWrite = true;
    const auto writePacket = [&](AVPacket& packet) {
        // A push that is still connecting has no result yet.
        const WriteResults results = outputs.write(packet);
        // One output that takes the packet is enough. A file result of -28 with a push result of 0
        // goes on; -28 with no push result, or with a negative one, ends the loop.
        const bool wasTaken = results.file.value_or(-1) >= 0 || results.push.value_or(-1) >= 0;
        if ((results.file || results.push) && !wasTaken && std::exchange(canWrite, false))
            qWarning("A: fail to write_frame");
    };
    int64_t samplesSoFar = 0;
    const auto writeFrame = [&] {
        AVFrame& frame = encoder.frame();
        // Counted in samples: frames of 1024 get 0, 1024, 2048.
        frame.pts = samplesSoFar;
        samplesSoFar += frame.nb_samples;
        if (!encoder.encode(writePacket))
            canWrite = false;
    };

    m_micOnly ? sound.start_mic_record(encoder.format()) : sound.start_record(encoder.format());
    while (!wasStopped() && canWrite && !outputs.pushWasRefused() && !sound.hasEnded()) {
        if (sound.get_audio_frame(encoder.frame()) == ZavAudioPcmRecorder::Fetch::Frame)
            writeFrame();
    }
    if (!canWrite || outputs.pushWasRefused()) {
        qWarning("fail to write_audio_frame");
    } else if (sound.hasEnded()) {
        qWarning("no data can be got");
        qWarning("fail to get audio frame and pts");
    }

    // The source stops first, then its remaining frames are encoded with the count of samples
    // running on, and only then is the encoder emptied.
    m_micOnly ? sound.stop_mic_record() : sound.stop_record();
    drain(sound, encoder, writeFrame);
    encoder.flush(writePacket);
}
