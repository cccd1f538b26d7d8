/*
 * Tests for the motion block dialogs. The checks cover frame buttons, centring on screen, titles,
 * radio choices, and the ranges of each scroll bar and its number edit. One helper drives a bar
 * and its edit through dragging, clearing, typing, out-of-range input, editingFinished and a modal
 * run, and checks that the two stay in step. It is reused for every pair, including both motor
 * pairs of the start-motor dialog. The straight and turn dialogs enable their time only in the
 * timed modes, so the tests switch to one of those modes before typing.
 */
#include "ControlsTestSupport.h"

#include "blocks/controls/RadioGroup.h"
#include "blocks/controls/ValidateEdit.h"
#include "blocks/dialogs/frmQiDongDJ.h"
#include "blocks/dialogs/frmTingZhiDJ.h"
#include "blocks/dialogs/frmYanShi.h"
#include "blocks/dialogs/frmZhiXing.h"
#include "blocks/dialogs/frmZhuanXiang.h"

#include <QLabel>
#include <QScreen>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace ControlsTestSupport;

namespace {

TEST(MotionDialogs, FrameButtonsAndLayout) {
    // Factories rather than objects, so each dialog is created and destroyed inside its own
    // iteration.
    const std::function<TBlockDialog*()> makers[] = {
        [] { return new TFormZhiXing; }, [] { return new TFormZhuanXiang; },
        [] { return new TFormQiDongDJ; }, [] { return new TFormTingZhiDJ; },
        [] { return new TFormYanShi; }};
    for (const auto& make : makers) {
        std::unique_ptr<TBlockDialog> dialog(make());
        SCOPED_TRACE(dialog->metaObject()->className());
        ExpectFrame(*dialog);
        dialog->show();
        ExpectNothingClipped(*dialog);
        const QPoint centre = dialog->screen()->availableGeometry().center();
        // The dialog's frame centre must lie within a Manhattan distance of 2 pixels of the centre
        // of the screen's available area.
        EXPECT_LE((dialog->frameGeometry().center() - centre).manhattanLength(), 2);
        dialog->hide();
        ExpectFrameResults(*dialog, true);
    }
}

// 前进 and 左转 keep running whatever the time says: the time is greyed out
// (the record keeps it) and the note says what each mode does.
TEST(MotionDialogs, TheTimeIsOnlyOfferedForTheModesThatUseIt) {
    TFormZhiXing zhiXing;
    TFormZhuanXiang zhuanXiang;
    const struct {
        TBlockDialog* dialog;
        TRadioGroup* modes;
        QWidget* time;
        QWidget* bar;
        QString keepsRunning;
        QString timed;
    } cases[]{{&zhiXing, zhiXing.RadioGroup1(), zhiXing.ValidateEdit1(), zhiXing.ScrollBar1(),
               u"一直前进，直到别的模块让它停下"_s, u"后退“时间长度”个时间单位后停下"_s},
              {&zhuanXiang, zhuanXiang.RadioGroup1(), zhuanXiang.ValidateEdit1(),
               zhuanXiang.ScrollBar1(), u"一直左转，直到别的模块让它停下"_s,
               u"右转“时间长度”个时间单位后停下"_s}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog->windowTitle().toStdString());
        auto* note = c.dialog->findChild<QLabel*>(u"Label3"_s);
        ASSERT_NE(note, nullptr);
        // Index 0 is the untimed forward or left mode, so the time edit and its bar are disabled;
        // index 3 is the timed backward or right mode, which enables both.
        c.modes->SetItemIndex(0);
        EXPECT_FALSE(c.time->isEnabled());
        EXPECT_FALSE(c.bar->isEnabled());
        EXPECT_EQ(note->text(), c.keepsRunning);
        c.modes->SetItemIndex(3);
        EXPECT_TRUE(c.time->isEnabled());
        EXPECT_TRUE(c.bar->isEnabled());
        EXPECT_EQ(note->text(), c.timed);
        // The dialog is shown only after the longer timed note is in place, so the clipping check
        // covers that note.
        c.dialog->show();
        ExpectNothingClipped(*c.dialog);
        c.dialog->hide();
    }
}

