#include "simwindow/frmSimulate.h"

#include "SimTestListing.h"
#include "blocks/controls/LedLamp.h"
#include "files/ProgramSettings.h"
#include "simwindow/SimFloor.h"
#include "simwindow/SimSettingsStore.h"
#include "simwindow/frmSimSettings.h"

#include <QPlainTextEdit>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <limits>

using namespace simwindow_test;
using namespace Qt::StringLiterals;

namespace {

// Waits, turning the event loop, until `done` or five seconds have passed.
template <class F> bool WaitFor(F done) {
    for (int i = 0; i < 500 && !done(); ++i)
        QTest::qWait(10);
    return done();
}

struct TWindow {
    TFormSimulate Form;
    explicit TWindow(const QStringList& statements, TFormSimulate::TSpeed speed) {
        Form.ListingSource = [statements] { return Listing(statements); };
        Form.SetSpeed(speed);
        Form.show();
        EXPECT_TRUE(Form.Reload());
    }
};

TEST(SimWindow, RunsASmallProgramToItsEndAndShowsWhereTheRobotIs) {
    // FD 100 goes 235.3 mm, LT 10 turns 22.47 degrees with the default units.
    TWindow w({u"FD 100"_s, u"LT 10"_s, u"LED 5"_s}, TFormSimulate::SpeedFastest);
    QSignalSpy rows(&w.Form, &TFormSimulate::CurrentRowChanged);
    QTest::mouseClick(w.Form.RunButton, Qt::LeftButton);
    EXPECT_TRUE(w.Form.Running());
    ASSERT_TRUE(WaitFor([&] { return !w.Form.Running(); }));
    EXPECT_TRUE(w.Form.PoseLabel->text().contains(u"x 0.0 毫米，y 235.3 毫米"_s))
        << w.Form.PoseLabel->text().toStdString();
    EXPECT_TRUE(w.Form.PoseLabel->text().contains(u"朝向 22.5°"_s));
    EXPECT_TRUE(w.Form.StatusLabel->text().contains(u"程序结束"_s));
    EXPECT_TRUE(w.Form.StatusLabel->text().contains(u"时间 1.103 秒"_s))
        << w.Form.StatusLabel->text().toStdString();
    // LED 5: bits 0 and 2 set, so only PB1 is lit (PB1, PB0, PB2).
    EXPECT_TRUE(w.Form.Lamps[0]->IsOn());
    EXPECT_FALSE(w.Form.Lamps[1]->IsOn());
    EXPECT_FALSE(w.Form.Lamps[2]->IsOn());
    // The end shows the last row run, whatever was passed over on the way.
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.last().at(0).toInt(), 3);
    // The floor took in the robot's way.
    EXPECT_TRUE(w.Form.Floor->ViewMm().contains(QPointF(0, 235.3)));
    EXPECT_FALSE(w.Form.ErrorLabel->isVisible());
}

// The chart changed while the window was open: Run and Step take the
// chart as it is now, from the start, say so and drop the last run's error;
// an unchanged chart goes on where it paused.
TEST(SimWindow, ARunFollowsTheChartAsItIsNow) {
    QStringList statements{u"WAIT 100"_s, u"FD 50"_s};
    TFormSimulate form;
    form.ListingSource = [&statements] { return Listing(statements); };
    form.SetSpeed(TFormSimulate::SpeedFastest);
    form.show();
    ASSERT_TRUE(form.Reload());
    form.StepClick();
    const std::size_t pausedAt = form.Run().Sim().CurrentLine();
    form.StepClick();
    EXPECT_NE(form.Run().Sim().CurrentLine(), pausedAt) << "the same chart goes on";

    statements = {u"BK 50"_s};
    form.RunClick();
    ASSERT_TRUE(WaitFor([&] { return !form.Running(); }));
    EXPECT_TRUE(form.PoseLabel->text().contains(u"y -117.6 毫米"_s))
        << form.PoseLabel->text().toStdString();
    EXPECT_TRUE(form.NoticeLog->toPlainText().contains(u"流程图改过了"_s));

    statements = {u"A=1/0"_s};
    form.RunClick();
    ASSERT_TRUE(WaitFor([&] { return !form.Running(); }));
    EXPECT_TRUE(form.ErrorLabel->isVisibleTo(&form));
    statements = {u"FD 10"_s};
    form.StepClick();
    EXPECT_FALSE(form.ErrorLabel->isVisibleTo(&form)) << "the old error went with the old program";
}

