/*
 * Builds the surroundings in which the recorders are tested and examines the files that they
 * produce. SoundRoom brings up the engine's player, Classroom adds a recorder whose signals it
 * gathers in `events`, and HostServers shares a display and a sound server with a second process
 * through environment variables. The waiting helpers watch the log and `events`, and throw when
 * nothing happens in time. expectPlays and expectIndexFirst then judge a finished file by its
 * decoded frames and by the order of its MP4 boxes.
 */
#include "recording/Classroom.h"

#include "ZavExternalMediaManager.h"
#include "ZavMediaProtocol.h"
#include "support/Wait.h"

#include <QDataStream>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <mutex>

namespace {

// The callback has no parameter for an object of ours, so the collection is global and serves one
// Uploads at a time. The lock lets the engine upload from any thread while a test reads.
std::mutex uploadsMutex;
std::vector<std::pair<QString, QString>> uploaded;

bool collectUpload(bool, const char* topic, const char* subtopic, const char*, unsigned char, unsigned char,
                   unsigned char, const char* text, unsigned int length)
{
    const std::lock_guard lock(uploadsMutex);
    uploaded.emplace_back(QString(topic) + '/' + subtopic, QString::fromUtf8(text, length));
    return true;
}

// Throws because an ASSERT would leave just the helper that contains it, and the test would go on.
// GoogleTest reports the exception as a failure of the test.
void require(bool met, const char* what)
{
    if (!met)
        throw std::runtime_error(what);
}

} // namespace

double secondsOf(std::span<const int16_t> samples)
{
    return static_cast<double>(samples.size()) / kRate;
}

// GoogleTest finds this by its name and prints a QString in failure messages as text.
void PrintTo(const QString& text, std::ostream* stream)
{
    *stream << '"' << text.toStdString() << '"';
}

Uploads::Uploads()
{
    {
        // Emptied before the callback is set, so that uploads from an earlier test are not
        // counted.
        const std::lock_guard lock(uploadsMutex);
        uploaded.clear();
    }
    ZavMediaProtocol::setUploadStatisticsDataCallback(collectUpload);
}

Uploads::~Uploads()
{
    ZavMediaProtocol::setUploadStatisticsDataCallback(nullptr);
}

QStringList Uploads::texts(const QString& subject) const
{
    const std::lock_guard lock(uploadsMutex);
    QStringList texts;
    for (const auto& [itsSubject, text] : uploaded) {
        if (subject.isEmpty() || subject == itsSubject)
            texts += text;
    }
    return texts;
}

SoundRoom::SoundRoom()
{
    ZavExternalMediaManager::instance()->startPlayerAudio();
    m_player = CreateAudioPlayer(AUDIO_PCM);
    m_player->set_audio_player_parameter(1, 16, kRate);
}

SoundRoom::~SoundRoom()
{
    // The reverse of the constructor: the players go before the audio that they play on is
    // stopped.
    DeleleAudioPlayer(m_microphone);
    DeleleAudioPlayer(m_player);
    ZavExternalMediaManager::instance()->stopPlayerAudio();
}

void SoundRoom::play(const Samples& samples)
{
    // The pointer is to bytes, but the length counts samples.
    m_player->set_audio_player_data(reinterpret_cast<const unsigned char*>(samples.data()), samples.size());
}

void SoundRoom::openMicrophone()
{
    m_microphone = CreateAudioPlayer(AUDIO_MICPHONE);
    // Ends the connection when the function returns; otherwise the lambda would later write to a
    // `delivers` that no longer exists.
    const QObject listener;
    bool delivers = false;
    QObject::connect(m_microphone, &AudioPlayer::volumeChanged, &listener, [&] { delivers = true; });
    std::vector<_ZavAudioInDevInfo> devices;
    ZavExternalMediaManager::instance()->listAudioInDevices(devices);
    m_microphone->open_audio(devices.at(0).id);
    m_microphone->openVolNotify();
    require(waitUntil([&] { return delivers; }), "the microphone delivers nothing");
}

void SoundRoom::sayAndWait(const Samples& words)
{
    const SoundPlayback voice("room", words, kRate);
    require(waitUntil([&] { return voice.hasEnded(); }), "the voice does not end");
}

