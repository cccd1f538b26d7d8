#pragma once

// Speaks the phrases of VOICEX where the computer has a text-to-speech
// engine (Qt TextToSpeech, found at configure time, and an engine plugin at
// run time); silent otherwise. Like sound, speech is a help and never a
// condition: nothing is reported when it cannot speak.

#include <QObject>
#include <QString>

class QTextToSpeech;

class TSimSpeech : public QObject {
    Q_OBJECT

public:
    explicit TSimSpeech(QObject* parent = nullptr);
    ~TSimSpeech() override;

    void Say(const QString& text);
    void Stop();

private:
    // Made at the first phrase: looking for engines takes a moment.
    QTextToSpeech* Engine = nullptr;
    bool Unavailable = false;
};
