#pragma once

// Subroutine call: the name of the subroutine to call, typed or picked from
// the subroutines the chart defines (a name box).

#include "blocks/controls/BlockDialog.h"

#include <memory>

class QLineEdit;
class TNameBox;

namespace Ui {
class TFormGOSUB;
}

class TFormGOSUB : public TBlockDialog {
    Q_OBJECT

public:
    explicit TFormGOSUB(QWidget* parent = nullptr);
    ~TFormGOSUB() override;

    // The text of the name box; NameBox1 is the box with its list of names.
    QLineEdit* Edit1() const;
    TNameBox* NameBox1() const;

private:
    std::unique_ptr<Ui::TFormGOSUB> ui;
};
