#pragma once

// Unconditional jump: the label to jump to, typed or picked from the labels
// the chart defines (a name box).

#include "blocks/controls/BlockDialog.h"

#include <memory>

class QLineEdit;
class TNameBox;

namespace Ui {
class TFormGOTOEnd;
}

class TFormGOTOEnd : public TBlockDialog {
    Q_OBJECT

public:
    explicit TFormGOTOEnd(QWidget* parent = nullptr);
    ~TFormGOTOEnd() override;

    // The text of the name box; NameBox1 is the box with its list of names.
    QLineEdit* Edit1() const;
    TNameBox* NameBox1() const;

private:
    std::unique_ptr<Ui::TFormGOTOEnd> ui;
};
