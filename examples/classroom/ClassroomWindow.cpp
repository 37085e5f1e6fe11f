/*
 * Builds the classroom window: three columns for the local preview, the remote camera and the
 * remote screen, each with a picture above its switches or statistics. Pictures, levels and
 * disconnections arrive as signals connected straight to the widgets, while one shared timer polls
 * what has to be asked for, namely the reception statistics and whether a recording still runs.
 * The connections hold references to the lesson and the recording, so both must outlive the
 * window.
 */
#include "ClassroomWindow.h"

#include "Lesson.h"
#include "Recording.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>

namespace {

constexpr int kRefreshMs = 250;

constexpr const char* kStyle = R"(
    QWidget { background: #14171c; color: #dde3ec; }
    QLabel#note { color: #8a94a6; }
    QProgressBar { background: #20242c; border: none; max-height: 8px; }
    QProgressBar::chunk { background: #3ecf8e; }
    QCheckBox::indicator { background: #20242c; border: 1px solid #4a5364; width: 12px; height: 12px; }
    QCheckBox::indicator:checked { background: #3ecf8e; }
)";

// The label has no parent yet; the window takes it over with the layout it is put in. The object
// name is what the `QLabel#note` rule of the style sheet matches.
QLabel* note(const QString& text = {})
{
    auto* label = new QLabel(text);
    label->setObjectName("note");
    label->setAlignment(Qt::AlignTop);
    return label;
}

QLayout* levelBar(const QString& name, const AudioPlayer& player)
{
    auto* bar = new QProgressBar;
    bar->setTextVisible(false);
    // The bar keeps its default range of 0 to 100, so a level of 0.256 shows as 26. As the context
    // object, the bar ends the connection when it is destroyed.
    QObject::connect(&player, &AudioPlayer::volumeChanged, bar,
                     [bar](float level) { bar->setValue(qRound(level * 100)); });

    auto* row = new QHBoxLayout;
    row->addWidget(note(name));
    row->addWidget(bar);
    return row;
}

QString describeStatistics(const std::string& json)
{
    // Text that doesn't parse and keys that are missing end up as zeros, not as errors: Qt answers
    // with an empty object or an undefined value, and toInt makes that 0.
    const QJsonObject all = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    const QJsonValue frames = all["packet"];
    const QJsonValue slices = all["slice"];
    return QString("Frames: %1 received, %2 incomplete\nSlices: %3 asked for again, %4 recovered")
        .arg(frames["total"].toInt())
        .arg(frames["incomplete"].toInt())
        .arg(slices["askRetrans"].toInt())
        .arg(slices["aimed"].toInt());
}

/// Shows a monitor's pictures in `view`, and returns a label that follows its statistics.
template <typename Monitor>
QLabel* watch(const Monitor& monitor, VideoView* view, const QTimer* refresh)
{
    QObject::connect(&monitor, &Monitor::imageReady, view, &VideoView::showImage);
    QObject::connect(&monitor, &Monitor::disconnected, view, &VideoView::showPlaceholder);

    // Two lines from the start, like the text from describeStatistics, so the row keeps its height
    // when the first figures arrive.
    QLabel* statistics = note("\n");
    QObject::connect(refresh, &QTimer::timeout, statistics, [&monitor, statistics] {
        statistics->setText(describeStatistics(monitor.getReceivingStatisticsData()));
    });
    return statistics;
}

QLayout* switches(Lesson& lesson, Recording& recording, const QTimer* refresh)
{
    auto* row = new QHBoxLayout;
    const auto add = [row](const char* name, bool on, auto* receiver, auto slot) {
        auto* box = new QCheckBox(name);
        // This doesn't reach the receiver, so the state given here has to agree with the one the
        // receiver starts in: Lesson, for example, switches sending on in its constructor and
        // begins unmuted.
        box->setChecked(on);
        // `clicked` is emitted for the user's clicks but not for setChecked. With `toggled`, the
        // refresh of the Record box below would itself start and stop recordings.
        QObject::connect(box, &QCheckBox::clicked, receiver, slot);
        row->addWidget(box);
        return box;
    };
    add("Send", true, &lesson, &Lesson::setSending);
    add("Mirror", true, &lesson, &Lesson::setMirrored);
    add("Mute", false, &lesson, &Lesson::setMuted);
    QCheckBox* record = add("Record", false, &recording,
                            [&recording](bool on) { on ? recording.start() : recording.stop(); });
    // A recording may fail to start, break off, or take a while to finish, so the box follows the
    // recorder's real state. After a stop it can show as checked again until the outputs are
    // closed.
    QObject::connect(refresh, &QTimer::timeout, record,
                     [&recording, record] { record->setChecked(recording.isRunning()); });
    return row;
}

} // namespace

VideoView::VideoView()
{
    setMinimumSize(384, 216);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    showPlaceholder();
}

void VideoView::showImage(const QImage& image)
{
    m_image = image;
    // Placeholders are not counted, so the total in the closing summary covers stream pictures
    // only.
    ++m_imagesShown;
    update();
}

void VideoView::showPlaceholder()
{
    m_image.load(":/player/image/no_video_device.png");
    update();
}

void VideoView::paintEvent(QPaintEvent*)
{
    // Fits the picture inside the view and centres it: 640x360 in a view of 400x300 becomes
    // 400x225 and starts 37 pixels from the top.
    const QImage fitted = m_image.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x20242c));
    painter.drawImage((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted);
}

ClassroomWindow::ClassroomWindow(Lesson& lesson, Recording& recording)
{
    setStyleSheet(kStyle);
    auto* refresh = new QTimer(this);
    refresh->start(kRefreshMs);

    auto* preview = new VideoView;
    // Without a camera nothing is connected, and the preview keeps the placeholder it was built
    // with.
    if (lesson.camera())
        connect(lesson.camera(), &ZavLiveWebcam::imageReady, preview, &VideoView::showImage);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(12);

    grid->addWidget(new QLabel("<b>Local preview</b>"), 0, 0);
    grid->addWidget(preview, 1, 0);
    grid->addLayout(switches(lesson, recording, refresh), 2, 0);
    grid->addLayout(levelBar("Microphone", lesson.microphone()), 3, 0);

    grid->addWidget(new QLabel("<b>Remote camera</b>"), 0, 1);
    grid->addWidget(m_remoteCamera, 1, 1);
    grid->addWidget(watch(lesson.remoteCamera(), m_remoteCamera, refresh), 2, 1);
    grid->addLayout(levelBar("Remote voice", lesson.remoteVoice()), 3, 1);

    grid->addWidget(new QLabel("<b>Remote screen</b>"), 0, 2);
    grid->addWidget(m_remoteScreen, 1, 2);
    grid->addWidget(watch(lesson.remoteScreen(), m_remoteScreen, refresh), 2, 2);
}

// Quitting ends the event loop in main, which still needs the window for its screenshot.
void ClassroomWindow::closeEvent(QCloseEvent* event)
{
    // The window stays on the screen until its recording is finished.
    event->ignore();
    QCoreApplication::quit();
}
