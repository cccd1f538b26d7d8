#include "simwindow/StackPanel.h"
#include "simwindow/WatchPanel.h"
#include "simwindow/frmSimulate.h"

#include "SimTestListing.h"
#include "sim/Simulator.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace simwindow_test;
using namespace Qt::StringLiterals;

namespace {

constexpr int A = 0, B = 1, C = 2, D = 3;

template <class F> bool WaitFor(F done) {
    for (int i = 0; i < 500 && !done(); ++i)
        QTest::qWait(10);
    return done();
}

std::uint32_t Bits(std::initializer_list<int> vars) {
    std::uint32_t bits = 0;
    for (const int v : vars)
        bits |= 1u << v;
    return bits;
}

// The variables the panel lights up, as a mask.
std::uint32_t LitMask(const TWatchPanel& panel) {
    std::uint32_t lit = 0;
    for (int v = 0; v < int(SimVariableCount); ++v) {
        if (panel.Highlighted(v))
            lit |= 1u << v;
    }
    return lit;
}

// Step by step the panel shows each value and lights exactly what the step
// changed: a value set again to what it was is not lit, a first value is,
// even 0, and a jump lights nothing.
TEST(WatchPanel, ShowsTheValuesAndLightsWhatTheStepChanged) {
    TSimulator sim(Lines({u"A=5"_s, u"B=A+1"_s, u"A=5"_s, u"C=0"_s, u"FOR D=1 TO 2"_s, u"NEXT D"_s,
                          u"GOTO 90"_s, u"A=-32768"_s}));
    TWatchPanel panel;
    const std::uint32_t used = Bits({A, B, C, D});
    panel.Show(sim, used, false);
    EXPECT_EQ(panel.ValueText(A), u"0"_s);
    EXPECT_EQ(panel.ValueText(4), QString()) << "E is not in use";
    EXPECT_EQ(LitMask(panel), 0u);
    struct TCase {
        std::uint32_t Lit;
        std::array<const char16_t*, 4> Values; // A to D
    };
    const TCase cases[] = {
        {Bits({A}), {u"5", u"0", u"0", u"0"}},
        {Bits({B}), {u"5", u"6", u"0", u"0"}},
        {0, {u"5", u"6", u"0", u"0"}},
        {Bits({C}), {u"5", u"6", u"0", u"0"}},
        {Bits({D}), {u"5", u"6", u"0", u"1"}},
        {Bits({D}), {u"5", u"6", u"0", u"2"}},  // NEXT D: 2, back to the body
        {Bits({D}), {u"5", u"6", u"0", u"3"}},  // NEXT D: 3, out of the loop
        {0, {u"5", u"6", u"0", u"3"}},          // GOTO
        {Bits({A}), {u"-32768", u"6", u"0", u"3"}},
    };
    sim.Step(); // the header
    int step = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(step++);
        sim.Step();
        panel.Show(sim, used, false);
        EXPECT_EQ(LitMask(panel), c.Lit);
        for (int v = A; v <= D; ++v)
            EXPECT_EQ(panel.ValueText(v), QString::fromUtf16(c.Values[std::size_t(v)])) << v;
    }
    EXPECT_TRUE(panel.Editable());
    sim.Step(); // past the last line
    ASSERT_TRUE(sim.Finished());
    panel.Show(sim, used, false);
    EXPECT_FALSE(panel.Editable()) << "a finished run takes no edits";
    EXPECT_FALSE(panel.Edit(A, u"1"_s));
}

