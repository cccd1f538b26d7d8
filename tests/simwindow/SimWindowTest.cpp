#include "simwindow/frmSimulate.h"

#include "SimTestListing.h"
#include "blocks/controls/LedLamp.h"
#include "files/ProgramSettings.h"
#include "simwindow/SimFloor.h"
#include "simwindow/SimSettingsStore.h"
#include "simwindow/WatchPanel.h"
#include "sim/SimCalibration.h"
#include "simwindow/frmSimSettings.h"

#include <QPlainTextEdit>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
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
    explicit TWindow(const QStringList& statements, TFormSimulate::TSpeed speed,
                     const TSimSettings& settings = {}) {
        Form.ListingSource = [statements] { return Listing(statements); };
        Form.SetSpeed(speed);
        if (settings != TSimSettings{})
            Form.ApplySettings(settings);
        Form.show();
        EXPECT_TRUE(Form.Reload());
    }
};

TEST(SimWindow, RunsASmallProgramToItsEndAndShowsWhereTheRobotIs) {
    // FD 100 goes 235.3 mm, LT 10 turns 22.47 degrees at FullSpeed300.
    TWindow w({u"FD 100"_s, u"LT 10"_s, u"LED 5"_s}, TFormSimulate::SpeedFastest, FullSpeed300());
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
    form.ApplySettings(FullSpeed300()); // BK 50 goes 117.6 mm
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
    EXPECT_EQ(w.Form.Watch->ValueText(0), u"120"_s); // A
    EXPECT_EQ(w.Form.Watch->ValueText(1), u"-7"_s);  // B
    EXPECT_EQ(w.Form.Watch->ValueText(2), u"1"_s);   // C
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
    TWindow w({u"FDX"_s, u"WAIT 30000"_s, u"GOTO 30"_s}, TFormSimulate::SpeedFastest,
              FullSpeed300());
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
    TSimSettings settings = FullSpeed300();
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
        if (c.Kept) {
            ASSERT_TRUE(SetSimSetting(expected, c.Name, c.Stored));
        }
        EXPECT_EQ(read, expected);
        TFormSimulate window;
        EXPECT_EQ(window.Settings(), expected);
        EXPECT_FALSE(window.UnitsLabel->text().contains(u"nan"_s, Qt::CaseInsensitive) ||
                     window.UnitsLabel->text().contains(u"inf"_s, Qt::CaseInsensitive))
            << window.UnitsLabel->text().toStdString();
    }
    StoreSimSettings(TSimSettings{});
}

// The line under the floor says what the units make of FD 100 and LT 90,
// and whether they are the defaults.
TEST(SimWindow, SaysWhatTheUnitsMakeOfForwardAndLeft) {
    TSimSettings slowClock;
    slowClock.TimeUnitMs = 20;
    const struct {
        TSimSettings Settings;
        QString Says;
    } cases[] = {
        {{}, u"默认单位：1 个时间单位 = 10 毫秒；前进 100 ≈ 104.7 毫米；左转 90 = 90°"_s},
        {FullSpeed300(), u"自定单位：1 个时间单位 = 10 毫秒；前进 100 = 235.3 毫米；左转 90 ≈ 202.2°"_s},
        {slowClock, u"自定单位：1 个时间单位 = 20 毫秒；前进 100 ≈ 209.4 毫米；左转 90 = 180°"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Says.toStdString());
        TWindow w({u"FD 100"_s}, TFormSimulate::SpeedFastest, c.Settings);
        const QString text = w.Form.UnitsLabel->text();
        EXPECT_TRUE(text.startsWith(c.Says)) << text.toStdString();
        EXPECT_TRUE(text.contains(u"单位（假设）：时间单位"_s)) << text.toStdString();
        TFormSimSettings dialog;
        dialog.SetSettings(c.Settings);
        EXPECT_EQ(dialog.MeaningLabel->text(), c.Says);
        StoreSimSettings(TSimSettings{});
    }
}

