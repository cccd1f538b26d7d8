/*
 * A dialog that edits a task, keeping its goals in Goals with one GoalList row per goal at the
 * same index. ShowGoal copies the selected goal into the detail widgets while Showing is set, so
 * their change signals do not write back; ReadGoal copies the widgets back into that goal and
 * refreshes its caption. SetScene stores the scene and settings, refills the zone box and rebuilds
 * the input table from the inputs no sensor drives. Task builds and checks a TTask from the
 * widgets. Save runs Task, makes sure the scene has a file through the callbacks, asks for a
 * target through ChooseFile, writes the task with a relative scene path and reads it back.
 */
#include "simwindow/frmTask.h"

#include "files/UserFile.h"
#include "simwindow/TaskFile.h"
#include "simwindow/TaskPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

using TKind = TTaskGoal::TKind;

// Pairs a goal kind with its caption; the kind is stored as the combo item's data, so the box is
// searched by kind and never by caption position.
struct TKindEntry {
    TKind Kind;
    QString Caption;
};

// The goals in the order the kind box lists them.
const TKindEntry KindEntries[] = {
    {TKind::Reach, u"到达区域"_s},
    {TKind::Stay, u"结束时停在区域里"_s},
    {TKind::Avoid, u"不进入区域"_s},
    {TKind::MaxBumps, u"碰墙次数不超过"_s},
    {TKind::Ended, u"程序正常结束"_s},
    {TKind::Leds, u"结束时 LED 的值"_s},
    {TKind::Var, u"结束时变量的值"_s},
    {TKind::Said, u"说过某句话"_s},
    {TKind::Played, u"播放过乐曲"_s},
};

// The form's row of the time a reach must happen by.
constexpr int ByRow = 2;

// The three kinds that name a zone: they show the zone box, take the first zone when created, and
// Task checks their zone against ZoneNames.
bool IsZoneKind(TKind kind) {
    return kind == TKind::Reach || kind == TKind::Stay || kind == TKind::Avoid;
}

// Every input a task may fix, in the order of the table.
QStringList AllInputs() {
    // Builds PC0 upward, then MIC, then the ADC inputs, then one PIN per port lettered from A; for
    // example, SimPortCount 2 gives PINA and PINB.
    QStringList inputs;
    for (int n = 0; n < SimPcCount; ++n)
        inputs << u"PC%1"_s.arg(n);
    inputs << u"MIC"_s;
    for (int n = 0; n < SimAdcCount; ++n)
        inputs << u"ADC%1"_s.arg(n);
    for (int p = 0; p < SimPortCount; ++p)
        inputs << u"PIN%1"_s.arg(QChar(u'A' + p));
    return inputs;
}

// True when a sensor of the scene's robot reads exactly this input name (the comparison is
// case-sensitive); FillInputs gives such inputs no row.
bool Mounted(const TScene& scene, const QString& input) {
    return std::any_of(scene.Robot.Sensors.begin(), scene.Robot.Sensors.end(),
                       [&](const TSceneSensor& s) { return QString::fromStdString(s.Input) == input; });
}

// The range of a goal's number, as the task file takes it.
std::pair<int, int> NumberRange(TKind kind) {
    // ShowGoal sets NumberBox to this range, so a value outside it cannot be entered; kinds with
    // no number also get the 16-bit signed default.
    switch (kind) {
    case TKind::MaxBumps:
        return {0, 1'000'000};
    case TKind::Said:
        return {0, 32767};
    default:
        return {-32768, 32767};
    }
}

// Text for NumberBox's form label; ShowGoal swaps it when the selected goal changes kind.
QString NumberCaption(TKind kind) {
    switch (kind) {
    case TKind::MaxBumps:
        return u"最多碰墙："_s;
    case TKind::Leds:
        return u"LED 的值："_s;
    case TKind::Var:
        return u"等于："_s;
    case TKind::Said:
        return u"第几句话："_s;
    default:
        return u"值："_s;
    }
}

} // namespace