// Running, the highlight follows the values shown from frame to frame and
// is held for a while after the last change, so a fast run does not make
// it flicker; a pause shows the last statement's changes again.
TEST(WatchPanel, WhileRunningAChangeStaysLitForAWhile) {
    TSimulator sim(Lines({u"A=A+1"_s, u"B=7"_s, u"GOTO 20"_s}));
    TWatchPanel panel;
    qint64 now = 1000;
    panel.SetClock([&now] { return now; });
    const std::uint32_t used = Bits({A, B});
    sim.Step(); // the header
    panel.Show(sim, used, true);
    EXPECT_EQ(LitMask(panel), 0u);
    // A frame that ends after the GOTO: A and B changed since the last
    // frame, though the frame's last statement changed nothing.
    sim.RunUntil(sim.TimeMs() + 1'000'000, 3);
    ASSERT_EQ(sim.VariablesChanged(), 0u);
    panel.Show(sim, used, true);
    EXPECT_EQ(LitMask(panel), Bits({A, B}));
    EXPECT_FALSE(panel.Editable());
    // Later frames: A keeps changing and stays lit; B, unchanged since,
    // goes dark once HoldMs has passed.
    now += TWatchPanel::HoldMs - 1;
    sim.RunUntil(sim.TimeMs() + 1'000'000, 3);
    panel.Show(sim, used, true);
    EXPECT_EQ(LitMask(panel), Bits({A, B}));
    now += TWatchPanel::HoldMs;
    sim.RunUntil(sim.TimeMs() + 1'000'000, 3);
    panel.Show(sim, used, true);
    EXPECT_EQ(LitMask(panel), Bits({A}));
    // Paused after the GOTO: nothing lit, and values may be edited.
    panel.Show(sim, used, false);
    EXPECT_EQ(LitMask(panel), 0u);
    EXPECT_TRUE(panel.Editable());
}

