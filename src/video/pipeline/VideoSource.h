#pragma once

#include "core/Worker.h"

class VideoDecoder;
class VideoFilters;
class VideoReader;

/// One video pipeline: owns a reader, a decoder and a filter stage, and wires them together. A subclass adds
/// the stages that follow. No video passes through it but what it hands to its owner.
///
/// Its owner calls it directly, on the owner's thread; its signals come from its own. Letting go of it stops
/// every stage. A stage's failure is passed on through `failed`, and stops nothing.
class VideoSource : public Worker {
    Q_OBJECT

public:
    ~VideoSource() override;

    /// Reaches the reader too: a camera's asks the host for settings whenever it tries to open.
    void windDown() override;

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
    VideoSource(WorkerPtr<VideoReader> reader, WorkerPtr<VideoDecoder> decoder,
                WorkerPtr<VideoFilters> filters);

    /// With the decoder for captured video, which skips packets when it falls behind.
    VideoSource(WorkerPtr<VideoReader> reader, WorkerPtr<VideoFilters> filters);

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

    /// Passes a stage's `failed` on, with its code.
    void forwardFailure(const Worker* stage);

private:
    void connectPipeline();

    const WorkerPtr<VideoFilters> m_filters;
    const WorkerPtr<VideoDecoder> m_decoder;
    const WorkerPtr<VideoReader> m_reader; ///< Last, so that it is the first to stop.
};
