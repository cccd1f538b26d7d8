#pragma once

// Conditional jump: the condition (Edit2, first in the tab order) and the
// label to jump to when it holds (Edit1, the line edit of a name box that
// offers the labels the chart defines).

#include "blocks/controls/BlockDialog.h"

#include <memory>

class QLineEdit;
class TNameBox;

namespace Ui {
class TFormGOTOIF;
}

class TFormGOTOIF : public TBlockDialog {
    Q_OBJECT

public:
    explicit TFormGOTOIF(QWidget* parent = nullptr);
    ~TFormGOTOIF() override;

    // The text of the name box; NameBox1 is the box with its list of names.
    QLineEdit* Edit1() const;
    TNameBox* NameBox1() const;
    QLineEdit* Edit2() const;

private:
    std::unique_ptr<Ui::TFormGOTOIF> ui;
};
