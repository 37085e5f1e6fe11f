#pragma once

#include "core/Worker.h"
#include "video/codec/RGBPreviewer.h"

class VideoDecoder;
class VideoFilters;
class VideoReader;

/// One video pipeline: owns a reader, a decoder and, where pictures need it, a filter stage, and wires them
/// together. A subclass adds the stages that follow. No video passes through it but what it hands to its
/// owner.
///
/// Its owner calls it directly, on the owner's thread; its signals come from its own. Letting go of it stops
/// every stage. A stage's failure is passed on through `failed`, and stops nothing.
class VideoSource : public Worker {
    Q_OBJECT

public:
    ~VideoSource() override;

    /// Reaches the reader too: a camera's asks the host for settings whenever it tries to open.
    void windDown() override;

    /// Hands `receiver` the pictures of the preview straight from the previewer's thread, one wake-up sooner
    /// than through this one's. For a pipeline that previews.
    template <typename Receiver>
    void connectPreview(Receiver* receiver, void (Receiver::*signal)(const QImage&))
    {
        connect(m_previewer.get(), &RGBPreviewer::imageReady, receiver, signal);
    }

    /// Lets go of the preview too.
    void stopFor(const QObject* owner) override;

public slots:
    /// Only the first call counts.
    void start();
    void pause() { emit Pause(); }
    void resume() { emit Resume(); }
    virtual void changeOutput(int x, int y, int width, int height);

signals:
    void Start();
    void Pause();
    void Resume();
    void ChangeOutput(int x, int y, int width, int height);

protected:
    /// With the decoder for captured video, which skips packets when it falls behind. `stream` names it in
    /// the log.
    VideoSource(WorkerPtr<VideoReader> reader, WorkerPtr<VideoFilters> filters, const QString& stream);

    /// A reader and a decoder, where pictures are shown as they come.
    struct Stages {
        WorkerPtr<VideoReader> reader;
        WorkerPtr<VideoDecoder> decoder;
    };

    /// Without a filter stage: every hand-over to another thread costs a wake-up.
    explicit VideoSource(Stages stages);

    /// The stages, as the types that the subclass gave to the constructor.
    template <typename Reader = VideoReader>
    Reader* reader() const
    {
        return static_cast<Reader*>(m_reader.get());
    }

    template <typename Filters = VideoFilters>
    Filters* filters() const
    {
        return static_cast<Filters*>(m_filters.get());
    }

    VideoDecoder* decoder() const { return m_decoder.get(); }

    /// Passes a stage's `failed` on, with its code.
    void forwardFailure(const Worker* stage);

    /// Previews the pictures that `stage` hands on through `signal`. Once, from the constructor.
    template <typename Stage, typename Signal>
    void preview(const Stage* stage, Signal signal)
    {
        m_previewer = makeWorker<RGBPreviewer>();
        connect(stage, signal, m_previewer.get(), &RGBPreviewer::process);
        forwardFailure(m_previewer.get());
    }

private:
    VideoSource(WorkerPtr<VideoReader> reader, WorkerPtr<VideoDecoder> decoder,
                WorkerPtr<VideoFilters> filters);

    void connectPipeline();

    WorkerPtr<RGBPreviewer> m_previewer;     ///< Null for a pipeline that does not preview.
    const WorkerPtr<VideoFilters> m_filters; ///< Null where pictures are shown as they come.
    const WorkerPtr<VideoDecoder> m_decoder;
    const WorkerPtr<VideoReader> m_reader; ///< Last, so that it is the first to stop.
};
