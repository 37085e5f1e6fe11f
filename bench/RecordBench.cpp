/*
 * Compares the processor time of recording the screen and its sound with that of the ffmpeg
 * program, then times how long a recording takes to close. A live recording here lasts only
 * seconds, so the closing of an hour's file is measured apart: Clip holds a short encoded clip in
 * memory, and secondsToFinish writes it repeatedly through FileOutput and times only the finish.
 * The last row adds the two medians.
 */
#include "Benchmarks.h"
#include "Measure.h"

#include "PlayerAVRecorder.h"
#include "core/Clock.h"
#include "recording/output/FileOutput.h"
#include "support/Sound.h"
#include "support/Wait.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace {

/// Both ways of recording take a while to fill their queues.
void letQueuesFill()
{
    idleFor(effort.warmUp);
}

double engineRecording(const QString& file, std::vector<double>& secondsToClose)
{
    const std::unique_ptr<PlayerAVRecorder> recorder(CreateAVRecorder());
    bool closed = false;
    QObject::connect(recorder.get(), &PlayerAVRecorder::closed, [&closed] { closed = true; });
    recorder->startAVRecorder(file, {}, {}, "desktop_0_0_1280_720", {}, {}, false, true, false, "hd720");

    letQueuesFill();
    // Taken before the stop, so the work of closing the file does not count towards the recording.
    const double cpu = cpuPerSecond();

    const int64_t stopMs = Clock::nowMs();
    // Closing before the stop counts as a failure too, since the time measured above would then
    // not be that of a recording.
    if (closed || recorder->stopAVRecorder() != 0 || !waitUntil([&closed] { return closed; }))
        qFatal("bench: the recording failed");
    secondsToClose.push_back((Clock::nowMs() - stopMs) / 1000.0);
    return cpu;
}

double ffmpegRecording(const QString& file)
{
    const QString arguments = "-v error -y -filter_threads 1 -f x11grab -framerate 15 -i %1 "
                              "-f pulse -fragment_size 1920 -i speaker.monitor "
                              "-vf scale=w=1280:h=-2,format=yuv420p -c:v libx264 -threads 1 -preset veryfast "
                              "-tune animation -g 60 -b:v 200k -c:a aac -b:a 64k -ar 44100 -ac 1";
    // The file is appended after the split, so a path with spaces stays one argument. With -y the
    // program replaces the file left by the run before.
    const Process ffmpeg("ffmpeg", arguments.arg(qgetenv("DISPLAY").data()).split(' ') << file);
    letQueuesFill();
    // The work happens in the other process, so its clock is the one to read.
    return cpuPerSecond(static_cast<pid_t>(ffmpeg.processId()));
}

constexpr int kLessonMinutes = 60;
/// Whole key-frame intervals, and long enough for the encoder to meet its bit rate.
constexpr int kClipSeconds = 20;

/// What the ffmpeg program encodes as the recorder does: 720p H.264 at 15 pictures and 200 kbit/s a second,
/// a key picture every 4 s, and 64 kbit/s of AAC.
struct Clip {
    struct Stream {
        ff::CodecParameters parameters{avcodec_parameters_alloc()};
        AVRational timeBase{};
        int64_t duration = 0; ///< The clip's, in the time base.
    };

    explicit Clip(const QString& path)
    {
        const QString arguments =
            "-v error -y -f lavfi -i testsrc2=size=1280x720:rate=15 -f lavfi "
            "-i sine=frequency=440:sample_rate=44100 -t %1 -c:v libx264 -preset veryfast "
            "-tune animation -g 60 -b:v 200k -c:a aac -b:a 64k -ar 44100 -ac 1";
        // The clip must be on disk before it is opened below.
        outputOf("ffmpeg", arguments.arg(kClipSeconds).split(' ') << path);

        AVFormatContext* opened = nullptr;
        if (avformat_open_input(&opened, qUtf8Printable(path), nullptr, nullptr) < 0)
            qFatal("bench: the clip can't be read");
        const ff::InputContext input(opened);
        for (const AVStream* stream : std::span(input->streams, input->nb_streams)) {
            // This reference is only good until the next emplace_back, which may move the
            // elements.
            Stream& ours = streams.emplace_back();
            // Parameters are copied and packets hold their own references, so both outlive the
            // input, which closes at the end of the constructor.
            avcodec_parameters_copy(ours.parameters.get(), stream->codecpar);
            ours.timeBase = stream->time_base;
            // In a time base of 1/44100, 20 s are 882,000.
            ours.duration = av_rescale_q(kClipSeconds, {1, 1}, stream->time_base);
        }

        // The sound that lies beyond the clip's length would overlap the next round.
        for (ff::Packet packet(av_packet_alloc()); av_read_frame(input.get(), packet.get()) >= 0;) {
            const Stream& stream = streams[packet->stream_index];
            // Packets before 0, such as an encoder's lead-in, would fall into the round before, so
            // they are left out as well.
            if (packet->pts >= 0 && packet->pts < stream.duration)
                packets.emplace_back(av_packet_clone(packet.get()));
            av_packet_unref(packet.get());
        }
    }