// The units dialog's calibration, through its boxes: the figures measured
// on the robot set the full speed and the wheel base so that FD 100 and
// LT 90 do what the robot did; nonsense is refused with a reason and
// changes nothing.
TEST(SimSettingsDialog, CalibratesToWhatTheRobotDid) {
    TFormSimSettings dialog;
    dialog.MeasuredForwardEdit->setText(u"98.5"_s);
    dialog.MeasuredTurnEdit->setText(u" 84。5 "_s);
    QTest::mouseClick(dialog.CalibrateButton, Qt::LeftButton);
    TSimSettings settings = dialog.Settings();
    EXPECT_NEAR(ForwardMmOf(settings, 100), 98.5, 0.01);
    EXPECT_NEAR(TurnDegOf(settings, 90), 84.5, 0.01);
    EXPECT_EQ(settings.TimeUnitMs, 10);
    EXPECT_EQ(settings.DriveSpeed, 200);
    EXPECT_TRUE(dialog.CalibrateMessage->text().contains(u"轮速 125.59 毫米/秒，轮距 120.22 毫米"_s))
        << dialog.CalibrateMessage->text().toStdString();
    EXPECT_TRUE(dialog.MeaningLabel->text().contains(u"前进 100 = 98.5 毫米；左转 90 = 84.5°"_s))
        << dialog.MeaningLabel->text().toStdString();

    const struct {
        QString Forward;
        QString Turn;
        int TimeUnitMs;
        QString Says;
    } refused[] = {
        {u""_s, u"90"_s, 10, u"前进 100 走了”应是大于 0"_s},
        {u"0"_s, u"90"_s, 10, u"前进 100 走了”应是大于 0"_s},
        {u"-100"_s, u"90"_s, 10, u"前进 100 走了”应是大于 0"_s},
        {u"abc"_s, u"90"_s, 10, u"前进 100 走了”应是大于 0"_s},
        {u"1e9"_s, u"90"_s, 10, u"前进 100 走了”应是大于 0"_s},
        {u"100"_s, u"0"_s, 10, u"左转 90 转了”应是大于 0"_s},
        {u"100"_s, u"nan"_s, 10, u"左转 90 转了”应是大于 0"_s},
        {u"100"_s, u"-90"_s, 10, u"左转 90 转了”应是大于 0"_s},
        {u"100"_s, u"90"_s, 0, u"无法校准"_s},
        {u"9000"_s, u"90"_s, 10, u"超出了允许的范围"_s},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE((c.Forward + u", "_s + c.Turn).toStdString());
        settings.TimeUnitMs = c.TimeUnitMs;
        dialog.SetSettings(settings);
        dialog.MeasuredForwardEdit->setText(c.Forward);
        dialog.MeasuredTurnEdit->setText(c.Turn);
        QTest::mouseClick(dialog.CalibrateButton, Qt::LeftButton);
        EXPECT_TRUE(dialog.CalibrateMessage->text().contains(c.Says))
            << dialog.CalibrateMessage->text().toStdString();
        EXPECT_EQ(dialog.Settings(), settings);
    }
    QTest::mouseClick(dialog.DefaultsButton, Qt::LeftButton);
    EXPECT_EQ(dialog.Settings(), TSimSettings{});
    EXPECT_TRUE(dialog.CalibrateMessage->text().isEmpty());
}

