/*
 * Offers the audio facade as a recorder of the microphone: each operation is passed on, and the
 * signals are emitted from this object.
 */
#include "MicphoneRecorder.h"

#include "recording/AudioRecorderFacade.h"

namespace {

constexpr AudioRecorderFacade::Kind kKind{
    .micOnly = true,
    .name = "MicphoneRecorder",
    .runningWarning = "stop av recorder firstly",
    .stopWarning = "begin MicphoneRecorder firstly",
    .pauseWarning = "begin audio MicphoneRecorder firstly",
};

} // namespace

MicphoneRecorder::MicphoneRecorder(QObject*)
    : m_facade(std::make_unique<AudioRecorderFacade>(this, kKind))
{
}

MicphoneRecorder::~MicphoneRecorder()
{
    // With no recording to stop, this merely logs the stop warning.
    stopRecorder();
}

int MicphoneRecorder::startRecorder(QString filePath)
{
    return m_facade->start(this, filePath);
}

int MicphoneRecorder::stopRecorder()
{
    return m_facade->stop();
}

int MicphoneRecorder::pauseRecorder()
{
    return m_facade->pause();
}

int MicphoneRecorder::resumeRecorder()
{
    return m_facade->resume();
}
