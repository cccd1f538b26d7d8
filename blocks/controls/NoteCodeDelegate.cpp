/*
 * Turns a two-character note code into the text the note list paints. It parses the code, places a
 * non-rest pitch on the keyboard in the current range, and names its length; the entry's own text
 * is left as it is.
 */
#include "blocks/controls/NoteCodeDelegate.h"

#include "sim/SimMelody.h"

using namespace Qt::StringLiterals;

TNoteCodeDelegate::TNoteCodeDelegate(std::function<int()> range, QObject* parent)
    : QStyledItemDelegate(parent), Range(std::move(range)) {}

QString TNoteCodeDelegate::displayText(const QVariant& value, const QLocale& locale) const {
    Q_UNUSED(locale);
    // Without a range function, the codes are read in range 0.
    return NoteText(value.toString(), Range ? Range() : 0);
}

QString TNoteCodeDelegate::LengthName(int quarterBeats) {
    static const QString names[] = {u"1/4拍"_s,    u"2/4拍"_s,    u"3/4拍"_s,    u"1拍"_s,
                                    u"1又1/4拍"_s, u"1又2/4拍"_s, u"1又3/4拍"_s, u"2拍"_s};
    // Lengths index the table from 1, so 4 quarter beats gives names[3]. Anything outside 1 to 8
    // gives an empty name.
    return quarterBeats >= 1 && quarterBeats <= 8 ? names[quarterBeats - 1] : QString();
}

QString TNoteCodeDelegate::NoteText(const QString& code, int range) {
    TNoteCode note;
    if (code.size() != 2 || !ParseNoteCode(code.toStdString(), note))
        return code;
    QString pitch;
    if (note.Pitch == 0) {
        pitch = u"休止符"_s;
    } else {
        const int key = note.Pitch + range;
        if (KeyMidi(key) == 0)
            return code;
        static const QString octaves[] = {u"低音"_s, u"中音"_s, u"高音"_s, u"倍高音"_s};
        pitch = octaves[KeyOctave(key)] + QString::number(KeyDegree(key));
    }
    return code + u"  "_s + pitch + u"  "_s + LengthName(note.Length);
}
