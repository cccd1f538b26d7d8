/*
 * Builds the subroutine-call dialog around a name box whose line edit holds the name, and
 * restricts what can be typed there.
 */
#include "blocks/dialogs/frmGOSUB.h"

#include "ui_frmGOSUB.h"

#include "blocks/controls/GbkTextValidator.h"
#include "blocks/controls/NameBox.h"

#include <QLineEdit>

using namespace Qt::StringLiterals;

TFormGOSUB::TFormGOSUB(QWidget* parent) : TBlockDialog(parent), ui(new Ui::TFormGOSUB) {
    ui->setupUi(this);
    SetUpFrame();
    // Unlike the jump dialogs, this one passes the validator the extra text "<".
    TGbkTextValidator::Install(ui->Edit1->LineEdit(), u"<"_s);
}

TFormGOSUB::~TFormGOSUB() = default;

QLineEdit* TFormGOSUB::Edit1() const {
    return ui->Edit1->LineEdit();
}

TNameBox* TFormGOSUB::NameBox1() const {
    return ui->Edit1;
}
