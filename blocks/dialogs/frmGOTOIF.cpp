/*
 * Builds the conditional-jump dialog from a plain line edit for the condition and a name box for
 * the label. Both line edits get the same text validator, and accessors hand them to callers.
 */
#include "blocks/dialogs/frmGOTOIF.h"

#include "ui_frmGOTOIF.h"

#include "blocks/controls/GbkTextValidator.h"
#include "blocks/controls/NameBox.h"

#include <QLineEdit>

TFormGOTOIF::TFormGOTOIF(QWidget* parent) : TBlockDialog(parent), ui(new Ui::TFormGOTOIF) {
    ui->setupUi(this);
    SetUpFrame();
    TGbkTextValidator::Install(ui->Edit2);
    TGbkTextValidator::Install(ui->Edit1->LineEdit());
}

TFormGOTOIF::~TFormGOTOIF() = default;

QLineEdit* TFormGOTOIF::Edit1() const {
    return ui->Edit1->LineEdit();
}

TNameBox* TFormGOTOIF::NameBox1() const {
    return ui->Edit1;
}

QLineEdit* TFormGOTOIF::Edit2() const {
    return ui->Edit2;
}