// The window's 单位… button: a calibration kept by 确定 changes the run, the
// stored units and the line; one dropped by 取消 changes nothing.
TEST(SimWindow, ACalibrationTakesEffectOnOkAndNotOnCancel) {
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "ok" : "cancel");
        TWindow w({u"LT 90"_s}, TFormSimulate::SpeedFastest);
        QTimer::singleShot(0, [keep] {
            auto* dialog = qobject_cast<TFormSimSettings*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->MeasuredForwardEdit->setText(u"235.3"_s);
            dialog->MeasuredTurnEdit->setText(u"45"_s);
            QTest::mouseClick(dialog->CalibrateButton, Qt::LeftButton);
            keep ? dialog->accept() : dialog->reject();
        });
        QTest::mouseClick(w.Form.SettingsButton, Qt::LeftButton);
        QTest::mouseClick(w.Form.RunButton, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !w.Form.Running(); }));
        EXPECT_EQ(w.Form.Settings() == TSimSettings{}, !keep);
        EXPECT_EQ(ReadStoredSimSettings(), w.Form.Settings());
        EXPECT_TRUE(w.Form.PoseLabel->text().contains(keep ? u"朝向 45.0°"_s : u"朝向 90.0°"_s))
            << w.Form.PoseLabel->text().toStdString();
        EXPECT_TRUE(w.Form.UnitsLabel->text().startsWith(
            keep ? u"自定单位：1 个时间单位 = 10 毫秒；前进 100 = 235.3 毫米；左转 90 = 45°"_s
                 : u"默认单位"_s))
            << w.Form.UnitsLabel->text().toStdString();
        w.Form.ApplySettings(TSimSettings{});
    }
}

// Only what differs from the defaults is stored, so a default that changes
// reaches those who never changed it. A group written when every setting
// was stored keeps what was changed; its full speed of 300 mm/s, the old
// default, reads as not set where the motion was never changed.
TEST(SimSettingsStore, StoresOnlyChangesAndReadsTheOldDefaultsAsNotSet) {
    const auto keys = [] {
        const std::unique_ptr<QSettings> store = OpenProgramSettings();
        store->beginGroup(u"simulation"_s);
        return store->childKeys();
    };
    StoreSimSettings(FullSpeed300());
    EXPECT_EQ(keys(), QStringList{u"full_speed_mm_s"_s});
    EXPECT_EQ(ReadStoredSimSettings(), FullSpeed300()) << "chosen now, it stays";
    StoreSimSettings(TSimSettings{});
    EXPECT_TRUE(keys().isEmpty());

    // Every key, as the window wrote them before.
    using TChanged = std::vector<std::pair<const char*, const char*>>;
    const auto oldGroup = [](const TChanged& changed) {
        std::vector<std::pair<QString, QString>> stored{
            {u"time_unit_ms"_s, u"10"_s},       {u"drive_speed"_s, u"200"_s},
            {u"statement_ms"_s, u"1"_s},        {u"wheel_base_mm"_s, u"120"_s},
            {u"full_speed_mm_s"_s, u"300"_s},   {u"tempo_bpm"_s, u"120"_s},
            {u"speech_ms"_s, u"1000"_s}};
        for (const auto& [name, value] : changed) {
            for (auto& entry : stored) {
                if (entry.first == QString::fromLatin1(name))
                    entry.second = QString::fromLatin1(value);
            }
        }
        const std::unique_ptr<QSettings> store = OpenProgramSettings();
        store->remove(u"simulation"_s);
        for (const auto& [name, value] : stored)
            store->setValue(u"simulation/"_s + name, value);
    };
    TSimSettings tempo;
    tempo.TempoBpm = 90;
    TSimSettings squareBefore = FullSpeed300(); // the way round the star
    squareBefore.WheelBaseMm = 269.6;
    TSimSettings slowClock = FullSpeed300();
    slowClock.TimeUnitMs = 20;
    TSimSettings ownSpeed;
    ownSpeed.FullSpeedMmS = 250;
    const struct {
        TChanged Changed;
        TSimSettings Read;
    } cases[] = {
        {{}, TSimSettings{}},
        {{{"tempo_bpm", "90"}}, tempo},
        {{{"wheel_base_mm", "269.6"}}, squareBefore},
        {{{"time_unit_ms", "20"}}, slowClock},
        {{{"full_speed_mm_s", "250"}}, ownSpeed},
    };
    for (const auto& c : cases) {
        oldGroup(c.Changed);
        EXPECT_EQ(ReadStoredSimSettings(), c.Read);
    }
    StoreSimSettings(TSimSettings{});
}

} // namespace