void SoundRoom::waitForCapture(int count)
{
    // The log holds the lines of the whole test, so the target adds up: a second call with 1 waits
    // for two lines in all.
    m_captures += count;
    require(waitUntil([this] { return log.count("ZavAudioPcmRecorder emit timestamp") >= m_captures; }),
            "no sound is captured");
}

int Lesson::startOn(PlayerAVRecorder& recorder) const
{
    // Sections 0 to 3 are the scheme, the empty part between the two slashes, the host and the
    // application, so the stream's name is cut off.
    return recorder.startAVRecorder(file, push, push.section('/', 0, 3), mode, logo, logoDigest, microphone,
                                    systemSound, watermark, resolution);
}

Classroom::Classroom()
{
    // The lambdas write to `events`, which is declared after the recorder and so destroyed before
    // it. The reset in the destructor ends the connections while `events` still exists.
    const auto note = [this](auto signal, const char* event) {
        QObject::connect(recorder.get(), signal, [this, event] { events += event; });
    };
    note(&PlayerAVRecorder::closed, "closed");
    note(&PlayerAVRecorder::aCaptureExcept, "aCaptureExcept");
    note(&PlayerAVRecorder::aOpenExcept, "aOpenExcept");
    note(&PlayerAVRecorder::aMicDataExcept, "aMicDataExcept");
    note(&PlayerAVRecorder::aCheckOutput, "aCheckOutput");
    QObject::connect(recorder.get(), &PlayerAVRecorder::failed,
                     [this](ZavCameraError error) { events += "failed " + QString::number(error); });
}

Classroom::~Classroom()
{
    // The display must outlast the readers of a recording that has just ended.
    recorder.reset();
    // Waits until every started video recorder has logged its end. It expects rather than throws,
    // as an exception must not leave a destructor.
    EXPECT_TRUE(
        waitUntil([this] { return log.count("LiveClassroom::~") == log.count("video recorder started"); }));
}

void Classroom::begin(const Lesson& lesson)
{
    // Without this, waitForEvent could be satisfied by the "closed" of an earlier recording.
    events.clear();
    require(lesson.startOn(*recorder) == 0, "the recorder is busy");
    waitForCapture();
}

void Classroom::stopAndWait()
{
    EXPECT_EQ(recorder->stopAVRecorder(), 0);
    waitForEvent("closed");
}

void Classroom::waitForEvent(const QString& event)
{
    // filter() looks for a part of the text, so "failed" also finds "failed 1006". An event that
    // has already come counts at once.
    require(waitUntil([&] { return !events.filter(event).isEmpty(); }, 90s), qPrintable("no " + event));
}

HostServers::HostServers()
{
    // The name is set already in the process that a death test starts. Nothing is made there, and
    // with `m_directory` empty the destructor leaves the variable alone.
    if (qEnvironmentVariableIsSet("HOST_DIRECTORY"))
        return;
    m_display.emplace();
    m_sound.emplace();
    m_window.emplace("Lesson", QRect(0, 0, 320, 180), Qt::blue);
    // Read after the servers are up, so that the host gets the addresses of these servers.
    qputenv("HOST_DISPLAY", qgetenv("DISPLAY"));
    qputenv("HOST_PULSE_SERVER", qgetenv("PULSE_SERVER"));
    qputenv("HOST_DIRECTORY", m_directory.emplace().path().toUtf8());
}

HostServers::~HostServers()
{
    if (m_directory)
        qunsetenv("HOST_DIRECTORY");
}

QString HostServers::path(const QString& name)
{
    return QDir(qEnvironmentVariable("HOST_DIRECTORY")).filePath(name);
}

void HostServers::join()
{
    qputenv("DISPLAY", qgetenv("HOST_DISPLAY"));
    qputenv("PULSE_SERVER", qgetenv("HOST_PULSE_SERVER"));
}

QStringList Classroom::endings() const
{
    // Anchored at the start, so that events such as "aCaptureExcept" are left out.
    return events.filter(QRegularExpression("^(closed|failed)"));
}

