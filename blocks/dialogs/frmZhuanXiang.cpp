/*
 * Sets up the turning dialog the same way as the straight-motion one. Pair1 keeps the scroll bar
 * and the value edit in step, the mode group enables them only for the two timed modes, and the
 * note under them states the chosen mode. Showing the dialog refreshes the bar and places the
 * focus.
 */
#include "blocks/dialogs/frmZhuanXiang.h"

#include "ui_frmZhuanXiang.h"

#include "blocks/controls/RadioGroup.h"
#include "blocks/controls/TimedModes.h"
#include "blocks/controls/ValidateEdit.h"

#include <QLabel>
#include <QScrollBar>

using namespace Qt::StringLiterals;

TFormZhuanXiang::TFormZhuanXiang(QWidget* parent)
    : TBlockDialog(parent), ui(new Ui::TFormZhuanXiang) {
    ui->setupUi(this);
    SetUpFrame();
    // Pair1 is built before the connections because both slots call through it.
    Pair1.emplace(ui->ScrollBar1, ui->ValidateEdit1);
    connect(ui->ScrollBar1, &QScrollBar::valueChanged, this, &TFormZhuanXiang::ScrollBar1Change);
    connect(ui->ValidateEdit1, &TValidateEdit::ValueChanged, this,
            &TFormZhuanXiang::ValidateEdit1ValueChanged);
    ui->Label3->setFont(DialogFont(13));
    // Label2, ValidateEdit1 and ScrollBar1 are greyed out together while mode 0 or 1 is chosen.
    FollowTimedModes(ui->RadioGroup1, {ui->Label2, ui->ValidateEdit1, ui->ScrollBar1}, ui->Label3,
                     {u"一直左转，直到别的模块让它停下"_s, u"一直右转，直到别的模块让它停下"_s, u"左转“时间长度”个时间单位后停下"_s, u"右转“时间长度”个时间单位后停下"_s});
}

TFormZhuanXiang::~TFormZhuanXiang() = default;

TRadioGroup* TFormZhuanXiang::RadioGroup1() const {
    return ui->RadioGroup1;
}

TValidateEdit* TFormZhuanXiang::ValidateEdit1() const {
    return ui->ValidateEdit1;
}

QScrollBar* TFormZhuanXiang::ScrollBar1() const {
    return ui->ScrollBar1;
}

void TFormZhuanXiang::ScrollBar1Change() {
    Pair1->BarChanged();
}

void TFormZhuanXiang::ValidateEdit1ValueChanged() {
    Pair1->EditChanged();
}

void TFormZhuanXiang::showEvent(QShowEvent* event) {
    TBlockDialog::showEvent(event);
    Pair1->ShowBar();
    FocusTimedModes(ui->RadioGroup1, ui->ValidateEdit1);
}
