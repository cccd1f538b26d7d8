/*
 * Speaks text through a Qt text-to-speech engine that is built on the first Say. It goes silent
 * for good once no engine exists or the engine reports an error, and without DD_HAVE_TEXTTOSPEECH
 * both methods do nothing.
 */
#include "simwindow/SimSpeech.h"

#ifdef DD_HAVE_TEXTTOSPEECH
#include <QLocale>
#include <QTextToSpeech>
#endif

TSimSpeech::TSimSpeech(QObject* parent) : QObject(parent) {}

TSimSpeech::~TSimSpeech() = default;

void TSimSpeech::Say(const QString& text) {
#ifdef DD_HAVE_TEXTTOSPEECH
    if (Unavailable || text.isEmpty())
        return;
    if (!Engine) {
        if (QTextToSpeech::availableEngines().isEmpty()) {
            Unavailable = true;
            return;
        }
        Engine = new QTextToSpeech(this);
        const QLocale chinese(QLocale::Chinese, QLocale::China);
        // Chinese is set only when the engine offers it; otherwise the engine's locale is left as
        // it is.
        if (Engine->availableLocales().contains(chinese))
            Engine->setLocale(chinese);
    }
    if (Engine->state() == QTextToSpeech::Error) {
        Unavailable = true;
        return;
    }
    Engine->say(text);
#else
    (void)text;
#endif
}

void TSimSpeech::Stop() {
#ifdef DD_HAVE_TEXTTOSPEECH
    if (Engine)
        Engine->stop();
#endif
}
