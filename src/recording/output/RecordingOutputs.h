#pragma once

#include "recording/output/FileOutput.h"
#include "recording/output/PushOutput.h"

#include <functional>
#include <optional>

/// Where a recording goes. Either of the first two may be empty.
struct RecordingTarget {
    QString filePath;
    QString pushUrl;
    QString tcUrl;
};

/// FFmpeg's results for one packet, from the outputs that exist.
struct WriteResults {
    std::optional<int> file;
    std::optional<int> push;
};

/// A recording's file and its push, which get the same streams and packets. The recorder's thread.
class RecordingOutputs {
public:
    explicit RecordingOutputs(const RecordingTarget& target);

    /// False with no output, or with a file whose name fits no container.
    bool isValid();
    bool wantsGlobalHeader();

    /// False for a push that would not leave this machine.
    bool pushGoesToTheNetwork() const { return !m_push || m_push->goesToTheNetwork(); }
    bool addStream(const AVCodecParameters& parameters, AVRational timeBase);

    /// Writes the file's header, and starts the push, which writes its own. While the file's takes time,
    /// `keepWaiting` is asked now and then.
    bool open(bool indexFirst, const std::function<bool()>& keepWaiting);

    /// Whether any output takes packets: a push does from its start until it is refused.
    bool isOpen() const { return m_fileIsOpen || pushTakesPackets(); }
    bool hasStalled() const { return m_push && m_push->hasStalled(); }
    bool pushWasRefused() const { return m_push && m_push->state() == PushOutput::State::Refused; }

    WriteResults write(const AVPacket& packet);
    void finish();

private:
    std::vector<Muxer*> muxers();
    bool pushTakesPackets() const
    {
        return m_push && (m_push->state() == PushOutput::State::Connecting ||
                          m_push->state() == PushOutput::State::Open);
    }

    std::optional<FileOutput> m_file;
    std::optional<PushOutput> m_push;
    bool m_fileIsOpen = false;
};
