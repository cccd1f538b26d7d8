#pragma once

// The download window's port box: a drop-down box with an edit field that
// announces each opening of its list, so the list can show the ports present
// right then.

#include <QComboBox>

class TPortComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;

signals:
    void AboutToShowPopup();
};
