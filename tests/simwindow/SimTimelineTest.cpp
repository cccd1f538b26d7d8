#include "simwindow/SimRun.h"
#include "simwindow/SimTimelineBar.h"
#include "simwindow/WatchPanel.h"
#include "simwindow/frmSimulate.h"

#include "SimTestListing.h"
#include "blocks/controls/LedLamp.h"
#include "simwindow/SimFloor.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

using namespace simwindow_test;
using namespace Qt::StringLiterals;

namespace {

// A loop whose way depends on the pupil's switch PC0 and slider ADC3: it
// drives one arc or the other, counts in A, lights the lamps from A and
// keeps ADC3 in B.
const QStringList LoopOnInputs{
    u"A=A+1"_s,          // 20
    u"IF PC0=1 THEN 60"_s, // 30
    u"MOTOR 100,200"_s,  // 40
    u"GOTO 70"_s,        // 50
    u"MOTOR 200,100"_s,  // 60
    u"LED A MOD 8"_s,    // 70
    u"B=ADC3"_s,         // 80
    u"WAIT 7"_s,         // 90
    u"GOTO 20"_s,        // 100
};

// What the live run showed at the end of a frame.
struct TMoment {
    std::int64_t TimeMs = 0;
    TSimPose Pose;
    std::optional<std::int16_t> Leds;
    std::int16_t A = 0, B = 0;
    std::size_t Line = 0;
    std::size_t TrailPoints = 0;
    TSimInputs Inputs;
};

TMoment Take(const TSimRun& run) {
    const TSimulator& sim = run.Sim();
    return TMoment{sim.TimeMs(), sim.Pose(), sim.LedValue(), sim.Variable(0), sim.Variable(1),
                   sim.CurrentLine(), run.Trail().size(), sim.Inputs()};
}

void ExpectShown(const TSimRun& run, const TMoment& then) {
    const TSimulator& sim = run.Shown();
    EXPECT_EQ(sim.TimeMs(), then.TimeMs);
    // Bit for bit: the moment is one where the run stopped.
    EXPECT_EQ(sim.Pose().XMm, then.Pose.XMm);
    EXPECT_EQ(sim.Pose().YMm, then.Pose.YMm);
    EXPECT_EQ(sim.Pose().HeadingDeg, then.Pose.HeadingDeg);
    EXPECT_EQ(sim.LedValue(), then.Leds);
    EXPECT_EQ(sim.Variable(0), then.A);
    EXPECT_EQ(sim.Variable(1), then.B);
    EXPECT_EQ(sim.CurrentLine(), then.Line);
    EXPECT_EQ(run.ShownTrailPoints(), then.TrailPoints);
    EXPECT_TRUE(sim.Inputs() == then.Inputs);
}

// 60 frames of 37 ms; the switch goes on by hand after frame 15, ADC3 is
// set on the simulator directly after frame 30 and A by hand after frame 40.
// Each moment is taken after what was done by hand at its end.
std::vector<TMoment> RunWithHandChanges(TSimRun& run) {
    run.Load(Lines(LoopOnInputs), FullSpeed300());
    std::vector<TMoment> moments{Take(run)};
    for (int frame = 1; frame <= 60; ++frame) {
        run.Advance(37, 100'000, {});
        if (frame == 15) {
            TSimInputs inputs = run.Sim().Inputs();
            inputs.Pc[0] = 1;
            run.SetInputs(inputs);
        } else if (frame == 30) {
            run.Sim().Inputs().Adc[3] = 500;
        } else if (frame == 40) {
            EXPECT_TRUE(run.SetVariable(0, 100));
        }
        moments.push_back(Take(run));
    }
    return moments;
}

TEST(SimTimeline, SeekingShowsWhatTheLiveRunHadThenWithTheInputsChangedByHand) {
    TSimRun run;
    const std::vector<TMoment> moments = RunWithHandChanges(run);
    ASSERT_EQ(run.History().InputChanges().size(), 2u);
    const std::uint64_t steps = run.Sim().Steps();
    // Before and after each change by hand, back and forth.
    for (const int frame : {0, 14, 15, 16, 30, 31, 40, 41, 59, 7, 45}) {
        SCOPED_TRACE(frame);
        run.SeekTo(moments[std::size_t(frame)].TimeMs);
        EXPECT_TRUE(run.Seeking());
        EXPECT_EQ(run.ShownMs(), moments[std::size_t(frame)].TimeMs);
        ExpectShown(run, moments[std::size_t(frame)]);
        // Nothing runs while a past moment is shown.
        run.Advance(1000, 100'000, {});
        run.Step();
        EXPECT_EQ(run.Sim().Steps(), steps);
        EXPECT_FALSE(run.SetVariable(2, 1));
    }
    // The end is the live run again.
    run.SeekTo(moments.back().TimeMs + 500);
    EXPECT_FALSE(run.Seeking());
    EXPECT_EQ(&run.Shown(), &run.Sim());
    ExpectShown(run, moments.back());
}

TEST(SimTimeline, ContinuingFromAMomentAndRunningAgainEndsAsTheRunDid) {
    // A run that ends: 60 rounds of a loop that drives, reads the switch
    // and lights the lamps.
    const QStringList program{u"FOR I=1 TO 60"_s, u"A=A+PC0"_s, u"IF PC0=1 THEN 60"_s,
                              u"FD 3"_s,          u"GOTO 70"_s, u"LT 4"_s,
                              u"LED I MOD 8"_s,   u"NEXT I"_s,  u"END"_s};
    const auto runToEnd = [](TSimRun& run, int switchAtFrame) {
        for (int frame = 1; !run.Sim().Finished(); ++frame) {
            run.Advance(45, 100'000, {});
            if (frame == switchAtFrame) {
                TSimInputs inputs = run.Sim().Inputs();
                inputs.Pc[0] = 1;
                run.SetInputs(inputs);
            }
        }
    };
    TSimRun original;
    original.Load(Lines(program), FullSpeed300());
    runToEnd(original, 20);
    ASSERT_EQ(original.Sim().FinishReason(), TSimStop::End);
    const TMoment end = Take(original);
    const std::int64_t switchedMs = original.History().InputChanges().at(0).first;
    ASSERT_GT(end.TimeMs - 90, switchedMs + 333);

    // Frame ends and moments within a frame, after the switch was set.
    for (const std::int64_t ms : {switchedMs, switchedMs + 1, switchedMs + 333, end.TimeMs - 90}) {
        SCOPED_TRACE(ms);
        TSimRun run;
        run.Load(Lines(program), FullSpeed300());
        runToEnd(run, 20);
        run.SeekTo(ms);
        const std::size_t shownPoints = run.ShownTrailPoints();
        ASSERT_TRUE(run.ContinueFrom(ms));
        EXPECT_FALSE(run.Seeking());
        EXPECT_EQ(run.EndMs(), ms);
        EXPECT_FALSE(run.Sim().Finished());
        // The later trail is dropped: what is left is what was shown.
        EXPECT_EQ(run.Trail().size(), shownPoints);
        EXPECT_LE(run.Trail().back().TimeMs, ms);
        runToEnd(run, -1);
        EXPECT_EQ(run.Sim().FinishReason(), TSimStop::End);
        EXPECT_EQ(run.Sim().TimeMs(), end.TimeMs);
        EXPECT_EQ(run.Sim().Steps(), original.Sim().Steps());
        EXPECT_NEAR(run.Sim().Pose().XMm, end.Pose.XMm, 1e-6);
        EXPECT_NEAR(run.Sim().Pose().YMm, end.Pose.YMm, 1e-6);
        EXPECT_NEAR(run.Sim().Pose().HeadingDeg, end.Pose.HeadingDeg, 1e-6);
        EXPECT_EQ(run.Sim().LedValue(), end.Leds);
        EXPECT_EQ(run.Sim().Variable(0), end.A);
        EXPECT_LT(std::hypot(run.Trail().back().XMm - end.Pose.XMm,
                             run.Trail().back().YMm - end.Pose.YMm),
                  TSimRun::TrailStepMm);
    }
    // At or past the end there is nothing to drop.
    EXPECT_FALSE(original.ContinueFrom(end.TimeMs));
}

TEST(SimTimeline, AClickOnTheTrailFindsWhenTheRobotWasThere) {
    // Forward 235.3 mm in 1001 ms, then a wait where it stands.
    TSimRun run;
    run.Load(Lines({u"FD 100"_s, u"WAIT 300"_s}), FullSpeed300());
    run.Advance(100'000, 100'000, {});
    ASSERT_TRUE(run.Sim().Finished());
    for (const double y : {30.0, 117.6, 230.0}) {
        SCOPED_TRACE(y);
        // Within 5 mm of the line: the trail's points lie a slice apart.
        const std::optional<std::int64_t> ms = run.TrailTimeNear(2, y, 5);
        ASSERT_TRUE(ms);
        EXPECT_NEAR(double(*ms), y / 235.294 * 1001, 25);
        run.SeekTo(*ms);
        EXPECT_NEAR(run.Shown().Pose().YMm, y, 5);
        EXPECT_NEAR(run.Shown().Pose().XMm, 0, 1e-9);
    }
    EXPECT_FALSE(run.TrailTimeNear(50, 100, 5)) << "away from the trail";
}

// The window, driven frame by frame as its timer would.
struct TWindow {
    TFormSimulate Form;
    explicit TWindow(const QStringList& statements) {
        Form.ListingSource = [statements] { return Listing(statements); };
        Form.SetSpeed(TFormSimulate::SpeedNormal);
        Form.ApplySettings(FullSpeed300());
        Form.show();
        EXPECT_TRUE(Form.Reload());
    }
};

TEST(SimTimelineWindow, TheSliderFollowsTheRunAndDraggingBackShowsThatMoment) {
    TWindow w(LoopOnInputs);
    TFormSimulate& form = w.Form;
    QSlider* slider = form.TimelineBar->Slider;
    QSignalSpy moved(&form, &TFormSimulate::TimelineMoved);
    // The row last signalled is the one the listing and chart show.
    QSignalSpy rowSpy(&form, &TFormSimulate::CurrentRowChanged);
    form.RunClick();
    std::vector<TMoment> moments;
    std::vector<int> rows;
    for (int frame = 1; frame <= 30; ++frame) {
        form.Frame(50);
        if (frame == 12)
            form.PcSwitches[0]->setChecked(true);
        moments.push_back(Take(form.Run()));
        rows.push_back(int(form.Run().Sim().Lines()[form.Run().Sim().CurrentLine()].Row));
        // The slider is at the live end.
        EXPECT_EQ(slider->maximum(), int(form.Run().EndMs()));
        EXPECT_EQ(slider->value(), slider->maximum());
    }
    ASSERT_TRUE(form.Running());
    EXPECT_EQ(form.TimelineBar->TimeLabel->text(), u"1.5 秒 / 1.5 秒"_s);
    ASSERT_FALSE(moved.isEmpty());
    EXPECT_EQ(moved.last().at(0).toLongLong(), form.Run().EndMs());
    EXPECT_FALSE(form.TimelineBar->ContinueButton->isEnabled());

    // Dragging back pauses the run and shows the moment: the pose, the
    // lamps, the variables, the row; the switch as it was then.
    for (const int frame : {5, 20, 11}) {
        SCOPED_TRACE(frame);
        const TMoment& then = moments[std::size_t(frame)];
        slider->setValue(int(then.TimeMs));
        EXPECT_FALSE(form.Running());
        ASSERT_TRUE(form.Run().Seeking());
        ExpectShown(form.Run(), then);
        EXPECT_EQ(&form.ShownSim(), &form.Run().Shown());
        EXPECT_EQ(moved.last().at(0).toLongLong(), then.TimeMs);
        ASSERT_FALSE(rowSpy.isEmpty());
        EXPECT_EQ(rowSpy.last().at(0).toInt(), rows[std::size_t(frame)]);
        EXPECT_EQ(form.Watch->ValueText(0), QString::number(then.A));
        EXPECT_EQ(form.Lamps[1]->IsOn(), ((*then.Leds >> 0) & 1) == 0); // PB0
        EXPECT_EQ(form.PcSwitches[0]->isChecked(), frame >= 11);
        EXPECT_FALSE(form.SensorBox->isEnabled());
        EXPECT_TRUE(form.TimelineBar->ContinueButton->isEnabled());
        EXPECT_TRUE(form.StatusLabel->text().contains(u"回看"_s));
    }
    // Back at the end: the live run, the switch as the pupil left it.
    slider->setValue(slider->maximum());
    EXPECT_FALSE(form.Run().Seeking());
    EXPECT_TRUE(form.PcSwitches[0]->isChecked());
    EXPECT_TRUE(form.SensorBox->isEnabled());

    // 从这里继续 drops the rest; the run goes on from there.
    const std::int64_t cutMs = moments[8].TimeMs;
    slider->setValue(int(cutMs));
    QSignalSpy cut(&form, &TFormSimulate::RunCutAt);
    QTest::mouseClick(form.TimelineBar->ContinueButton, Qt::LeftButton);
    ASSERT_EQ(cut.size(), 1);
    EXPECT_EQ(cut.at(0).at(0).toLongLong(), cutMs);
    EXPECT_EQ(form.Run().EndMs(), cutMs);
    EXPECT_EQ(slider->maximum(), int(cutMs));
    EXPECT_FALSE(form.PcSwitches[0]->isChecked()) << "the switch as it was then";
    form.RunClick();
    form.Frame(50);
    EXPECT_GT(form.Run().EndMs(), cutMs);
    EXPECT_EQ(slider->value(), slider->maximum());
}

TEST(SimTimelineWindow, RunWhileAPastMomentIsShownGoesOnFromThere) {
    TWindow w({u"FD 100"_s, u"LED 3"_s, u"WAIT 100"_s});
    TFormSimulate& form = w.Form;
    form.RunClick();
    while (form.Running())
        form.Frame(100);
    ASSERT_TRUE(form.Run().Sim().Finished());
    // A click on the trail half way along: the robot there, then.
    const QPoint pixel = form.Floor->ToScreen(0, 117.6).toPoint();
    QTest::mouseClick(form.Floor, Qt::LeftButton, {}, pixel);
    ASSERT_TRUE(form.Run().Seeking());
    const QPointF clicked = form.Floor->ToMm(pixel);
    EXPECT_NEAR(form.ShownSim().Pose().YMm, clicked.y(), 10);
    EXPECT_FALSE(form.ShownSim().LedValue());
    const std::int64_t ms = form.Run().ShownMs();
    EXPECT_GT(ms, 300);
    EXPECT_LT(ms, 700);
    QSignalSpy cut(&form, &TFormSimulate::RunCutAt);
    QTest::mouseClick(form.RunButton, Qt::LeftButton);
    EXPECT_EQ(cut.size(), 1);
    EXPECT_TRUE(form.Running());
    while (form.Running())
        form.Frame(100);
    EXPECT_EQ(form.Run().Sim().FinishReason(), TSimStop::LastLine);
    EXPECT_NEAR(form.Run().Sim().Pose().YMm, 235.294, 0.001);
    EXPECT_EQ(form.Run().Sim().LedValue(), 3);
}

// 复位 while a past moment is shown: the new run takes the inputs the pupil
// set last, not those shown for the moment looked at.
TEST(SimTimelineWindow, AResetAtAPastMomentKeepsThePupilsLatestInputs) {
    TWindow w(LoopOnInputs);
    TFormSimulate& form = w.Form;
    form.RunClick();
    form.Frame(50);
    const std::int64_t before = form.Run().EndMs();
    form.AdcSliders[3]->setValue(700);
    form.Frame(50);
    form.SeekTo(before - 10);
    ASSERT_EQ(form.AdcSliders[3]->value(), 0);
    form.ResetClick();
    EXPECT_FALSE(form.Run().Seeking());
    EXPECT_EQ(form.AdcSliders[3]->value(), 700);
    EXPECT_EQ(form.Run().Sim().Inputs().Adc[3], 700);
    EXPECT_TRUE(form.SensorBox->isEnabled());
}

// A run that stopped on an error, continued from before it: the error and
// its mark on the chart go, since the run no longer has it.
TEST(SimTimelineWindow, ContinuingFromBeforeAnErrorClearsIt) {
    TWindow w({u"A=3"_s, u"WAIT 50"_s, u"B=12/(A-3)"_s});
    TFormSimulate& form = w.Form;
    form.RunClick();
    while (form.Running())
        form.Frame(100);
    ASSERT_EQ(form.Run().Sim().FinishReason(), TSimStop::Error);
    ASSERT_TRUE(form.ErrorLabel->isVisibleTo(&form));
    QSignalSpy cleared(&form, &TFormSimulate::RunCleared);
    form.SeekTo(100);
    EXPECT_TRUE(form.ErrorLabel->isVisibleTo(&form)) << "looking back keeps it";
    form.ContinueHere();
    EXPECT_FALSE(form.ErrorLabel->isVisibleTo(&form));
    EXPECT_EQ(cleared.size(), 1);
}

TEST(SimTimelineBar, ShowsTheMomentAndTheEndInTenthsOfASecond) {
    EXPECT_EQ(SimTimelineText(12'345, 40'000), u"12.3 秒 / 40.0 秒"_s);
    EXPECT_EQ(SimTimelineText(0, 0), u"0.0 秒 / 0.0 秒"_s);
    // Never later than the end on the label.
    EXPECT_EQ(SimTimelineText(39'999, 39'999), u"39.9 秒 / 39.9 秒"_s);
}

} // namespace
