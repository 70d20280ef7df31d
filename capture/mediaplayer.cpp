/*
 * A row of five tool buttons drives a VideoPipeline that plays a recorded file into the video
 * area. Each click is first offered to listeners through click(), and any of them can clear
 * doDefault to take over the action. Otherwise perform() maps the button to Play, Pause, Stop,
 * Step or Back, which all forward to the pipeline. Those controls do nothing until a file is open,
 * because the pipeline ignores them outside playback mode; Play opens the file itself when needed.
 */
#include "mediaplayer.h"

#include "errorpath.h"
#include "logging.h"
#include "standardicons.h"
#include "videopipeline.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

TMediaPlayer::TMediaPlayer(QWidget* parent) : QWidget(parent), m_pipeline(new VideoPipeline(this))
{
    m_pipeline->setObjectName(QStringLiteral("MediaPlayer1Pipeline"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    const struct
    {
        Button button;
        const char* name;
        QStyle::StandardPixmap icon;
    } buttons[] = {
        {btPlay, "MediaPlayer1Play", QStyle::SP_MediaPlay},
        {btPause, "MediaPlayer1Pause", QStyle::SP_MediaPause},
        {btStop, "MediaPlayer1Stop", QStyle::SP_MediaStop},
        {btStep, "MediaPlayer1Step", QStyle::SP_MediaSeekForward},
        {btBack, "MediaPlayer1Back", QStyle::SP_MediaSeekBackward},
    };
    for (const auto& b : buttons) {
        auto* tool = new QToolButton(this);
        tool->setObjectName(QString::fromLatin1(b.name));
        tool->setIcon(standardIcon(b.icon));
        tool->setFixedSize(26, 26);
        tool->setAutoRaise(false);
        row->addWidget(tool);
        // The buttons are stored by their Button value, so the enum values double as indexes into
        // m_buttons.
        m_buttons[b.button] = tool;
        // Each lambda captures its own copy of the button, so every tool reports the button it
        // belongs to.
        const Button which = b.button;
        connect(tool, &QToolButton::clicked, this, guardedSlot(lcCapture, [this, which](bool) {
                    bool doDefault = true;
                    emit click(which, doDefault);
                    if (doDefault)
                        perform(which);
                }));
    }
}

TMediaPlayer::~TMediaPlayer() = default;

bool TMediaPlayer::Open()
{
    // A missing path, or one that is not a regular file, gives false without touching the
    // pipeline, so whatever the video area shows stays there.
    if (FileName.isEmpty() || !QFileInfo(FileName).isFile())
        return false;
    return m_pipeline->openFile(FileName, m_displaySize);
}

void TMediaPlayer::Close()
{
    m_pipeline->stop();
}

bool TMediaPlayer::isOpen() const
{
    return m_pipeline->mode() == VideoPipeline::Mode::Playback;
}

void TMediaPlayer::Play()
{
    // The video area may have shown live video since the file was opened.
    if (!isOpen())
        Open();
    m_pipeline->play();
}

void TMediaPlayer::Pause()
{
    m_pipeline->pause();
}

void TMediaPlayer::Stop()
{
    // Stop pauses and seeks to the start instead of closing; Close() is what tears the pipeline
    // down.
    m_pipeline->rewind();
}

void TMediaPlayer::Step()
{
    m_pipeline->stepForward();
}

void TMediaPlayer::Back()
{
    m_pipeline->stepBack();
}

void TMediaPlayer::perform(Button button)
{
    switch (button) {
    case btPlay:
        Play();
        break;
    case btPause:
        Pause();
        break;
    case btStop:
        Stop();
        break;
    case btStep:
        Step();
        break;
    case btBack:
        Back();
        break;
    }
}
