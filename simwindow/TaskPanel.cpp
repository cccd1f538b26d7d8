/*
 * Shows a task's name, text, time limit and goals, and follows a run's check of them. SetTask
 * fills the labels and the goal list, then calls Restart, which builds a fresh TTaskCheck from a
 * copy of the task carrying the current scene. Observe feeds that check the simulator after each
 * step or frame, and ShowGoals and ShowResult then update the marks and the verdict line. Once the
 * check has finished, Observe ignores further calls until the next Restart, so the verdict stays
 * as it was when the run ended.
 */
#include "simwindow/TaskPanel.h"

#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString Zone(const TTaskGoal& goal) {
    // Puts the zone's name in Chinese quotation marks for the captions, so a zone named 终点 reads
    // “终点”.
    return u"“%1”"_s.arg(QString::fromStdString(goal.Zone));
}

// The goal's mark, drawn so that it shows whatever fonts the machine has.
QIcon MarkIcon(TTaskGoalState state) {
    // The pixmap is 16 by 16 and transparent, and the tick, cross and ring coordinates below are
    // laid out on this grid.
    const int size = 16;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (state) {
    case TTaskGoalState::Met: {
        painter.setPen(QPen(QColor(0x1b, 0x8a, 0x2e), 2.6, Qt::SolidLine, Qt::RoundCap,
                            Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(3, 8.5);
        tick.lineTo(6.5, 12);
        tick.lineTo(13, 4);
        painter.drawPath(tick);
        break;
    }
    case TTaskGoalState::Failed:
        painter.setPen(QPen(QColor(0xc0, 0x10, 0x10), 2.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(4, 4), QPointF(12, 12));
        painter.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case TTaskGoalState::Pending:
        painter.setPen(QPen(QColor(0x90, 0x90, 0x90), 1.6));
        painter.drawEllipse(QPointF(8, 8), 4.5, 4.5);
        break;
    }
    return QIcon(pixmap);
}

} // namespace

// Formats with three decimals, then drops trailing zeros and a bare point. For example, 2500 gives
// "2.500" and then "2.5 秒", while 60000 gives "60.000", then "60.", then "60 秒". The loop stops at
// the point, so zeros in the whole part are kept.
QString TaskSecondsText(std::int64_t ms) {
    QString text = QString::number(double(ms) / 1000.0, 'f', 3);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text + u" 秒"_s;
}

QString TaskGoalCaption(const TTaskGoal& goal) {
    switch (goal.Kind) {
    case TTaskGoal::TKind::Reach:
        // When the goal has a deadline, it goes before the zone, so ByMs 5000 reads "在 5
        // 秒内到达“终点”".
        return goal.ByMs ? u"在 %1内到达%2"_s.arg(TaskSecondsText(*goal.ByMs), Zone(goal))
                         : u"到达%1"_s.arg(Zone(goal));
    case TTaskGoal::TKind::Stay:
        return u"结束时停在%1里"_s.arg(Zone(goal));
    case TTaskGoal::TKind::Avoid:
        return u"不进入%1"_s.arg(Zone(goal));
    case TTaskGoal::TKind::MaxBumps:
        // When no bumps are allowed, the caption says "no bumping" rather than "at most 0 times".
        return goal.Number == 0 ? u"不碰墙"_s : u"碰墙不超过 %1 次"_s.arg(goal.Number);
    case TTaskGoal::TKind::Ended:
        // Any ending other than TSimStop::End is described as finishing after the last line.
        return goal.Ending == TSimStop::End ? u"程序以 END 结束"_s
                                            : u"程序执行完最后一行后结束"_s;
    case TTaskGoal::TKind::Leds:
        return u"结束时 LED 是 %1"_s.arg(goal.Number);
    case TTaskGoal::TKind::Var:
        return u"结束时变量 %1 是 %2"_s.arg(QLatin1Char(goal.Variable)).arg(goal.Number);
    case TTaskGoal::TKind::Said:
        return u"说第 %1 句话"_s.arg(goal.Number);
    case TTaskGoal::TKind::Played:
        return u"播放乐曲"_s;
    }
    return QString();
}

TTaskPanel::TTaskPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(u"TaskPanel"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    NameLabel = new QLabel(this);
    NameLabel->setStyleSheet(u"QLabel { font-weight: bold; font-size: 115%; }"_s);
    NameLabel->setWordWrap(true);
    TextLabel = new QLabel(this);
    TextLabel->setWordWrap(true);
    TextLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LimitLabel = new QLabel(this);
    LimitLabel->setStyleSheet(u"QLabel { color: palette(dark); }"_s);
    GoalList = new QListWidget(this);
    GoalList->setSelectionMode(QAbstractItemView::NoSelection);
    GoalList->setFocusPolicy(Qt::NoFocus);
    GoalList->setWordWrap(true);
    ResultLabel = new QLabel(this);
    ResultLabel->setWordWrap(true);
    ResultLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(NameLabel);
    column->addWidget(TextLabel);
    column->addWidget(LimitLabel);
    column->addWidget(new QLabel(u"目标："_s, this));
    column->addWidget(GoalList);
    column->addWidget(ResultLabel);
    column->addStretch(1);
    setMinimumWidth(200);
    setMaximumWidth(280);
    hide();
}

void TTaskPanel::SetTask(const std::optional<TTask>& task) {
    // The scene is only replaced when there is a task, so clearing the task leaves SceneValue as
    // it was.
    TaskValue = task;
    if (task)
        SceneValue = task->Scene;
    GoalList->clear();
    if (!task) {
        // With no task there is nothing to check, so Over and Passed both return false.
        CheckValue.reset();
        hide();
        return;
    }
    NameLabel->setText(task->Name.empty() ? u"任务"_s
                                          : u"任务：%1"_s.arg(QString::fromStdString(task->Name)));
    TextLabel->setText(QString::fromStdString(task->Text));
    // An empty description hides its label instead of leaving a blank line.
    TextLabel->setVisible(!task->Text.empty());
    LimitLabel->setText(u"时间限制 %1"_s.arg(TaskSecondsText(task->UntilMs)));
    for (const TTaskGoal& goal : task->Goals)
        GoalList->addItem(TaskGoalCaption(goal));
    // Restart draws the marks, so it must come after the list is filled, because ShowGoals only
    // marks rows that exist.
    Restart();
    // As tall as its goals (with their marks), up to a dozen; the result
    // right under them.
    int height = 2 * GoalList->frameWidth() + 4;
    // The height is the frame on both sides plus 4, then each of at most 12 rows counts at least
    // 18 pixels so the 16-pixel mark fits. For example, three rows with a hint of 20 and no
    // spacing give 2·frame+4+60.
    for (int row = 0; row < std::min(GoalList->count(), 12); ++row)
        height += std::max(GoalList->sizeHintForRow(row), 18) + 2 * GoalList->spacing();
    GoalList->setFixedHeight(height);
    show();
}

void TTaskPanel::SetScene(const TScene& scene) {
    SceneValue = scene;
    Restart();
}

// Does nothing when there is no task. Otherwise the check is rebuilt from scratch, so every goal
// is pending again.
void TTaskPanel::Restart() {
    if (!TaskValue)
        return;
    // The goals' zones by name in the scene the robot runs in now.
    TTask task = *TaskValue;
    // Only the check's copy gets the current scene, and TaskValue itself is left unchanged.
    task.Scene = SceneValue;
    CheckValue.emplace(task);
    TimeUp = false;
    Errored = false;
    // Clearing Shown makes ShowGoals redraw every row's mark, not only the rows whose state
    // differs from the previous run.
    Shown.clear();
    ShowGoals();
    ShowResult();
}

void TTaskPanel::Observe(const TSimulator& sim) {
    // A finished check is not fed again, so later frames cannot change its verdict or the flags
    // below.
    if (!CheckValue || CheckValue->Finished())
        return;
    CheckValue->Observe(sim);
    // If the check has finished while the simulator has not, the run was cut off by the task's
    // time limit. That case adds "时间到。" to the failure line.
    TimeUp = CheckValue->Finished() && !sim.Finished();
    // This flag is kept apart from the check, and both Passed and ShowResult refuse a pass while
    // it is set.
    Errored = sim.Finished() && sim.FinishReason() == TSimStop::Error;
    ShowGoals();
    ShowResult();
}

void TTaskPanel::EventsTaken() {
    // Forwards the call only when a check exists.
    if (CheckValue)
        CheckValue->EventsTaken();
}

bool TTaskPanel::Over() const {
    // Returns false when there is no check, so a panel without a task is never over.
    return CheckValue && CheckValue->Finished();
}

bool TTaskPanel::Passed() const {
    return CheckValue && CheckValue->Passed() && !Errored;
}

void TTaskPanel::ShowGoals() {
    if (!CheckValue)
        return;
    const std::vector<TTaskGoalState>& states = CheckValue->States();
    // If nothing has changed since the last call, no item is touched, which keeps per-frame calls
    // cheap.
    if (states == Shown)
        return;
    // The loop is bounded by both the state count and the row count, and only rows whose state
    // changed get a new icon, data and tooltip.
    for (std::size_t i = 0; i < states.size() && int(i) < GoalList->count(); ++i) {
        if (i < Shown.size() && Shown[i] == states[i])
            continue;
        QListWidgetItem* item = GoalList->item(int(i));
        item->setIcon(MarkIcon(states[i]));
        // Stores the state as an int under Qt::UserRole, so it can be read from the item without
        // looking at the icon.
        item->setData(Qt::UserRole, int(states[i]));
        // A failed goal's tooltip adds the check's own reason for that goal.
        item->setToolTip(states[i] == TTaskGoalState::Met      ? u"已达成"_s
                         : states[i] == TTaskGoalState::Failed ? u"没有达成："_s +
                                                                      QString::fromStdString(
                                                                          CheckValue->FailureText(i))
                                                               : u"还没有结果"_s);
    }
    Shown = states;
}

void TTaskPanel::ShowResult() {
    if (!CheckValue)
        return;
    const TTaskCheck& check = *CheckValue;
    QString text;
    QString style;
    if (!check.Finished()) {
        // While the run goes on, this shows the goals met so far out of all goals, for example
        // "已达成 2 / 3 个目标".
        text = u"已达成 %1 / %2 个目标"_s.arg(check.GoalsMet()).arg(check.States().size());
        style = u"QLabel { color: palette(text); }"_s;
    } else if (check.Passed() && !Errored) {
        text = u"任务完成！"_s;
        style = u"QLabel { color: #1b8a2e; font-weight: bold; font-size: 130%; }"_s;
    } else {
        // A runtime error is never a pass, whatever goals were met.
        const QString reason = QString::fromStdString(check.Reason());
        // A time-out puts "时间到。" before the check's reason.
        text = (TimeUp ? u"时间到。"_s : QString()) + u"任务没有完成：%1"_s.arg(reason);
        style = u"QLabel { color: #b00000; font-weight: bold; }"_s;
    }
    // Text and style are only written when they changed, so calling this every frame does not
    // restyle the label each time.
    if (ResultLabel->text() != text)
        ResultLabel->setText(text);
    if (ResultLabel->styleSheet() != style)
        ResultLabel->setStyleSheet(style);
}