void expectPlays(const QString& path, double seconds, double uncheckedSeconds)
{
    SCOPED_TRACE(path.toStdString());
    const QStringList arguments{"-v", "error", "-of", "json", "-show_streams", "-show_frames", path};
    const ProgramResult decoding = runProgram("ffprobe", arguments);
    // The first run has decoded the whole file, so its errors may stem from the end that is not to
    // be checked. A second run reads just the part before: with 12 seconds and 2 unchecked, "%+10"
    // stands for the first 10.
    if (uncheckedSeconds > 0) {
        const double duration =
            outputOf("ffprobe", {"-v", "quiet", "-show_entries", "format=duration", "-of", "csv=p=0", path})
                .trimmed()
                .toDouble();
        const QString checked = "%+" + QString::number(duration - uncheckedSeconds);
        ASSERT_EQ(QString(runProgram("ffprobe", QStringList{"-read_intervals", checked} + arguments).errors),
                  "");
    } else {
        ASSERT_EQ(QString(decoding.errors), "");
    }
    const QJsonDocument media = QJsonDocument::fromJson(decoding.output);

    const QJsonValue streams = media["streams"];
    ASSERT_EQ(streams.toArray().size(), 2);
    EXPECT_EQ(streams[0]["codec_name"].toString(), "h264");
    EXPECT_EQ(streams[1]["codec_name"].toString(), "aac");
    EXPECT_EQ(streams[1]["sample_rate"].toString(), "44100");
    EXPECT_EQ(streams[1]["channels"].toInt(), 1);

    double lastPictureSeconds = 0;
    double soundSeconds = 0;
    for (const QJsonValue frame : media["frames"].toArray()) {
        // Pictures have no `nb_samples` and add 0; a sound frame of 1024 samples adds about 0.023
        // seconds.
        soundSeconds += frame["nb_samples"].toDouble() / 44100;
        if (frame["media_type"] != "video")
            continue;
        lastPictureSeconds = frame["pts_time"].toString().toDouble();
        ASSERT_EQ(frame["height"].toInt(), streams[0]["height"].toInt());
    }
    EXPECT_GE(lastPictureSeconds, seconds);
    EXPECT_GE(soundSeconds, seconds);
}

QStringList topLevelBoxes(const QString& path)
{
    QFile file(path);
    QStringList types;
    if (!file.open(QIODevice::ReadOnly))
        return types;

    constexpr int kHeaderBytes = 8;
    constexpr int kLargeSizeBytes = 8;
    while (file.bytesAvailable() >= kHeaderBytes) {
        const qint64 start = file.pos();
        // QDataStream reads big-endian numbers by default, which is the byte order of MP4.
        QDataStream header(file.read(kHeaderBytes));
        quint32 size = 0;
        char type[4]{};
        header >> size;
        header.readRawData(type, sizeof type);
        types += QString::fromLatin1(type, sizeof type);

        quint64 length = size;
        // A size of 1 means that the real length follows the type as a 64-bit number. Both lengths
        // count from the start of the box, header included.
        if (size == 1)
            QDataStream(file.read(kLargeSizeBytes)) >> length;
        else if (size == 0)
            break; // To the end of the file.
        // A length below that of the header is invalid, and a 64-bit length of 0 would have the
        // loop read the same box forever.
        if (length < kHeaderBytes || !file.seek(start + static_cast<qint64>(length)))
            break;
    }
    return types;
}

void expectIndexFirst(const QString& path)
{
    SCOPED_TRACE(path.toStdString());
    const QStringList boxes = topLevelBoxes(path);
    EXPECT_THAT(boxes, testing::Contains("mdat"));
    EXPECT_LT(boxes.indexOf("moov"), boxes.indexOf("mdat")) << boxes.join(' ').toStdString();
    // indexOf() gives -1 for a missing "moov", which would pass as lying before "mdat" in the line
    // above.
    EXPECT_GE(boxes.indexOf("moov"), 0);
    // A "moof" box marks a fragmented file, not one in a single piece.
    EXPECT_THAT(boxes, testing::Not(testing::Contains("moof")));
}
