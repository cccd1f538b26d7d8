#include "blocks/controls/NameBox.h"

#include <QLineEdit>
#include <QValidator>

TNameBox::TNameBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // Enter keeps the list as it is, and typing is never completed into a
    // name the pupil did not finish (the list's completer ignores case).
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setMaxVisibleItems(12);
}

void TNameBox::SetNames(const QStringList& names) {
    const QString text = lineEdit()->text();
    const bool blocked = blockSignals(true);
    clear();
    // A name the box would not let the pupil type is not offered either.
    const QValidator* validator = lineEdit()->validator();
    for (const QString& name : names) {
        QString candidate = name;
        int pos = 0;
        if (!validator || validator->validate(candidate, pos) == QValidator::Acceptable)
            addItem(name);
    }
    setCurrentIndex(-1);
    blockSignals(blocked);
    lineEdit()->setText(text);
}

QStringList TNameBox::Names() const {
    QStringList names;
    for (int i = 0; i < count(); ++i)
        names << itemText(i);
    return names;
}
