/*
 * Sets up the straight-motion dialog. Pair1 keeps a scroll bar and a value edit in step, the mode
 * group enables them only for the timed modes, and a note states the chosen mode. Showing the
 * dialog refreshes the bar and places the focus.
 */
#include "blocks/dialogs/frmZhiXing.h"

#include "ui_frmZhiXing.h"

#include "blocks/controls/RadioGroup.h"
#include "blocks/controls/TimedModes.h"
#include "blocks/controls/ValidateEdit.h"

#include <QLabel>
#include <QScrollBar>

using namespace Qt::StringLiterals;

TFormZhiXing::TFormZhiXing(QWidget* parent) : TBlockDialog(parent), ui(new Ui::TFormZhiXing) {
    ui->setupUi(this);
    SetUpFrame();
    // Pair1 must exist before the signals are connected, because both slots call through it.
    Pair1.emplace(ui->ScrollBar1, ui->ValidateEdit1);
    connect(ui->ScrollBar1, &QScrollBar::valueChanged, this, &TFormZhiXing::ScrollBar1Change);
    connect(ui->ValidateEdit1, &TValidateEdit::ValueChanged, this,
            &TFormZhiXing::ValidateEdit1ValueChanged);
    ui->Label3->setFont(DialogFont(13));
    // The notes follow the group's order: modes 0 and 1 keep running, and modes 2 and 3 run for
    // the time.
    FollowTimedModes(ui->RadioGroup1, {ui->Label2, ui->ValidateEdit1, ui->ScrollBar1}, ui->Label3,
                     {u"一直前进，直到别的模块让它停下"_s, u"一直后退，直到别的模块让它停下"_s, u"前进“时间长度”个时间单位后停下"_s, u"后退“时间长度”个时间单位后停下"_s});
}

TFormZhiXing::~TFormZhiXing() = default;

TRadioGroup* TFormZhiXing::RadioGroup1() const {
    return ui->RadioGroup1;
}

TValidateEdit* TFormZhiXing::ValidateEdit1() const {
    return ui->ValidateEdit1;
}

QScrollBar* TFormZhiXing::ScrollBar1() const {
    return ui->ScrollBar1;
}

void TFormZhiXing::ScrollBar1Change() {
    Pair1->BarChanged();
}

void TFormZhiXing::ValidateEdit1ValueChanged() {
    Pair1->EditChanged();
}

void TFormZhiXing::showEvent(QShowEvent* event) {
    TBlockDialog::showEvent(event);
    Pair1->ShowBar();
    FocusTimedModes(ui->RadioGroup1, ui->ValidateEdit1);
}
