#pragma once

// Shows each entry of the sound dialog's note list as its code followed by
// what it means in numbered notation, "84  中音1  1拍", read in the range
// the dialog has chosen. Only the painting changes: the entry's text stays
// the code, which is what the melody text is made of.

#include <QStyledItemDelegate>

#include <functional>

class TNoteCodeDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // `range` answers the range the codes are read in (0 to 7).
    TNoteCodeDelegate(std::function<int()> range, QObject* parent = nullptr);

    QString displayText(const QVariant& value, const QLocale& locale) const override;

    // "84  中音1  1拍", "08  休止符  2拍"; a piece that is no note code, or a
    // pitch that falls off the keyboard in this range, shows as it is.
    static QString NoteText(const QString& code, int range);

    // The names of the note lengths 1 to 8 quarter beats, as the length
    // list offers them.
    static QString LengthName(int quarterBeats);

private:
    std::function<int()> Range;
};
