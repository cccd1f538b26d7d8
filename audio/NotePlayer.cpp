#include "audio/NotePlayer.h"

#include <QBuffer>
#include <QTimer>

#ifdef DD_HAVE_MULTIMEDIA
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#endif

TNotePlayer::TNotePlayer(QObject* parent) : QObject(parent) {}

TNotePlayer::~TNotePlayer() {
    const QSignalBlocker blocker(this);
    Stop();
}

bool TNotePlayer::Play(std::span<const TPlayedNote> notes) {
    Stop();
#ifdef DD_HAVE_MULTIMEDIA
    const std::vector<std::int16_t> samples = SynthesizeNotes(notes, SynthSampleRate);
    if (samples.empty())
        return false;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return false;
    QAudioFormat format;
    format.setSampleRate(SynthSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        return false;
    Samples = QByteArray(reinterpret_cast<const char*>(samples.data()),
                         qsizetype(samples.size() * sizeof(std::int16_t)));
    // A fifth of a second of silence after the melody: what the sound server
    // still holds when the sink stops is then silence, not the last note.
    Samples.append(QByteArray(qsizetype(SynthSampleRate / 5 * sizeof(std::int16_t)), '\0'));
    Buffer = new QBuffer(&Samples, this);
    Buffer->open(QIODevice::ReadOnly);
    Sink = new QAudioSink(device, format, this);
    connect(Sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::IdleState && !Buffer->atEnd()) {
            // Idle with samples left: the device ran dry because a busy
            // machine fed it late (an underrun). It plays on as the samples
            // come; this is no end. A device that takes no sample for a
            // second has stopped taking them, and the melody ends there.
            const qint64 played = Sink->processedUSecs();
            QTimer::singleShot(1000, Sink, [this, sink = Sink, played] {
                if (Sink == sink && Sink->state() == QAudio::IdleState &&
                    Sink->processedUSecs() == played)
                    Stop();
            });
        } else if (state == QAudio::IdleState) {
            // Idle: every sample has been handed to the device, but its own
            // buffer still holds the last of them. Stopping now would cut the
            // melody's end; stop once that buffer has been played.
            const int bufferMs = int(qint64(Sink->bufferSize()) * 1000 /
                                     (SynthSampleRate * qint64(sizeof(std::int16_t))));
            QTimer::singleShot(bufferMs + 20, Sink, [this] { Stop(); });
        } else if (state == QAudio::StoppedState && Sink->error() != QAudio::NoError) {
            // The device went away.
            Stop();
        }
    });
    Sink->start(Buffer);
    if (Sink->error() != QAudio::NoError) {
        const QSignalBlocker blocker(this);
        Stop();
        return false;
    }
    return true;
#else
    (void)notes;
    return false;
#endif
}

void TNotePlayer::Stop() {
    if (!Sink)
        return;
#ifdef DD_HAVE_MULTIMEDIA
    Sink->disconnect(this);
    Sink->stop();
#endif
    // The sink may be inside its own signal: let it go once that returns.
    Sink->deleteLater();
    Sink = nullptr;
    Buffer->deleteLater();
    Buffer = nullptr;
    emit Finished();
}
