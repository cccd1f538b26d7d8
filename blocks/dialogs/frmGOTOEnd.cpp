/*
 * Builds the unconditional-jump dialog: a name box whose line edit holds the label, with the text
 * validator installed on it, and both the edit and the box handed to callers.
 */
#include "blocks/dialogs/frmGOTOEnd.h"

#include "ui_frmGOTOEnd.h"

#include "blocks/controls/GbkTextValidator.h"
#include "blocks/controls/NameBox.h"

#include <QLineEdit>

TFormGOTOEnd::TFormGOTOEnd(QWidget* parent) : TBlockDialog(parent), ui(new Ui::TFormGOTOEnd) {
    ui->setupUi(this);
    SetUpFrame();
    TGbkTextValidator::Install(ui->Edit1->LineEdit());
}

TFormGOTOEnd::~TFormGOTOEnd() = default;

QLineEdit* TFormGOTOEnd::Edit1() const {
    return ui->Edit1->LineEdit();
}

TNameBox* TFormGOTOEnd::NameBox1() const {
    return ui->Edit1;
}