TEST(MotionDialogs, DesignValues) {
    // The expected choices in order; every group starts at index 0 under the caption "请选择".
    const QStringList straight{u"前进"_s, u"后退"_s, u"前进一段时间"_s, u"后退一段时间"_s};
    const QStringList turn{u"左转"_s, u"右转"_s, u"左转一段时间"_s, u"右转一段时间"_s};
    const QStringList stop{u"停止\"直行转向\"开始的动作"_s, u"停止\"启动电机\"开始的动作"_s};
    TFormZhiXing zhiXing;
    TFormZhuanXiang zhuanXiang;
    TFormTingZhiDJ tingZhi;
    const struct {
        TBlockDialog* dialog;
        TRadioGroup* group;
        QString title;
        QStringList items;
    } radios[] = {{&zhiXing, zhiXing.RadioGroup1(), u"直行"_s, straight},
                  {&zhuanXiang, zhuanXiang.RadioGroup1(), u"转向"_s, turn},
                  {&tingZhi, tingZhi.RadioGroup1(), u"停止电机"_s, stop}};
    for (const auto& r : radios) {
        EXPECT_EQ(r.dialog->windowTitle(), r.title);
        EXPECT_EQ(r.group->title(), u"请选择"_s);
        EXPECT_EQ(r.group->Items(), r.items);
        EXPECT_EQ(r.group->ItemIndex(), 0);
    }

    TFormQiDongDJ qiDong;
    TFormYanShi yanShi;
    EXPECT_EQ(qiDong.windowTitle(), u"启动电机"_s);
    EXPECT_EQ(yanShi.windowTitle(), u"延时"_s);
    // Time pairs run from 0 to 32767 and motor pairs from -255 to 255; each starts at 0, with the
    // edit's limits matching the bar's.
    const struct {
        QScrollBar* bar;
        TValidateEdit* edit;
        int min, max;
    } pairs[] = {{zhiXing.ScrollBar1(), zhiXing.ValidateEdit1(), 0, 32767},
                 {zhuanXiang.ScrollBar1(), zhuanXiang.ValidateEdit1(), 0, 32767},
                 {yanShi.ScrollBar1(), yanShi.ValidateEdit1(), 0, 32767},
                 {qiDong.ScrollBar1(), qiDong.ValidateEdit1(), -255, 255},
                 {qiDong.ScrollBar2(), qiDong.ValidateEdit2(), -255, 255}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.bar->objectName().toStdString());
        EXPECT_EQ(p.bar->orientation(), Qt::Horizontal);
        EXPECT_EQ(p.bar->minimum(), p.min);
        EXPECT_EQ(p.bar->maximum(), p.max);
        EXPECT_EQ(p.bar->pageStep(), 10);
        EXPECT_EQ(p.bar->singleStep(), 1);
        EXPECT_EQ(p.bar->value(), 0);
        EXPECT_EQ(p.edit->MinValue(), p.min);
        EXPECT_EQ(p.edit->MaxValue(), p.max);
        EXPECT_EQ(p.edit->text(), u"0"_s);
    }
}

