/*
 * Sends one recording's streams and packets to a file, a push or both. Streams go to the muxers
 * first, then `open` prepares the file and starts the push, `write` hands over packets, and
 * `finish` ends both. The push only queues, so its result belongs to the latest packet that it
 * sent, not to the one just given.
 */
#include "recording/output/RecordingOutputs.h"

#include <algorithm>

RecordingOutputs::RecordingOutputs(const RecordingTarget& target)
{
    if (!target.filePath.isEmpty())
        m_file.emplace(target.filePath);
    if (!target.pushUrl.isEmpty())
        m_push.emplace(target.pushUrl, target.tcUrl);
}

bool RecordingOutputs::isValid()
{
    // `all_of` is true for an empty list, so the test for an output is needed as well.
    return (m_file || m_push) && std::ranges::all_of(muxers(), &Muxer::isValid);
}

bool RecordingOutputs::wantsGlobalHeader()
{
    return std::ranges::any_of(muxers(), &Muxer::wantsGlobalHeader);
}

bool RecordingOutputs::addStream(const AVCodecParameters& parameters, AVRational timeBase)
{
    return std::ranges::all_of(muxers(),
                               [&](Muxer* muxer) { return muxer->addStream(parameters, timeBase); });
}

bool RecordingOutputs::open(bool indexFirst, const std::function<bool()>& keepWaiting)
{
    m_fileIsOpen = m_file && m_file->open(indexFirst, keepWaiting);
    // With a file that fails to open, the push is never started.
    if (m_file && !m_fileIsOpen)
        return false;

    // The push takes packets while it connects, and sends them after its header, so the file beside it
    // waits for nothing.
    if (m_push)
        m_push->connect();
    return true;
}

WriteResults RecordingOutputs::write(const AVPacket& packet)
{
    WriteResults results;
    if (m_fileIsOpen)
        results.file = m_file->write(packet);
    if (pushTakesPackets()) {
        const int latest = m_push->write(packet);
        // One that is still connecting has sent nothing, and so has no result.
        if (m_push->state() == PushOutput::State::Open)
            results.push = latest;
    }
    return results;
}

void RecordingOutputs::finish()
{
    m_fileIsOpen = false;
    if (m_file)
        m_file->finish();
    if (m_push)
        m_push->finish();
}

std::vector<Muxer*> RecordingOutputs::muxers()
{
    // The pointers lead into the two optionals, so they hold only while this object keeps its
    // outputs.
    std::vector<Muxer*> muxers;
    if (m_file)
        muxers.push_back(&m_file->muxer());
    if (m_push)
        muxers.push_back(&m_push->muxer());
    return muxers;
}