// What the pupil types: whole numbers of the variables' range, with the
// signs and digits a Chinese input method gives; the rest is refused with a
// message and emits nothing.
TEST(WatchPanel, TakesWholeNumbersInRangeAndRefusesTheRest) {
    TSimulator sim(Lines({u"A=1"_s}));
    TWatchPanel panel;
    panel.Show(sim, Bits({A}), false);
    QSignalSpy edits(&panel, &TWatchPanel::VariableEdited);
    struct TCase {
        QString Text;
        std::optional<int> Value;
    };
    const TCase cases[] = {
        {u"12"_s, 12},          {u" -32768 "_s, -32768}, {u"+32767"_s, 32767},
        {u"１２"_s, 12},        {u"−7"_s, -7},           {u"－7"_s, -7},
        {u"32768"_s, {}},       {u"-32769"_s, {}},       {u"99999999999999999999"_s, {}},
        {u"abc"_s, {}},         {u"1.5"_s, {}},          {u""_s, {}},
        {u"1 2"_s, {}},         {u"0x10"_s, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        edits.clear();
        EXPECT_EQ(panel.Edit(A, c.Text), c.Value.has_value());
        if (c.Value) {
            ASSERT_EQ(edits.size(), 1);
            EXPECT_EQ(edits[0][0].toInt(), A);
            EXPECT_EQ(edits[0][1].value<std::int16_t>(), *c.Value);
            EXPECT_TRUE(panel.Message().isEmpty());
        } else {
            EXPECT_TRUE(edits.isEmpty());
            EXPECT_TRUE(panel.Message().contains(u"-32768 到 32767"_s)) << panel.Message().toStdString();
        }
    }
    // A variable the program does not use is not there to edit.
    EXPECT_FALSE(panel.Edit(B, u"3"_s));
    EXPECT_TRUE(edits.isEmpty());
}

struct TWindow {
    TFormSimulate Form;
    explicit TWindow(const QStringList& statements) {
        Form.ListingSource = [statements] { return Listing(statements); };
        Form.SetSpeed(TFormSimulate::SpeedNormal);
        Form.show();
        EXPECT_TRUE(Form.Reload());
    }
};

// Paused, a value typed into the table is the run's: the panel shows it and
// the next statement reads it. Running, the same edit is refused and the
// run's value stays.
TEST(WatchPanel, AnEditIsRefusedWhileRunningAndTakenWhilePaused) {
    TWindow w({u"A=1"_s, u"B=A*2"_s, u"WAIT 1"_s, u"GOTO 40"_s});
    TFormSimulate& form = w.Form;
    form.StepClick(); // the header
    form.StepClick();
    ASSERT_EQ(form.Run().Sim().Variable(A), 1);
    EXPECT_TRUE(form.Watch->Highlighted(A));

    // Double-click A's value, type, Enter: as the pupil does it.
    QTableWidget* table = form.Watch->Table;
    const QRect cell = table->visualRect(table->model()->index(0, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    auto* editor = table->findChild<QLineEdit*>(u"VariableEditor"_s);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, u"20"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the table takes Enter's edit on its next turn
    EXPECT_EQ(form.Run().Sim().Variable(A), 20);
    EXPECT_EQ(form.Watch->ValueText(A), u"20"_s);
    EXPECT_TRUE(form.NoticeLog->toPlainText().contains(u"变量 A 改成了 20"_s));
    form.StepClick();
    EXPECT_EQ(form.Run().Sim().Variable(B), 40) << "the next statement reads the new value";
    EXPECT_EQ(form.Watch->ValueText(B), u"40"_s);

    QTest::mouseClick(form.RunButton, Qt::LeftButton);
    ASSERT_TRUE(form.Running());
    // A double-click opens no editor and says why.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_TRUE(form.Watch->Message().contains(u"先按“暂停”"_s)) << form.Watch->Message().toStdString();
    EXPECT_FALSE(form.Watch->Edit(A, u"5"_s));
    EXPECT_FALSE(form.Watch->Message().isEmpty());
    EXPECT_EQ(form.Run().Sim().Variable(A), 20);
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);

    QTest::mouseClick(form.PauseButton, Qt::LeftButton);
    EXPECT_TRUE(form.Watch->Message().isEmpty()) << "the old refusal went with the run";
    EXPECT_TRUE(form.Watch->Edit(A, u"5"_s));
    EXPECT_EQ(form.Run().Sim().Variable(A), 5);
    EXPECT_EQ(form.Watch->ValueText(A), u"5"_s);
}

// GOSUB 50 runs a FOR I with a FOR J inside it: stopped in the inner body,
// the stack shows J, then I, then the call with the row it returns to.
TEST(StackPanel, ShowsANestedForInsideAGosubInnermostFirst) {
    // Lines 20, 30, ... in the listing.
    TSimulator sim(Lines({u"GOSUB 50"_s, u"FD 1"_s, u"END"_s, u"FOR I=1 TO 3"_s, u"FOR J=2 TO 4"_s,
                          u"WAIT 1"_s, u"NEXT J"_s, u"NEXT I"_s, u"RETURN"_s}));
    TStackPanel panel;
    panel.Show(sim);
    EXPECT_EQ(panel.Lines(), QStringList{u"没有进入循环或子程序"_s});
    for (int i = 0; i < 5; ++i)
        sim.Step(); // the header, GOSUB, FOR I, FOR J, WAIT
    panel.Show(sim);
    EXPECT_EQ(panel.Lines(), (QStringList{u"循环（里层在上）"_s,
                                          u"FOR J：现在 2，到 4 为止（第 60 行）"_s,
                                          u"FOR I：现在 1，到 3 为止（第 50 行）"_s,
                                          u"子程序调用（里层在上）"_s,
                                          u"第 20 行 GOSUB → 返回第 30 行 FD 1"_s}));
    // The next round of J shows its value; after the loops and the RETURN
    // the stack is empty again.
    sim.Step(); // NEXT J
    panel.Show(sim);
    EXPECT_EQ(panel.Lines().value(1), u"FOR J：现在 3，到 4 为止（第 60 行）"_s);
    while (sim.CurrentLine() != 9) // RETURN
        ASSERT_EQ(sim.Step(), TSimStop::None);
    panel.Show(sim);
    EXPECT_EQ(panel.Lines(), QStringList{u"没有进入循环或子程序"_s});
}

TEST(StackPanel, ACallFromTheLastLineReturnsToTheEnd) {
    TSimulator sim(Lines({u"GOTO 50"_s, u"WAIT 1"_s, u"RETURN"_s, u"GOSUB 30"_s}));
    TStackPanel panel;
    for (int i = 0; i < 4; ++i)
        sim.Step(); // the header, GOTO, GOSUB, WAIT
    panel.Show(sim);
    EXPECT_EQ(panel.Lines(), (QStringList{u"子程序调用（里层在上）"_s,
                                          u"第 50 行 GOSUB → 返回后程序结束（它是最后一行）"_s}));
}

} // namespace
