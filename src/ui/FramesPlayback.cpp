// FramesView: every animation played in place, at each animation's own delay.
#include "ui/FramesView.h"

#include "ui/FramesCanvas.h"

#include <QAction>
#include <QBoxLayout>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace zarvel::ui {

// Adds the playback row at the layout's current end, so the point at which the constructor calls
// it sets where the row sits in the window.
void FramesView::createPlaybackControls(QBoxLayout& layout)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    m_playButton = new QPushButton(QStringLiteral("Play"), this);
    m_playButton->setCheckable(true);
    m_playButton->setFocusPolicy(Qt::NoFocus); // Space stays the window's
    m_playButton->setToolTip(QStringLiteral("Plays every animation in place on both puppies, each at its own delay, "
                                            "the edited frame live; again stops on the frames shown before (Space)"));
    connect(m_playButton, &QPushButton::clicked, this, [this] { togglePlayback(); });
    m_delays = new QLabel(this);
    m_delays->setToolTip(QStringLiteral("Each animation's delay: how long one of its frames shows, as zarvel-cli "
                                        "render's sheet and GIFs give it"));
    // The onion skin's settings sit beside it: both are about seeing the frames in turn.
    auto* onion = new QPushButton(QStringLiteral("Onion skin\u2026"), this);
    onion->setFocusPolicy(Qt::NoFocus);
    onion->setToolTip(QStringLiteral("The frames before and after the edited one within its animation, tinted: "
                                     "how many, how strong (Ctrl+Shift+O shows or hides them)"));
    connect(onion, &QPushButton::clicked, this,
            [this, onion] { emit onionSkinPopupRequested(onion->mapToGlobal(QPoint(0, onion->height()))); });
    row->addWidget(m_playButton);
    row->addWidget(m_delays, 1);
    row->addWidget(onion);
    layout.addLayout(row);

    auto* play = new QAction(QStringLiteral("Play animations"), this);
    play->setShortcut(QKeySequence(Qt::Key_Space));
    play->setShortcutContext(Qt::WindowShortcut);
    // A held Space would otherwise toggle playback on and off with each key repeat.
    play->setAutoRepeat(false);
    connect(play, &QAction::triggered, this, [this] { togglePlayback(); });
    addAction(play);

    // playbackTick() sets the wait anew each time, because animations with different delays change
    // at uneven moments.
    m_playTimer.setSingleShot(true);
    m_playTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_playTimer, &QTimer::timeout, this, &FramesView::playbackTick);
    updateDelaysLine();
}

void FramesView::togglePlayback()
{
    if (m_playback) {
        stopPlayback();
        return;
    }
    if (m_names.empty())
        return;
    const std::string folder = m_source.itemFolder();
    m_playback.emplace(m_names, [&folder](const std::string& animation) { return core::animationDelayMs(folder, animation); });
    m_playLateness = 0;
    m_playDue = 0;
    // The first tick is due at 0 on this clock, so the direct call below shows the starting frames
    // at once.
    m_playClock.start();
    m_playButton->setChecked(true);
    m_playButton->setText(QStringLiteral("Stop"));
    updateDelaysLine();
    playbackTick();
}

// Does nothing when nothing plays, so clear() can call it without asking. The playback goes before
// the delays line is updated, because that line chooses "Playing" or "Delays" by it.
void FramesView::stopPlayback()
{
    if (!m_playback)
        return;
    m_playTimer.stop();
    m_playback.reset();
    m_canvas->setShownRows({});
    if (m_playButton) {
        m_playButton->setChecked(false);
        m_playButton->setText(QStringLiteral("Play"));
    }
    updateDelaysLine();
}

// Asks for the rows due at the time elapsed, not one step per tick, so a late tick does not delay
// those after it. With a tick due at 100 ms that runs at 130, the lateness is 30 and the rows
// shown are those of 130.
void FramesView::playbackTick()
{
    if (!m_playback)
        return;
    const qint64 now = m_playClock.elapsed();
    m_playLateness = std::max(m_playLateness, now - m_playDue);
    // The rows go to the canvas only while it holds as many as were named; the timing runs on
    // either way.
    if (int(m_names.size()) == m_canvas->rows())
        m_canvas->setShownRows(m_playback->shownRows(now));
    const std::int64_t next = m_playback->nextChangeMs(now);
    if (next < 0)
        return; // one frame in every animation: nothing changes
    m_playDue = next;
    // The clock is read again so that the time spent showing the rows comes off the wait; a moment
    // already past gives 0, not a negative interval.
    m_playTimer.start(int(std::max<std::int64_t>(next - m_playClock.elapsed(), 0)));
}

// While playing, the text comes from the running playback; otherwise one is built from the current
// rows just for its text.
QString FramesView::delaysText() const
{
    const std::string folder = m_sheet ? m_sheet->itemFolder() : std::string();
    const core::AnimationPlayback playback =
        m_playback ? *m_playback
                   : core::AnimationPlayback(m_names, [&folder](const std::string& a) { return core::animationDelayMs(folder, a); });
    return QFile::decodeName(QByteArray::fromStdString(playback.delaysText()));
}

void FramesView::updateDelaysLine()
{
    if (!m_delays)
        return;
    const QString delays = delaysText();
    if (delays.isEmpty())
        m_delays->setText(QStringLiteral("Space plays the animations"));
    else
        m_delays->setText((m_playback ? QStringLiteral("Playing: ") : QStringLiteral("Delays: ")) + delays);
}

} // namespace zarvel::ui