TEST(SimWindow, AForeverLoopLeavesTheWindowAnswering) {
    // Statements that take no time: the robot's clock stands still, so only
    // the frame's budget ends a frame.
    TSimSettings settings;
    settings.StatementMs = 0;
    TWindow w({u"A=A+1"_s, u"GOTO 20"_s}, TFormSimulate::SpeedFastest);
    w.Form.ApplySettings(settings);
    QTest::mouseClick(w.Form.RunButton, Qt::LeftButton);
    // Frames come one after another, and between them the loop runs on.
    ASSERT_TRUE(WaitFor([&] { return w.Form.Run().Sim().Steps() > 0; }));
    const std::uint64_t first = w.Form.Run().Sim().Steps();
    ASSERT_TRUE(WaitFor([&] { return w.Form.Run().Sim().Steps() > first; }));
    // Other events are still handled: a timer, and a click on Pause.
    bool fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });
    EXPECT_TRUE(WaitFor([&] { return fired; }));
    EXPECT_TRUE(w.Form.Running());
    QTest::mouseClick(w.Form.PauseButton, Qt::LeftButton);
    EXPECT_FALSE(w.Form.Running());
    const std::uint64_t paused = w.Form.Run().Sim().Steps();
    QTest::qWait(100);
    EXPECT_EQ(w.Form.Run().Sim().Steps(), paused);
    EXPECT_TRUE(w.Form.StatusLabel->text().contains(u"已暂停"_s));
    EXPECT_FALSE(w.Form.Run().Sim().Finished());
}

TEST(SimWindow, ThePupilSetsTheInputsWhileItRuns) {
    TWindow w({u"IF PC0=1 THEN 40"_s, u"GOTO 20"_s, u"A=ADC3"_s, u"B=PINB"_s, u"C=MIC"_s},
              TFormSimulate::SpeedFour);
    w.Form.AdcSliders[3]->setValue(120);
    w.Form.PinBoxes[1]->setValue(-7);
    w.Form.MicSlider->setValue(1);
    QTest::mouseClick(w.Form.RunButton, Qt::LeftButton);
    // Waiting for the switch: the program goes round its loop.
    ASSERT_TRUE(WaitFor([&] { return w.Form.Run().Sim().Steps() > 20; }));
    EXPECT_TRUE(w.Form.Running());
    w.Form.PcSwitches[0]->setChecked(true);
    ASSERT_TRUE(WaitFor([&] { return !w.Form.Running(); }));
    EXPECT_EQ(w.Form.Run().Sim().FinishReason(), TSimStop::LastLine);
    const QString vars = w.Form.VariablesLabel->text();
    EXPECT_TRUE(vars.contains(u"A = 120"_s)) << vars.toStdString();
    EXPECT_TRUE(vars.contains(u"B = -7"_s)) << vars.toStdString();
    EXPECT_TRUE(vars.contains(u"C = 1"_s)) << vars.toStdString();
}

TEST(SimWindow, ARuntimeErrorNamesItsCodeAndRowUntilReset) {
    TWindow w({u"A=3"_s, u"B=12/(A-3)"_s, u"FD 10"_s}, TFormSimulate::SpeedNormal);
    QSignalSpy errors(&w.Form, &TFormSimulate::RuntimeErrorAtRow);
    QSignalSpy cleared(&w.Form, &TFormSimulate::RunCleared);
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(w.Form.StepButton, Qt::LeftButton);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].at(0).toInt(), 2);
    EXPECT_TRUE(errors[0].at(1).toString().contains(u"division-by-zero"_s));
    EXPECT_TRUE(w.Form.ErrorLabel->isVisible());
    EXPECT_TRUE(w.Form.ErrorLabel->text().contains(u"第 30 行“B=12/(A-3)”：除数为零"_s))
        << w.Form.ErrorLabel->text().toStdString();
    EXPECT_TRUE(w.Form.StatusLabel->text().contains(u"出错"_s));
    // Reset clears the error and goes back to the start.
    QTest::mouseClick(w.Form.ResetButton, Qt::LeftButton);
    EXPECT_EQ(cleared.size(), 1);
    EXPECT_FALSE(w.Form.ErrorLabel->isVisible());
    EXPECT_EQ(w.Form.Run().Sim().Steps(), 0u);
}

TEST(SimWindow, AListingThatCannotRunSaysWhy) {
    TFormSimulate form;
    form.ListingSource = [] { return u"hello\n20 PRINT"_s; };
    EXPECT_FALSE(form.Reload());
    EXPECT_TRUE(form.ErrorLabel->text().contains(u"没有程序行"_s));
    QTest::mouseClick(form.RunButton, Qt::LeftButton);
    EXPECT_FALSE(form.Running());
    // A character GBK lacks: named by its line, as a download would.
    EXPECT_FALSE(form.LoadListing(Listing({u"A=1"_s, u"REM \U0001F600"_s})));
    EXPECT_TRUE(form.ErrorLabel->text().contains(u"第 3 行"_s))
        << form.ErrorLabel->text().toStdString();
}