TFormTask::TFormTask(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"任务"_s);
    auto* column = new QVBoxLayout(this);

    auto* top = new QFormLayout;
    NameEdit = new QLineEdit(this);
    NameEdit->setPlaceholderText(u"例如：开到终点"_s);
    TextEdit = new QPlainTextEdit(this);
    TextEdit->setPlaceholderText(u"告诉学生要做什么，例如：让机器人开进绿色区域，不要碰墙。"_s);
    // Three text lines high plus a little padding.
    TextEdit->setFixedHeight(TextEdit->fontMetrics().lineSpacing() * 3 + 12);
    UntilBox = new QDoubleSpinBox(this);
    UntilBox->setDecimals(3);
    // The lower bound of 0.001 s is 1 ms, the same floor Task checks with UntilMs >= 1.
    UntilBox->setRange(0.001, double(TaskMaxUntilMs) / 1000.0);
    UntilBox->setSuffix(u" 秒"_s);
    UntilBox->setValue(double(TaskDefaultUntilMs) / 1000.0);
    UntilBox->setToolTip(u"运行到这个时间就停下来判断"_s);
    top->addRow(u"名称："_s, NameEdit);
    top->addRow(u"说明："_s, TextEdit);
    top->addRow(u"时间限制："_s, UntilBox);
    column->addLayout(top);

    auto* goalsBox = new QGroupBox(u"目标（都达成才算完成）"_s, this);
    auto* goalsRow = new QHBoxLayout(goalsBox);
    auto* listColumn = new QVBoxLayout;
    GoalList = new QListWidget(goalsBox);
    listColumn->addWidget(GoalList, 1);
    auto* listButtons = new QHBoxLayout;
    AddGoalButton = new QPushButton(u"添加目标"_s, goalsBox);
    RemoveGoalButton = new QPushButton(u"删除目标"_s, goalsBox);
    listButtons->addWidget(AddGoalButton);
    listButtons->addWidget(RemoveGoalButton);
    listColumn->addLayout(listButtons);
    goalsRow->addLayout(listColumn, 1);

    auto* detail = new QWidget(goalsBox);
    GoalForm = new QFormLayout(detail);
    KindBox = new QComboBox(detail);
    for (const TKindEntry& entry : KindEntries)
        KindBox->addItem(entry.Caption, int(entry.Kind));
    ZoneBox = new QComboBox(detail);
    ByCheck = new QCheckBox(u"限时到达"_s, detail);
    ByBox = new QDoubleSpinBox(detail);
    ByBox->setDecimals(3);
    ByBox->setRange(0, double(TaskMaxUntilMs) / 1000.0);
    ByBox->setSuffix(u" 秒内"_s);
    auto* byRow = new QHBoxLayout;
    byRow->addWidget(ByCheck);
    byRow->addWidget(ByBox, 1);
    NumberBox = new QSpinBox(detail);
    VariableBox = new QComboBox(detail);
    // Item n is the letter 'A' + n; ShowGoal and ReadGoal convert with that offset.
    for (char v = 'A'; v <= 'Z'; ++v)
        VariableBox->addItem(QString(QLatin1Char(v)));
    EndingBox = new QComboBox(detail);
    EndingBox->addItem(u"以 END 结束"_s, int(TSimStop::End));
    EndingBox->addItem(u"执行完最后一行后结束"_s, int(TSimStop::LastLine));
    GoalHint = new QLabel(detail);
    GoalHint->setWordWrap(true);
    GoalHint->setStyleSheet(u"QLabel { color: palette(dark); }"_s);
    GoalForm->addRow(u"目标："_s, KindBox);
    GoalForm->addRow(u"区域："_s, ZoneBox);
    // This row has no label and holds a layout, so ShowGoal hides it by its index ByRow (row 2,
    // after 目标 and 区域); reordering these addRow calls means changing ByRow.
    GoalForm->addRow(QString(), byRow);
    GoalForm->addRow(u"变量："_s, VariableBox);
    GoalForm->addRow(u"值："_s, NumberBox);
    GoalForm->addRow(u"结束方式："_s, EndingBox);
    GoalForm->addRow(GoalHint);
    goalsRow->addWidget(detail, 1);
    column->addWidget(goalsBox, 1);

    auto* inputsBox = new QGroupBox(u"固定输入（没有接传感器的输入，运行时学生不能改）"_s, this);
    auto* inputsColumn = new QVBoxLayout(inputsBox);
    InputTable = new QTableWidget(0, 2, inputsBox);
    InputTable->setHorizontalHeaderLabels({u"输入"_s, u"固定为"_s});
    InputTable->verticalHeader()->hide();
    InputTable->horizontalHeader()->setStretchLastSection(true);
    InputTable->setSelectionMode(QAbstractItemView::NoSelection);
    InputTable->setMaximumHeight(150);
    inputsColumn->addWidget(InputTable);
    column->addWidget(inputsBox);

    ProblemLabel = new QLabel(this);
    ProblemLabel->setObjectName(u"TaskProblem"_s);
    ProblemLabel->setWordWrap(true);
    ProblemLabel->setStyleSheet(u"QLabel { color: #b00000; }"_s);
    ProblemLabel->hide();
    column->addWidget(ProblemLabel);
    Buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    Buttons->button(QDialogButtonBox::Save)->setText(u"保存任务…"_s);
    Buttons->button(QDialogButtonBox::Cancel)->setText(u"取消"_s);
    column->addWidget(Buttons);

    // Default callbacks; they are public members, so a caller can replace them, for example to
    // answer without a modal box.
    AskSaveScene = [this](const QString& question) {
        return QMessageBox::question(this, u"保存场景"_s, question) == QMessageBox::Yes;
    };
    ChooseFile = [this](const QString& suggested) {
        QString file = QFileDialog::getSaveFileName(this, u"保存任务"_s, suggested,
                                                    u"任务文件 (*.json)"_s);
        // Adds .json only when the name has no suffix: "task" becomes "task.json", while
        // "task.txt" is kept as it is.
        if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
            file += u".json"_s;
        return file;
    };

    connect(AddGoalButton, &QPushButton::clicked, this, [this] { AddGoal(); });
    connect(RemoveGoalButton, &QPushButton::clicked, this, [this] { RemoveGoal(); });
    connect(GoalList, &QListWidget::currentRowChanged, this, [this] { ShowGoal(); });
    connect(KindBox, &QComboBox::currentIndexChanged, this, [this] {
        // ShowGoal sets KindBox's index in code; without this guard, selecting a goal would reset
        // it to its kind's first values.
        if (Showing)
            return;
        const int row = GoalList->currentRow();
        if (row < 0)
            return;
        // A goal of another kind starts from that kind's first values.
        TTaskGoal goal;
        goal.Kind = TKind(KindBox->currentData().toInt());
        if (IsZoneKind(goal.Kind) && !ZoneNames().isEmpty())
            goal.Zone = ZoneNames().front().toStdString();
        // A switch between zone kinds keeps the chosen zone, so a Reach goal on zone "B" that
        // becomes Avoid stays on "B"; every other field goes back to its default.
        if (IsZoneKind(goal.Kind) && IsZoneKind(Goals[size_t(row)].Kind))
            goal.Zone = Goals[size_t(row)].Zone;
        Goals[size_t(row)] = goal;
        GoalList->item(row)->setText(TaskGoalCaption(goal));
        ShowGoal();
    });
    // Each detail edit writes straight into the selected goal; ReadGoal itself returns while
    // Showing is set.
    for (QComboBox* box : {ZoneBox, VariableBox, EndingBox})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { ReadGoal(); });
    connect(ByCheck, &QCheckBox::toggled, this, [this] { ReadGoal(); });
    connect(ByBox, &QDoubleSpinBox::valueChanged, this, [this] { ReadGoal(); });
    connect(NumberBox, &QSpinBox::valueChanged, this, [this] { ReadGoal(); });
    // A value is set once its input is ticked.
    connect(InputTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Only column 0 is checkable. SetFixedInput depends on this handler to enable the value
        // box when it ticks a row.
        if (item->column() != 0)
            return;
        if (QWidget* value = InputTable->cellWidget(item->row(), 1))
            value->setEnabled(item->checkState() == Qt::Checked);
    });
    connect(Buttons, &QDialogButtonBox::accepted, this, [this] {
        // The dialog closes only on a successful save; on failure the reason stays shown and the
        // dialog stays open.
        if (Save())
            accept();
    });
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    resize(620, 640);
    // With no goals, this disables the kind box, hides the detail rows and shows the first hint.
    ShowGoal();
}

