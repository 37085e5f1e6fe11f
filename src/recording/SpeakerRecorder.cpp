/*
 * Hands every call on to one AudioRecorderFacade, set up through kKind for a recording that is not
 * of the microphone alone, and returns the facade's results unchanged.
 */
#include "SpeakerRecorder.h"

#include "recording/AudioRecorderFacade.h"

namespace {

constexpr AudioRecorderFacade::Kind kKind{
    .micOnly = false,
    .name = "SpeakerRecorder",
    .runningWarning = "stop SpeakerRecorder firstly",
    .stopWarning = "begin av SpeakerRecorder firstly",
    .pauseWarning = "begin audio SpeakerRecorder firstly",
};

} // namespace

SpeakerRecorder::SpeakerRecorder(QObject*)
    : m_facade(std::make_unique<AudioRecorderFacade>(this, kKind))
{
}

SpeakerRecorder::~SpeakerRecorder()
{
    // The facade holds a pointer to this object, so the recording ends before any member goes.
    stopRecorder();
}

int SpeakerRecorder::startRecorder(QString filePath, bool)
{
    return m_facade->start(this, filePath);
}

int SpeakerRecorder::stopRecorder()
{
    return m_facade->stop();
}

int SpeakerRecorder::pauseRecorder()
{
    return m_facade->pause();
}

int SpeakerRecorder::resumeRecorder()
{
    return m_facade->resume();
}
