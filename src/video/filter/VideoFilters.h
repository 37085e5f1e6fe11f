#pragma once

#include "core/NewestOnly.h"
#include "core/Worker.h"
#include "video/filter/FilterGraph.h"
#include "video/filter/PictureFormat.h"

#include <QSize>

#include <atomic>
#include <optional>

/// The stage between decoder and encoder or preview: passes the newest picture through a filter graph.
///
/// A subclass describes the graph and routes its outputs. Any change only discards the graph; the next
/// picture builds the new one, for its own size and format. While FFmpeg refuses the description, pictures
/// are dropped. Slots run on the worker's thread.
class VideoFilters : public Worker {
    Q_OBJECT

public:
    ~VideoFilters() override;

    /// Always even. Any thread.
    int outputWidth() const { return m_outputWidth; }
    int outputHeight() const { return m_outputHeight; }

public slots:
    virtual void process(const VideoFrame& frame) { processComplex(frame, 0); }

    /// Takes a picture for one of the graph's inputs. One for an input that does not exist is dropped.
    virtual void processComplex(const VideoFrame& frame, int bufferSrcIndex);

    virtual void changeInput(const VideoDecodeCodecContext& vcc, int fps);
    virtual void changeOutput(int x, int y, int width, int height);

signals:
    void frameToEncodeGot(const VideoFrame& vf);
    void frameToPreviewGot(const VideoFrame& vf);

protected:
    explicit VideoFilters(QSize outputSize = {});

    virtual QString filterDescription() const = 0;
    virtual void dispatchFrame(const VideoFrame& frame, int sinkIndex) = 0;

    /// Handles the newest picture of input 0.
    virtual void filter(const VideoFrame& picture);

    /// Gives the graph all that it needs to put out `picture`.
    virtual bool feed(FilterGraph& graph, const VideoFrame& picture) { return graph.feed(0, picture); }
    virtual std::optional<FilterGraph> initFilterGraph() { return FilterGraph::build(filterDescription()); }
    void resetFilterGraph();

    /// Handles the picture that is waiting, if any, right now.
    void filterWaitingPicture() { m_newest.flush(); }

    /// Sets a value that the description depends on.
    template <typename T>
    void change(T& setting, const T& value)
    {
        if (std::exchange(setting, value) != value)
            resetFilterGraph();
    }

    void changeOutputSize(QSize size);
    const PictureFormat& input() const { return m_input; }
    QString bufferSrcArgs() const { return m_input.bufferSrcArgs(); }

private:
    PictureFormat m_input;
    std::atomic<int> m_outputWidth;
    std::atomic<int> m_outputHeight;
    NewestOnly<VideoFrame> m_newest;
    std::optional<FilterGraph> m_graph;
    bool m_graphIsStale = true;
};