// Drops empty names and later duplicates and keeps the first order: zones "A", "", "B", "A" give
// A, B.
QStringList TFormTask::ZoneNames() const {
    QStringList names;
    for (const TSceneZone& zone : SceneValue.Zones) {
        const QString name = QString::fromStdString(zone.Name);
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names;
}

void TFormTask::SetScene(const TScene& scene, const TSimSettings& settings) {
    SceneValue = scene;
    SettingsValue = settings;
    {
        // Blocked, so that clearing and refilling does not run ReadGoal and overwrite the current
        // goal's zone with the first name or with nothing; ShowGoal then reselects the goal's own
        // zone.
        const QSignalBlocker blocker(ZoneBox);
        ZoneBox->clear();
        ZoneBox->addItems(ZoneNames());
    }
    FillInputs();
    ShowGoal();
}

void TFormTask::FillInputs() {
    // Rebuilds every row, so earlier ticks and values are lost; callers set fixed inputs only
    // after this.
    InputTable->setRowCount(0);
    for (const QString& input : AllInputs()) {
        if (Mounted(SceneValue, input))
            continue;
        const int row = InputTable->rowCount();
        InputTable->insertRow(row);
        auto* name = new QTableWidgetItem(input);
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        name->setCheckState(Qt::Unchecked);
        InputTable->setItem(row, 0, name);
        auto* value = new QSpinBox(InputTable);
        value->setRange(-32768, 32767);
        value->setEnabled(false);
        InputTable->setCellWidget(row, 1, value);
    }
}

// Matches names ignoring case ("pinb" finds PINB). Returns false when no row exists, meaning the
// input is mounted or unknown. With no value, the row is unticked and its spin box keeps its
// number.
bool TFormTask::SetFixedInput(const QString& input, std::optional<int> value) {
    for (int row = 0; row < InputTable->rowCount(); ++row) {
        QTableWidgetItem* name = InputTable->item(row, 0);
        if (name->text().compare(input, Qt::CaseInsensitive) != 0)
            continue;
        auto* box = qobject_cast<QSpinBox*>(InputTable->cellWidget(row, 1));
        if (value)
            box->setValue(*value);
        name->setCheckState(value ? Qt::Checked : Qt::Unchecked);
        return true;
    }
    return false;
}

void TFormTask::SetTask(const TTask& task) {
    // Must come first: it rebuilds the zone box and the input table, which would wipe zones or
    // inputs set before it.
    SetScene(task.Scene, task.Settings);
    NameEdit->setText(QString::fromStdString(task.Name));
    TextEdit->setPlainText(QString::fromStdString(task.Text));
    UntilBox->setValue(double(task.UntilMs) / 1000.0);
    for (const auto& [input, value] : task.Inputs)
        SetFixedInput(QString::fromStdString(input), value);
    // Goals is assigned before the list changes, so the ShowGoal calls that the row signals
    // trigger read the new goals.
    Goals = task.Goals;
    GoalList->clear();
    for (const TTaskGoal& goal : Goals)
        GoalList->addItem(TaskGoalCaption(goal));
    GoalList->setCurrentRow(Goals.empty() ? -1 : 0);
    ShowGoal();
}

void TFormTask::AddGoal(TKind kind) {
    TTaskGoal goal;
    goal.Kind = kind;
    // With no zones the goal gets an empty zone, which Task refuses until a zone exists.
    if (IsZoneKind(kind) && !ZoneNames().isEmpty())
        goal.Zone = ZoneNames().front().toStdString();
    Goals.push_back(goal);
    GoalList->addItem(TaskGoalCaption(goal));
    GoalList->setCurrentRow(GoalList->count() - 1);
    ShowGoal();
}

void TFormTask::RemoveGoal() {
    const int row = GoalList->currentRow();
    if (row < 0)
        return;
    // The vector and the list lose the same row, so indexes stay aligned.
    Goals.erase(Goals.begin() + row);
    delete GoalList->takeItem(row);
    ShowGoal();
}

void TFormTask::ShowGoal() {
    const int row = GoalList->currentRow();
    const bool any = row >= 0 && row < int(Goals.size());
    RemoveGoalButton->setEnabled(any);
    // Set while the widgets are filled, so their signals neither rewrite the goal nor reset its
    // kind.
    Showing = true;
    // With nothing selected, a default goal fills the widgets, so they still hold valid values.
    const TTaskGoal goal = any ? Goals[size_t(row)] : TTaskGoal{};
    KindBox->setEnabled(any);
    KindBox->setCurrentIndex(KindBox->findData(int(goal.Kind)));
    const bool zone = any && IsZoneKind(goal.Kind);
    const bool number = any && (goal.Kind == TKind::MaxBumps || goal.Kind == TKind::Leds ||
                                goal.Kind == TKind::Var || goal.Kind == TKind::Said);
    GoalForm->setRowVisible(ZoneBox, zone);
    GoalForm->setRowVisible(ByRow, any && goal.Kind == TKind::Reach);
    GoalForm->setRowVisible(VariableBox, any && goal.Kind == TKind::Var);
    GoalForm->setRowVisible(NumberBox, number);
    GoalForm->setRowVisible(EndingBox, any && goal.Kind == TKind::Ended);
    // findText gives -1 when the goal's zone is not in the scene, leaving the box empty.
    ZoneBox->setCurrentIndex(ZoneBox->findText(QString::fromStdString(goal.Zone)));
    ByCheck->setChecked(goal.ByMs.has_value());
    ByBox->setEnabled(goal.ByMs.has_value());
    // Milliseconds to seconds: 2500 shows as 2.5.
    ByBox->setValue(double(goal.ByMs.value_or(0)) / 1000.0);
    VariableBox->setCurrentIndex(goal.Variable - 'A');
    const auto [low, high] = NumberRange(goal.Kind);
    // The range is set before the value; otherwise a Var value of -5 shown after a Said goal would
    // be clamped to that goal's lower bound of 0.
    NumberBox->setRange(low, high);
    NumberBox->setValue(int(goal.Number));
    if (auto* label = qobject_cast<QLabel*>(GoalForm->labelForField(NumberBox)))
        label->setText(NumberCaption(goal.Kind));
    EndingBox->setCurrentIndex(EndingBox->findData(int(goal.Ending)));
    QString hint;
    if (!any)
        hint = u"点“添加目标”，再选目标的种类。"_s;
    else if (zone && ZoneNames().isEmpty())
        hint = u"场景里没有区域：先在模拟窗口“编辑场景”里画一个区域，或选别的目标。"_s;
    else if (goal.Kind == TKind::Leds)
        hint = u"最后一条 LED 语句的值（灯是低电平点亮的，和 LED 对话框一样）。"_s;
    else if (goal.Kind == TKind::Said)
        hint = u"语音文件里的第几句话（VOICEX）。"_s;
    else if (goal.Kind == TKind::Played)
        hint = u"程序演奏过一个不是休止的音。"_s;
    GoalHint->setText(hint);
    GoalHint->setVisible(!hint.isEmpty());
    Showing = false;
}

void TFormTask::ReadGoal() {
    const int row = GoalList->currentRow();
    if (Showing || row < 0 || row >= int(Goals.size()))
        return;
    TTaskGoal& goal = Goals[size_t(row)];
    // Only the fields that matter for the goal's kind are written; the others keep their values.
    if (IsZoneKind(goal.Kind))
        goal.Zone = ZoneBox->currentText().toStdString();
    // Cleared every time, so unticking ByCheck or leaving Reach removes the deadline.
    goal.ByMs.reset();
    if (goal.Kind == TKind::Reach && ByCheck->isChecked())
        goal.ByMs = std::int64_t(std::llround(ByBox->value() * 1000.0));
    ByBox->setEnabled(ByCheck->isChecked());
    if (goal.Kind == TKind::Var)
        goal.Variable = char('A' + std::max(0, VariableBox->currentIndex()));
    if (goal.Kind == TKind::MaxBumps || goal.Kind == TKind::Leds || goal.Kind == TKind::Var ||
        goal.Kind == TKind::Said)
        goal.Number = NumberBox->value();
    if (goal.Kind == TKind::Ended)
        goal.Ending = TSimStop(EndingBox->currentData().toInt());
    GoalList->item(row)->setText(TaskGoalCaption(goal));
}

std::optional<TTask> TFormTask::Task(QString& problem) const {
    TTask task;
    task.Name = NameEdit->text().trimmed().toStdString();
    task.Text = TextEdit->toPlainText().trimmed().toStdString();
    task.Scene = SceneValue;
    task.Settings = SettingsValue;
    // Rounded to milliseconds, as with ByMs.
    task.UntilMs = std::int64_t(std::llround(UntilBox->value() * 1000.0));
    task.Goals = Goals;
    // The checks run in order (name, time, at least one goal, each goal's zone, then its
    // deadline), and the first failure is returned.
    if (task.Name.empty()) {
        problem = u"请给任务起一个名称。"_s;
        return std::nullopt;
    }
    if (task.UntilMs < 1 || task.UntilMs > TaskMaxUntilMs) {
        // Integer division gives the limit in whole seconds.
        problem = u"时间限制应在 0.001 到 %1 秒之间。"_s.arg(TaskMaxUntilMs / 1000);
        return std::nullopt;
    }
    if (Goals.empty()) {
        problem = u"至少要有一个目标：点“添加目标”。"_s;
        return std::nullopt;
    }
    const QStringList zones = ZoneNames();
    for (std::size_t i = 0; i < Goals.size(); ++i) {
        const TTaskGoal& goal = Goals[i];
        // Goals are numbered from 1 in the message.
        const QString which = u"第 %1 个目标（%2）："_s.arg(i + 1).arg(TaskGoalCaption(goal));
        if (IsZoneKind(goal.Kind) && !zones.contains(QString::fromStdString(goal.Zone))) {
            problem = which + (zones.isEmpty() ? u"场景里没有区域，先在“编辑场景”里画一个。"_s
                                               : u"请选一个场景里的区域。"_s);
            return std::nullopt;
        }
        // A deadline equal to the limit is allowed; 5000 ms against a 3000 ms limit is refused.
        if (goal.ByMs && *goal.ByMs > task.UntilMs) {
            problem = which + u"限时 %1 超过了任务的时间限制 %2。"_s.arg(
                                  TaskSecondsText(*goal.ByMs), TaskSecondsText(task.UntilMs));
            return std::nullopt;
        }
    }
    // Only ticked rows become inputs; the spin box range of -32768 to 32767 fits int16.
    for (int row = 0; row < InputTable->rowCount(); ++row) {
        const QTableWidgetItem* name = InputTable->item(row, 0);
        if (name->checkState() != Qt::Checked)
            continue;
        const auto* box = qobject_cast<const QSpinBox*>(InputTable->cellWidget(row, 1));
        task.Inputs.emplace_back(name->text().toStdString(), std::int16_t(box->value()));
    }
    // ScenePath is still empty here; Save fills it in once the target file is known.
    return task;
}

QString TFormTask::Problem() const {
    return ProblemLabel->text();
}

void TFormTask::ShowProblem(const QString& problem) {
    ProblemLabel->setText(problem);
    // An empty problem hides the label.
    ProblemLabel->setVisible(!problem.isEmpty());
}

bool TFormTask::Save() {
    QString problem;
    std::optional<TTask> task = Task(problem);
    if (!task) {
        ShowProblem(problem);
        return false;
    }
    if (SceneFile.isEmpty()) {
        // The task names its scene by the scene's file: one never saved is
        // saved first.
        if (!AskSaveScene || !SaveScene ||
            !AskSaveScene(u"任务要和它的场景放在一起，场景还没有保存成文件。现在保存场景吗？"_s)) {
            // This is reached when either callback is unset or the answer is no.
            ShowProblem(u"场景还没有保存成文件，任务没有保存。"_s);
            return false;
        }
        // Kept, so a second Save in the same dialog does not ask again.
        SceneFile = SaveScene();
        if (SceneFile.isEmpty()) {
            ShowProblem(u"场景没有保存，任务也没有保存。"_s);
            return false;
        }
    }
    const QFileInfo scene(SceneFile);
    // Without a known task file, the suggestion is the task name in the scene's folder, with
    // characters that filenames reject replaced by _, so "a/b:c" becomes "a_b_c.json".
    QString suggested = TaskFile;
    if (suggested.isEmpty()) {
        QString name = QString::fromStdString(task->Name);
        name.replace(QRegularExpression(u"[\\\\/:*?\"<>|]"_s), u"_"_s);
        suggested = scene.absoluteDir().absoluteFilePath(name + u".json"_s);
        // When that path is the scene file itself, _任务 is added to the name.
        if (QFileInfo(suggested) == scene)
            suggested = scene.absoluteDir().absoluteFilePath(name + u"_任务.json"_s);
    }
    // A missing ChooseFile counts as a cancel; a cancel returns false with no message.
    const QString file = ChooseFile ? ChooseFile(suggested) : QString();
    if (file.isEmpty())
        return false;
    const QFileInfo target(file);
    // QFileInfo equality compares the paths, so the task can never overwrite its scene.
    if (target == scene) {
        ShowProblem(u"不能把任务存到它的场景文件上，请换一个文件名。"_s);
        return false;
    }
    // Relative to the task's folder with forward slashes: a task in /x/tasks and a scene at
    // /x/scene.json give "../scene.json".
    task->ScenePath =
        QDir::fromNativeSeparators(target.absoluteDir().relativeFilePath(scene.absoluteFilePath()))
            .toStdString();
    try {
        WriteTaskFile(file, *task);
    } catch (const EUserFileError& e) {
        ShowProblem(u"任务没有保存：%1"_s.arg(e.Message()));
        return false;
    }
    // Read back as grade reads it, so a task that saved is one that runs.
    QString error;
    if (!ReadTaskFile(file, error)) {
        ShowProblem(u"任务保存了，但读不回来：%1"_s.arg(error));
        return false;
    }
    ShowProblem(QString());
    // Set only after the write and the read-back both succeed.
    SavedFileValue = target.absoluteFilePath();
    return true;
}
