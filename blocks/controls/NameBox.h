#pragma once

// A text box for a name that the chart defines elsewhere (a label to jump
// to, a subroutine to call): typed freely as in a plain text box, with the
// chart's names offered in a drop-down list to pick from. What it holds is
// the text of its line edit and nothing else: picking a name puts exactly
// that text there, and typing never completes or changes what is typed.
//
// Use from a .ui file as a custom widget (class TNameBox, extends QComboBox,
// header blocks/controls/NameBox.h); validators go on its LineEdit().

#include <QComboBox>
#include <QStringList>

class QLineEdit;

class TNameBox : public QComboBox {
    Q_OBJECT

public:
    explicit TNameBox(QWidget* parent = nullptr);

    QLineEdit* LineEdit() const { return lineEdit(); }
    // Offers these names, in this order, but for any the box's validator
    // refuses; the text in the box stays.
    void SetNames(const QStringList& names);
    QStringList Names() const;
};