TEST(SimWindow, TheFloorTakesInAFarJourneyWithAFewGridLines) {
    TWindow w({u"FDX"_s, u"WAIT 30000"_s, u"GOTO 30"_s}, TFormSimulate::SpeedFastest);
    w.Form.resize(900, 700);
    // Ten hours of driving: 8.5 km.
    w.Form.Run().Advance(36'000'000, std::numeric_limits<std::uint64_t>::max(), {});
    w.Form.ShowState();
    const QRectF view = w.Form.Floor->ViewMm();
    EXPECT_GT(view.height(), 8'000'000.0);
    EXPECT_TRUE(view.contains(QPointF(0, w.Form.Run().Sim().Pose().YMm)));
    // However far, the grid's lines stay some pixels apart.
    const double lines = view.height() / (w.Form.Floor->GridStepCm() * 10.0);
    EXPECT_LE(lines, w.Form.Floor->height() / 24.0 + 1) << w.Form.Floor->GridStepCm();
    EXPECT_GE(w.Form.Floor->GridStepCm(), 50'000);
    w.Form.Floor->grab(); // paints
}

TEST(SimWindow, TheUnitsAreKeptAndShown) {
    TSimSettings settings;
    settings.WheelBaseMm = 269.6;
    settings.TimeUnitMs = 20;
    {
        TFormSimSettings dialog;
        dialog.SetSettings(settings);
        EXPECT_EQ(dialog.Box("wheel_base_mm")->value(), 269.6);
        EXPECT_EQ(dialog.Settings(), settings);
        QTest::mouseClick(dialog.DefaultsButton, Qt::LeftButton);
        EXPECT_EQ(dialog.Settings(), TSimSettings{});
    }
    {
        TWindow w({u"LT 90"_s}, TFormSimulate::SpeedFastest);
        w.Form.ApplySettings(settings);
        EXPECT_TRUE(w.Form.UnitsLabel->text().contains(u"轮距 269.6 毫米"_s))
            << w.Form.UnitsLabel->text().toStdString();
        EXPECT_TRUE(w.Form.UnitsLabel->text().contains(u"时间单位 20 毫秒"_s));
        // With this wheel base a unit of 10 ms turns one degree; at 20 ms a
        // unit, LT 90 turns half a circle.
        QTest::mouseClick(w.Form.RunButton, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !w.Form.Running(); }));
        EXPECT_TRUE(w.Form.PoseLabel->text().contains(u"朝向 180.0°"_s))
            << w.Form.PoseLabel->text().toStdString();
    }
    // A new window reads them back.
    EXPECT_EQ(ReadStoredSimSettings(), settings);
    TFormSimulate later;
    EXPECT_EQ(later.Settings(), settings);
    later.ApplySettings(TSimSettings{});
    EXPECT_EQ(ReadStoredSimSettings(), TSimSettings{});
}

// Units stored by hand or by an older program that are no number, are
// infinite or out of range read back as their defaults, one by one; the
// window never gets a wheel base that turns the pose into NaN.
TEST(SimSettingsStore, ReadsBackOnlyFiniteValuesInRange) {
    const struct {
        const char* Name;
        const char* Stored;
        bool Kept;
    } cases[] = {
        {"wheel_base_mm", "nan", false},        {"wheel_base_mm", "inf", false},
        {"wheel_base_mm", "0", false},          {"wheel_base_mm", "1e-320", false},
        {"wheel_base_mm", "-120", false},       {"full_speed_mm_s", "-inf", false},
        {"full_speed_mm_s", "1e309", false},    {"time_unit_ms", "nan", false},
        {"tempo_bpm", "0", false},              {"speech_ms", "1e400", false},
        {"wheel_base_mm", "0.1", true},         {"wheel_base_mm", "269.6", true},
        {"full_speed_mm_s", "0", true},         {"statement_ms", "0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + '=' + c.Stored);
        StoreSimSettings(TSimSettings{});
        OpenProgramSettings()->setValue(u"simulation/"_s + QString::fromLatin1(c.Name),
                                        QString::fromLatin1(c.Stored));
        const TSimSettings read = ReadStoredSimSettings();
        TSimSettings expected;
        if (c.Kept)
            ASSERT_TRUE(SetSimSetting(expected, c.Name, c.Stored));
        EXPECT_EQ(read, expected);
        TFormSimulate window;
        EXPECT_EQ(window.Settings(), expected);
        EXPECT_FALSE(window.UnitsLabel->text().contains(u"nan"_s, Qt::CaseInsensitive) ||
                     window.UnitsLabel->text().contains(u"inf"_s, Qt::CaseInsensitive))
            << window.UnitsLabel->text().toStdString();
    }
    StoreSimSettings(TSimSettings{});
}

} // namespace