    std::vector<Stream> streams;
    std::vector<ff::Packet> packets; ///< In the order of the file.
};

/// Writes a lesson's file as the recorder does, from the clip over and over, and times its finishing.
double secondsToFinish(const Clip& clip, const QString& file, int64_t& bytes)
{
    FileOutput output(file);
    // Added in the clip's order, so that the packets' stream_index values fit the output, and
    // before the file is opened.
    for (const Clip::Stream& stream : clip.streams)
        output.muxer().addStream(*stream.parameters, stream.timeBase);
    if (!output.open(true, [] { return true; }))
        qFatal("bench: the lesson's file can't be opened");

    const ff::Packet copy(av_packet_alloc());
    // 60 minutes of 20 s clips make 180 rounds.
    for (int round = 0; round < kLessonMinutes * 60 / kClipSeconds; ++round) {
        for (const ff::Packet& packet : clip.packets) {
            // A new reference with its own timestamps: shifting them leaves the clip as it is for
            // the next round, and the sound and picture data are not copied.
            av_packet_ref(copy.get(), packet.get());
            // Each stream moves in its own time base. Sound in 1/44100 is shifted by 2 x 882,000 =
            // 1,764,000 in round 2.
            const int64_t shift = round * clip.streams[packet->stream_index].duration;
            copy->pts += shift;
            copy->dts += shift;
            if (output.write(*copy) < 0)
                qFatal("bench: the lesson's file takes no more");
            av_packet_unref(copy.get());
        }
    }
    // Read before finish, so it leaves out whatever finish still adds. At 264 kbit/s an hour comes
    // to roughly 119 MB.
    bytes = QFileInfo(file).size();

    const int64_t startUs = Clock::nowUs();
    output.finish();
    return (Clock::nowUs() - startUs) / 1e6;
}

} // namespace

void benchRecording()
{
    // The moving picture and the tone last for the whole function, so both ways of recording have
    // changing content to encode.
    const MovingScreen content;
    const SoundPlayback music("speaker", tone(440, 8000, 300), 8000);
    const QTemporaryDir directory;
    const QString file = directory.filePath("lesson.mp4");

    std::vector<double> secondsToClose;
    // Engine and program take turns and write to the same path. Each engine run also adds one
    // closing time.
    compare(
        "record 720p, against the ffmpeg program", "second",
        [&] { return engineRecording(file, secondsToClose); }, [&] { return ffmpegRecording(file); }, 1.2);
    printRow("from its stop to `closed`", {}, {}, median(secondsToClose), 2, "s");

    // Made only after the comparison, so that encoding it does not load the machine during those
    // measurements.
    const Clip clip(directory.filePath("clip.mp4"));
    std::vector<double> secondsToFinishLesson;
    int64_t bytes = 0;
    for (int run = 0; run < effort.runs; ++run)
        secondsToFinishLesson.push_back(secondsToFinish(clip, file, bytes));
    // The live recording's closing time is added to the lesson's finishing time, and the sum has
    // to stay within 5 s.
    printRow(QString("the same, after %1 minutes at 720p").arg(kLessonMinutes),
             QString::asprintf("%.2f s more for its %.0f MB", median(secondsToFinishLesson), bytes / 1e6), {},
             median(secondsToClose) + median(secondsToFinishLesson), 5, "s");
}
