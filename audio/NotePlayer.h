#pragma once

// Plays notes on the computer's default audio output: the samples come from
// the simulator's note synthesis, so a melody sounds here as the preview
// plays it. Without Qt Multimedia, without an output device, or when the
// device refuses the format, nothing sounds and nothing is reported: sound
// is a help, never a condition.

#include "sim/SimMelody.h"

#include <QByteArray>
#include <QObject>

#include <span>

class QAudioSink;
class QBuffer;

class TNotePlayer : public QObject {
    Q_OBJECT

public:
    explicit TNotePlayer(QObject* parent = nullptr);
    ~TNotePlayer() override;

    // Stops what is playing, then plays the notes one after another (their
    // times are ignored). False when nothing will sound: no notes, or no
    // audio output that takes 16-bit mono samples.
    bool Play(std::span<const TPlayedNote> notes);
    void Stop();
    bool Playing() const { return Sink != nullptr; }

signals:
    // The notes have been played out, or Stop() ended them.
    void Finished();

private:
    QAudioSink* Sink = nullptr;
    QBuffer* Buffer = nullptr;
    QByteArray Samples;
};