// Runs the pair checks on one bar and edit of a live dialog.
void ExpectPairInStep(TBlockDialog& dialog, QScrollBar* bar, TValidateEdit* edit) {
    SCOPED_TRACE(QString::fromLatin1(dialog.metaObject()->className()).toStdString() + " " +
                 bar->objectName().toStdString());
    // The spy counts valueChanged on the bar, so a change that bounced back from the edit would
    // show up as a second emission.
    TIntSpy barChanges(bar, &QScrollBar::valueChanged);

    bar->setValue(bar->maximum()); // as by dragging to the right end
    EXPECT_EQ(edit->Value(), bar->maximum());
    EXPECT_EQ(barChanges.count(), 1) << "no bounce back";

    // Emptying the edit counts as 0 for the bar.
    SelectAllAndDelete(edit);
    EXPECT_EQ(edit->text(), u""_s);
    EXPECT_EQ(bar->value(), 0);
    Type(edit, u"100"_s);
    EXPECT_EQ(bar->value(), 100);
    EXPECT_EQ(edit->text(), u"100"_s);

    // Whatever is typed, the bar holds a value in range, and the edit shows it
    // once the user leaves it.
    Type(edit, u"999"_s);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(edit->text(), u"100999"_s);
    // After editingFinished the edit reads back the bar's clamped maximum, for example 32767 for
    // the delay dialog.
    emit edit->editingFinished();
    EXPECT_EQ(edit->Value(), bar->maximum());

    // The editing flow sets only the bar; the edit follows.
    bar->setValue(bar->minimum());
    EXPECT_EQ(edit->Value(), bar->minimum());

    // A stale edit beside a bar that the flow set to the value it already had
    // is put right when the dialog is shown.
    edit->setText(u"12"_s);
    bar->setValue(bar->minimum());
    // The text is changed with signals blocked, so the bar never learns of "77". When the dialog
    // opens, the edit must show the bar's value again.
    edit->blockSignals(true);
    edit->setText(u"77"_s);
    edit->blockSignals(false);
    // Clicking Button1 ends the modal run with the result checked here, 1.
    EXPECT_EQ(ExecWith(dialog,
                       [&] {
                           EXPECT_EQ(edit->Value(), bar->value());
                           FindButton(dialog, u"Button1")->click();
                       }),
              1);
}

TEST(MotionDialogs, ScrollBarsAndEditsStayInStep) {
    // In a mode that runs for the time, where the time can be typed.
    TFormZhiXing zhiXing;
    // Index 2 is the timed forward or left mode; in index 0 the time edit is disabled and could
    // not be typed into.
    zhiXing.RadioGroup1()->SetItemIndex(2);
    ExpectPairInStep(zhiXing, zhiXing.ScrollBar1(), zhiXing.ValidateEdit1());
    TFormZhuanXiang zhuanXiang;
    zhuanXiang.RadioGroup1()->SetItemIndex(2);
    ExpectPairInStep(zhuanXiang, zhuanXiang.ScrollBar1(), zhuanXiang.ValidateEdit1());
    TFormYanShi yanShi;
    ExpectPairInStep(yanShi, yanShi.ScrollBar1(), yanShi.ValidateEdit1());
    TFormQiDongDJ qiDong;
    // The start-motor dialog is checked twice, once for each motor's bar and edit.
    ExpectPairInStep(qiDong, qiDong.ScrollBar1(), qiDong.ValidateEdit1());
    ExpectPairInStep(qiDong, qiDong.ScrollBar2(), qiDong.ValidateEdit2());
}

TEST(MotionDialogs, MotorPairsAreIndependentAndTakeASign) {
    TFormQiDongDJ qiDong;
    // Negative values are shown with their sign in the edit.
    qiDong.ScrollBar1()->setValue(-80);
    qiDong.ScrollBar2()->setValue(120);
    EXPECT_EQ(qiDong.ValidateEdit1()->text(), u"-80"_s);
    EXPECT_EQ(qiDong.ValidateEdit2()->text(), u"120"_s);
    SelectAllAndDelete(qiDong.ValidateEdit2());
    Type(qiDong.ValidateEdit2(), u"-"_s);
    // A lone "-" stays in the edit as a partial entry, and the following "45" makes the bar -45.
    EXPECT_EQ(qiDong.ValidateEdit2()->text(), u"-"_s);
    Type(qiDong.ValidateEdit2(), u"45"_s);
    EXPECT_EQ(qiDong.ScrollBar2()->value(), -45);
    // Editing the second motor leaves the first motor's bar at -80.
    EXPECT_EQ(qiDong.ScrollBar1()->value(), -80);
}

} // namespace
