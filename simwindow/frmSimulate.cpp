/*
 * The window that previews a compiled listing on a simulated robot. The listing comes from
 * ListingSource and is loaded into SimRun; a precise timer then advances it frame by frame. After
 * each frame or step, the simulator's events (notes, speech, notices) are taken, errors are
 * reported, and ShowState redraws labels, lamps, dials, ports, variables, stack, timeline and
 * floor. A scene can come from the examples, a file, the floor editor or the robot dialog, and
 * every one passes through SetScene, which rebuilds the world, restarts the run and greys the
 * inputs a scene sensor drives. ReadInputs merges hand-set inputs with task inputs. The timeline
 * lets the pupil look back and continue from a past moment, and the signals RunCleared,
 * TimelineMoved and RunCutAt keep the plot panel in step with this.
 */
#include "simwindow/frmSimulate.h"

#include "audio/NotePlayer.h"
#include "blocks/controls/LedLamp.h"
#include "gbk/GbkText.h"
#include "sim/SimListing.h"
#include "files/UserFile.h"
#include "sim/SimWorld.h"
#include "simwindow/PlotPanel.h"
#include "simwindow/SceneEditor.h"
#include "simwindow/SceneExamples.h"
#include "simwindow/SceneFile.h"
#include "simwindow/ServoDial.h"
#include "simwindow/SimFloor.h"
#include "simwindow/SimSettingsStore.h"
#include "simwindow/SimSpeech.h"
#include "simwindow/SimText.h"
#include "simwindow/StackPanel.h"
#include "simwindow/WatchPanel.h"
#include "simwindow/SimTimelineBar.h"
#include "simwindow/frmSceneRobot.h"
#include "simwindow/frmSimSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Highest value of the analog sliders (a 10-bit converter).
constexpr int SliderMax = 1023;

// ShowState sets every label on each frame; the comparison skips the call when the text is
// unchanged.
void SetText(QLabel* label, const QString& text) {
    if (label->text() != text)
        label->setText(text);
}

// The line under the floor: what the units make of FD and LT, so that a
// teacher sees why the preview differs from the robot, then every unit.
QString UnitsText(const TSimSettings& settings) {
    return u"%1。真机走得不一样时，可在“单位…”里按真机校准。\n单位（假设）：%2"_s.arg(
        SimUnitsMeaning(settings), SimSettingsSummary(settings));
}

// One decimal, never "-0.0".
QString OneDecimal(double value) {
    // Rounds to tenths first: 12.34 gives 12.3 and -0.04 gives -0.0.
    double rounded = std::round(value * 10.0) / 10.0;
    // -0.0 compares equal to 0.0, so this assignment replaces a negative zero with a plain one
    // before formatting, and "-0.0" never appears.
    if (rounded == 0.0)
        rounded = 0.0;
    return QString::number(rounded, 'f', 1);
}

// "中音1", "休止" for a rest.
QString NoteName(int midi) {
    // MIDI 0 stands for a rest.
    if (midi == 0)
        return u"休止"_s;
    static const QString octaves[] = {u"低音"_s, u"中音"_s, u"高音"_s, u"倍高音"_s};
    // Keys 1 to KeyboardKeyCount are searched for the one with this MIDI number, and the name is
    // built from its octave word and degree.
    for (int key = 1; key <= KeyboardKeyCount; ++key) {
        if (KeyMidi(key) == midi)
            return octaves[KeyOctave(key)] + QString::number(KeyDegree(key));
    }
    // A note that no key produces is shown by its MIDI number.
    return u"MIDI %1"_s.arg(midi);
}

// The sensor the scene's robot has on an input ("PC0", "MIC", "ADC3"), if any.
const TSceneSensor* SensorOn(const TScene& scene, std::string_view input) {
    // Gives the first sensor found on the input, or nullptr when none is mounted there.
    for (const TSceneSensor& sensor : scene.Robot.Sensors) {
        if (sensor.Input == input)
            return &sensor;
    }
    return nullptr;
}

std::string PcName(int n) {
    return "PC" + std::to_string(n);
}

std::string AdcName(int n) {
    return "ADC" + std::to_string(n);
}

// What the sensor panel says of a mounted input: which sensor and where.
QString MountedTip(const TSceneSensor& sensor) {
    // AtMm.X is the distance to the right and AtMm.Y the distance forward, both shown to one
    // decimal.
    return u"%1 接着%2（向右 %3 毫米，向前 %4 毫米）\n读数来自场景，不能手动设置；"
           u"在“场景 > 机器人…”里可以改"_s.arg(QString::fromStdString(sensor.Input),
                                                  SceneSensorKindCaption(sensor.Kind),
                                                  OneDecimal(sensor.AtMm.X),
                                                  OneDecimal(sensor.AtMm.Y));
}

// The example scenes live in the resources under this folder.
const QString ExampleSceneFolder = u":/scenes"_s;

QString StopText(TSimStop stop) {
    switch (stop) {
    case TSimStop::End:
        return u"程序结束（END）"_s;
    case TSimStop::LastLine:
        return u"程序结束（运行完最后一行）"_s;
    case TSimStop::Error:
        return u"出错，已停止"_s;
    default:
        // Stops other than the three endings give no text; ShowState asks only once the run has
        // finished.
        return QString();
    }
}

} // namespace

TFormSimulate::TFormSimulate(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(u"模拟运行"_s);
    resize(1000, 720);
    // The settings are read before the scene and listing are loaded, since SetScene passes
    // SettingsValue on to SimRun.SetWorld.
    SettingsValue = ReadStoredSimSettings();

    auto* column = new QVBoxLayout(this);
    MakeSceneMenu();
    MakeTaskMenu();
    // Both menus are filled before the bar is handed to the layout.
    column->setMenuBar(MenuBar);
    auto* controls = new QHBoxLayout;
    RunButton = new QPushButton(u"运行"_s, this);
    PauseButton = new QPushButton(u"暂停"_s, this);
    StepButton = new QPushButton(u"单步"_s, this);
    ResetButton = new QPushButton(u"复位"_s, this);
    RunButton->setToolTip(u"从当前位置接着运行 (F5)"_s);
    StepButton->setToolTip(u"运行一条语句 (F10)"_s);
    ResetButton->setToolTip(u"回到开始，重新读入程序清单"_s);
    RunButton->setShortcut(QKeySequence(Qt::Key_F5));
    StepButton->setShortcut(QKeySequence(Qt::Key_F10));
    SpeedBox = new QComboBox(this);
    SpeedBox->addItems({u"速度 ×1"_s, u"速度 ×4"_s, u"尽快"_s});
    SettingsButton = new QPushButton(u"单位…"_s, this);
    for (QWidget* w : std::initializer_list<QWidget*>{RunButton, PauseButton, StepButton,
                                                      ResetButton, SpeedBox})
        controls->addWidget(w);
    controls->addStretch(1);
    EditSceneButton = new QPushButton(u"编辑场景"_s, this);
    controls->addWidget(EditSceneButton);
    controls->addWidget(SettingsButton);
    column->addLayout(controls);

    StatusLabel = new QLabel(this);
    PoseLabel = new QLabel(this);
    LineLabel = new QLabel(this);
    LineLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Long figures (hours of a fast run, millions of statements) wrap
    // instead of widening the window past a small screen.
    StatusLabel->setWordWrap(true);
    PoseLabel->setWordWrap(true);
    auto* stateRow = new QHBoxLayout;
    stateRow->addWidget(StatusLabel, 3);
    stateRow->addSpacing(16);
    stateRow->addWidget(PoseLabel, 2);
    column->addLayout(stateRow);
    // The scene's name on the row of the statement, which is short: on the
    // row of the buttons a long name made the window wider than a small
    // screen.
    SceneLabel = new QLabel(this);
    SceneLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* lineRow = new QHBoxLayout;
    lineRow->addWidget(LineLabel, 1);
    lineRow->addWidget(SceneLabel);
    column->addLayout(lineRow);

    ErrorLabel = new QLabel(this);
    ErrorLabel->setWordWrap(true);
    ErrorLabel->setStyleSheet(u"QLabel { color: #b00000; font-weight: bold; }"_s);
    ErrorLabel->hide();
    column->addWidget(ErrorLabel);
    SceneMessageLabel = new QLabel(this);
    SceneMessageLabel->setObjectName(u"SceneMessage"_s);
    SceneMessageLabel->setWordWrap(true);
    SceneMessageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SceneMessageLabel->setStyleSheet(u"QLabel { color: #b00000; }"_s);
    SceneMessageLabel->hide();
    column->addWidget(SceneMessageLabel);

    auto* middle = new QHBoxLayout;
    Floor = new TSimFloor(this);
    Floor->SetRun(&SimRun);
    // MakeSceneEditing connects to Floor and EditSceneButton, so both must exist first; its edit
    // bar sits above the floor row.
    column->addWidget(MakeSceneEditing());
    middle->addWidget(Floor, 1);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(MakeInstruments());
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With horizontal scrolling off, the area must be as wide as the instruments ask, plus room
    // for the vertical scroll bar.
    scroll->setMinimumWidth(scroll->widget()->sizeHint().width() + 20);
    middle->addWidget(scroll);
    column->addLayout(middle, 1);
    // The task panel goes first in the row, left of the floor.
    middle->insertWidget(0, MakeTaskPanel());
    // MakeTimeline connects Floor's TrailClicked, so it must follow the floor's creation.
    column->addWidget(MakeTimeline());

    UnitsLabel = new QLabel(this);
    UnitsLabel->setWordWrap(true);
    UnitsLabel->setStyleSheet(u"QLabel { color: palette(dark); }"_s);
    column->addWidget(UnitsLabel);
    NoticeLog = new QPlainTextEdit(this);
    NoticeLog->setReadOnly(true);
    // Only the last 200 notices are kept.
    NoticeLog->setMaximumBlockCount(200);
    // The height fits three lines of text plus room for the frame.
    NoticeLog->setFixedHeight(NoticeLog->fontMetrics().lineSpacing() * 3 + 12);
    NoticeLog->setPlaceholderText(u"模拟器的提示显示在这里"_s);
    column->addWidget(NoticeLog);

    Ticker = new QTimer(this);
    Ticker->setTimerType(Qt::PreciseTimer);
    Ticker->setInterval(FrameIntervalMs);
    // restart returns the milliseconds since the previous frame (RunClick starts the clock), and
    // Frame turns them into simulated time.
    connect(Ticker, &QTimer::timeout, this, [this] { Frame(FrameClock.restart()); });
    Player = new TNotePlayer(this);
    Speech = new TSimSpeech(this);

    connect(RunButton, &QPushButton::clicked, this, [this] { RunClick(); });
    connect(PauseButton, &QPushButton::clicked, this, [this] { PauseClick(); });
    connect(StepButton, &QPushButton::clicked, this, [this] { StepClick(); });
    connect(ResetButton, &QPushButton::clicked, this, [this] { ResetClick(); });
    connect(SettingsButton, &QPushButton::clicked, this, [this] { SettingsClick(); });
    // Leaving normal speed silences what is already playing; coming back starts nothing until new
    // notes or speech arrive.
    connect(SpeedBox, &QComboBox::currentIndexChanged, this, [this] {
        // Sound and speech only make sense at the robot's own pace.
        if (SpeedBox->currentIndex() != SpeedNormal) {
            Player->Stop();
            Speech->Stop();
        }
    });

    Plot = new TPlotPanel(this);
    PlotButton = new QPushButton(u"曲线图"_s, this);
    PlotButton->setToolTip(u"画出变量和输入随时间的变化，可导出 CSV"_s);
    controls->insertWidget(controls->indexOf(EditSceneButton), PlotButton);
    // Every statement executed is added to the plot's record.
    SimRun.OnStatement = [this](const TSimulator& sim) { Plot->Record().Add(sim); };
    // While nothing is loaded, the plot's live time is 0.
    Plot->LiveTime = [this] { return SimRun.Loaded() ? qint64(SimRun.Sim().TimeMs()) : qint64(0); };
    connect(this, &TFormSimulate::RunCleared, Plot, [this] {
        // The plot restarts from the loaded simulator whenever the run is cleared.
        if (SimRun.Loaded())
            Plot->Start(SimRun.Sim());
    });
    // The cursor stands at the moment the timeline shows; a run continued
    // from an earlier moment keeps its record up to there.
    connect(this, &TFormSimulate::TimelineMoved, Plot, &TPlotPanel::SetCursorMs);
    connect(this, &TFormSimulate::RunCutAt, Plot, &TPlotPanel::TruncateAfter);
    connect(PlotButton, &QPushButton::clicked, this, [this] {
        Plot->show();
        Plot->raise();
        Plot->activateWindow();
    });

    SetText(UnitsLabel, UnitsText(SettingsValue));
    // The scene is reopened before the task: opening a scene goes through TakeScene, which closes
    // any task, so the reverse order would lose the stored task.
    ReopenStoredScene();
    ReopenStoredTask();
    UpdateButtons();
    ShowState();
}

TFormSimulate::~TFormSimulate() = default;

void TFormSimulate::MakeSceneMenu() {
    MenuBar = new QMenuBar(this);
    SceneMenu = MenuBar->addMenu(u"场景(&S)"_s);
    SceneMenu->setObjectName(u"SceneMenu"_s);
    SceneMenu->setToolTipsVisible(true);
    for (const TSceneExample& example : SceneExamples()) {
        QAction* action = SceneMenu->addAction(example.Title);
        action->setToolTip(u"示例场景；配套的程序在主窗口“帮助 > 示例 > %1”"_s.arg(example.Program));
        const QString title = example.Title;
        // The title is copied into the lambda and looked up again when the action is triggered.
        connect(action, &QAction::triggered, this, [this, title] { OpenExampleScene(title); });
        ExampleSceneActions << action;
    }
    SceneMenu->addSeparator();
    NewSceneAction = SceneMenu->addAction(u"新建场景"_s);
    NewSceneAction->setToolTip(u"空地面：没有线、墙、区域和光源，机器人没有传感器"_s);
    OpenSceneAction = SceneMenu->addAction(u"打开场景…"_s);
    SaveSceneAction = SceneMenu->addAction(u"保存场景"_s);
    SaveSceneAsAction = SceneMenu->addAction(u"另存场景…"_s);
    SceneMenu->addSeparator();
    RobotAction = SceneMenu->addAction(u"机器人…"_s);
    RobotAction->setToolTip(u"机器人的起点、大小和传感器"_s);
    connect(NewSceneAction, &QAction::triggered, this, [this] { NewScene(); });
    connect(OpenSceneAction, &QAction::triggered, this, [this] { OpenSceneClick(); });
    connect(SaveSceneAction, &QAction::triggered, this, [this] { SaveSceneClick(); });
    connect(SaveSceneAsAction, &QAction::triggered, this, [this] { SaveSceneAsClick(); });
    connect(RobotAction, &QAction::triggered, this, [this] { RobotClick(); });
}

void TFormSimulate::SetScene(const TScene& scene, const QString& path) {
    // Any run is stopped before the world is replaced; OpenedScene is left as it is, so an edit
    // made through here shows as unsaved.
    StopRunning();
    SceneValue = scene;
    ScenePathValue = path;
    // The run starts again in the new world; its trail and marks go.
    SimRun.SetWorld(std::make_shared<const TSimWorld>(scene), SettingsValue);
    // With ShownRow at -1, the next row shown is always announced.
    ShownRow = -1;
    emit RunCleared();
    // A listing problem keeps its message; only a runtime error is cleared by the new scene.
    if (CanRun)
        ErrorLabel->hide();
    // The inputs are greyed from the new SceneValue, then read again so that mounted inputs stop
    // taking hand-set values.
    ShowMountedInputs();
    ReadInputs();
    ShowSceneName();
    UpdateButtons();
    emit SceneChanged();
    ShowState();
}

void TFormSimulate::ShowSceneName() {
    // The name falls back in order: the scene's own name, then its file name, then 空地面 for a scene
    // with no file.
    QString name = QString::fromStdString(SceneValue.Name);
    if (name.isEmpty())
        name = ScenePathValue.isEmpty() ? u"空地面"_s : QFileInfo(ScenePathValue).fileName();
    QStringList notes;
    // Examples are known by their path under the resource folder ":/scenes".
    const bool example = ScenePathValue.startsWith(ExampleSceneFolder);
    if (example)
        notes << u"示例"_s;
    // Changed since it was opened or saved: 保存场景 keeps it.
    if (SceneValue != OpenedScene)
        notes << u"已改动，未保存"_s;
    SetText(SceneLabel, u"场景：%1"_s.arg(name) +
                            (notes.isEmpty() ? QString() : u"（%1）"_s.arg(notes.join(u'，'))));
    // Only a scene from a real file shows its path as a tooltip.
    SceneLabel->setToolTip(ScenePathValue.isEmpty() || example
                               ? QString()
                               : QDir::toNativeSeparators(ScenePathValue));
}

void TFormSimulate::ShowSceneMessage(const QString& message) {
    SceneMessageLabel->setText(message);
    SceneMessageLabel->setVisible(!message.isEmpty());
}

QString TFormSimulate::SceneMessage() const {
    return SceneMessageLabel->text();
}

// Used for a scene brought in from outside: it closes the task, clears the message, records the
// scene as opened (so it is not marked changed), resets the view and remembers the choice.
void TFormSimulate::TakeScene(const TScene& scene, const QString& path) {
    CloseTask(); // another scene: the task's goals are not about it
    ShowSceneMessage(QString());
    OpenedScene = scene;
    SetScene(scene, path);
    Floor->ResetView();
    RememberScene();
}

bool TFormSimulate::OpenExampleScene(const QString& title) {
    const TSceneExample* example = FindSceneExample(title);
    QFile file(example ? example->Path : QString());
    // Without an example, the file name is empty and the open is never tried, because the check on
    // example comes first.
    if (!example || !file.open(QIODevice::ReadOnly)) {
        ShowSceneMessage(u"没有示例场景“%1”。"_s.arg(title));
        return false;
    }
    const QByteArray text = file.readAll();
    std::string error;
    // Pictures named in an example are looked up relative to the resource folder.
    const std::optional<TScene> scene =
        ReadScene(std::string_view(text.constData(), std::size_t(text.size())),
                  ExampleSceneFolder.toStdString(), QtScenePictureReader(), error);
    if (!scene) {
        ShowSceneMessage(u"示例场景“%1”不能使用：%2"_s.arg(title, QString::fromStdString(error)));
        return false;
    }
    TakeScene(*scene, example->Path);
    return true;
}

bool TFormSimulate::OpenSceneFile(const QString& file) {
    QString error;
    const std::optional<TScene> scene = ReadSceneFile(file, error);
    if (!scene) {
        // The error from ReadSceneFile is shown and the current scene stays as it was.
        ShowSceneMessage(u"%1（仍用原来的场景）"_s.arg(error));
        return false;
    }
    // The absolute path is kept, so saving, the tooltip and the stored choice do not depend on the
    // working directory.
    TakeScene(*scene, QFileInfo(file).absoluteFilePath());
    return true;
}

void TFormSimulate::NewScene() {
    TakeScene(TScene{}, QString());
}

bool TFormSimulate::SaveSceneTo(const QString& file) {
    const QFileInfo target(file);
    TScene scene = SceneValue;
    // Worked example: a scene from /a/s.json naming "p.png" resolves to /a/p.png; saved to
    // /b/t.json, it names "../a/p.png".
    if (!scene.Floor.Image.empty()) {
        // The picture's path is kept relative to the scene file's folder:
        // found again from where the scene was, named from where it goes.
        const QString image = QString::fromStdString(scene.Floor.Image);
        QString absolute = image;
        if (QDir::isRelativePath(image)) {
            const bool fromFile =
                !ScenePathValue.isEmpty() && !ScenePathValue.startsWith(ExampleSceneFolder);
            // A scene with no file of its own, whether new or an example, resolves a relative
            // picture against the working directory.
            absolute = fromFile ? QFileInfo(ScenePathValue).absoluteDir().absoluteFilePath(image)
                                : QFileInfo(image).absoluteFilePath();
        }
        // Forward slashes are stored, whatever the platform's separator.
        scene.Floor.Image = QDir::fromNativeSeparators(
                                target.absoluteDir().relativeFilePath(absolute))
                                .toStdString();
    }
    try {
        WriteSceneFile(file, scene);
    } catch (const EUserFileError& e) {
        // On failure the message is shown and the scene, its path and the opened copy are left
        // unchanged.
        ShowSceneMessage(u"场景没有保存：%1"_s.arg(e.Message()));
        return false;
    }
    ShowSceneMessage(QString());
    // The same scene, now from its file: the run goes on where it is.
    SceneValue = scene;
    OpenedScene = scene;
    ScenePathValue = target.absoluteFilePath();
    ShowSceneName();
    RememberScene();
    return true;
}

// Where the file dialogs start: the folder of the scene's file, else home.
QString TFormSimulate::SceneFolder() const {
    // Examples live in the resources, so for them, as for a scene with no file, the dialogs start
    // in the home folder.
    return ScenePathValue.isEmpty() || ScenePathValue.startsWith(ExampleSceneFolder)
               ? QDir::homePath()
               : QFileInfo(ScenePathValue).absolutePath();
}

void TFormSimulate::OpenSceneClick() {
    const QString folder = SceneFolder();
    const QString file = QFileDialog::getOpenFileName(this, u"打开场景"_s, folder,
                                                      u"场景文件 (*.json);;所有文件 (*)"_s);
    if (!file.isEmpty())
        OpenSceneFile(file);
}

void TFormSimulate::SaveSceneClick() {
    // An example or an unsaved new scene has no file to write to, so saving goes through Save As.
    if (ScenePathValue.isEmpty() || ScenePathValue.startsWith(ExampleSceneFolder))
        SaveSceneAsClick();
    else
        SaveSceneTo(ScenePathValue);
}

void TFormSimulate::SaveSceneAsClick() {
    // The suggestion is the scene's name for a new scene or an example, and the file's own path
    // otherwise.
    QString suggested = ScenePathValue.isEmpty() || ScenePathValue.startsWith(ExampleSceneFolder)
                            ? QString::fromStdString(SceneValue.Name)
                            : ScenePathValue;
    if (suggested.isEmpty())
        suggested = u"场景"_s;
    // For example, "迷宫" becomes "迷宫.json", placed in SceneFolder on the next line; an absolute
    // path passes through absoluteFilePath unchanged.
    if (!suggested.endsWith(u".json"_s, Qt::CaseInsensitive))
        suggested += u".json"_s;
    suggested = QDir(SceneFolder()).absoluteFilePath(suggested);
    QString file = QFileDialog::getSaveFileName(this, u"保存场景"_s, suggested,
                                                u"场景文件 (*.json)"_s);
    if (file.isEmpty())
        return;
    // A name typed without any suffix gets ".json", but a name with another suffix is kept as
    // typed.
    if (QFileInfo(file).suffix().isEmpty())
        file += u".json"_s;
    SaveSceneTo(file);
}

void TFormSimulate::RobotClick() {
    TFormSceneRobot dialog(this);
    // The dialog gets the whole scene, so it can check the start against the walls.
    dialog.SetScene(SceneValue);
    // The accepted scene keeps its path and goes through SetScene, so it shows as changed but
    // unsaved.
    if (dialog.exec() == QDialog::Accepted)
        SetScene(dialog.Scene(), ScenePathValue);
}

void TFormSimulate::RememberScene() {
    // A default-constructed record is stored when the scene has no path.
    TStoredScene stored;
    if (ScenePathValue.startsWith(ExampleSceneFolder)) {
        // An example is stored by its title, which OpenExampleScene looks up again on reopening.
        for (const TSceneExample& example : SceneExamples()) {
            if (example.Path == ScenePathValue)
                stored = {TStoredScene::TKind::Example, example.Title};
        }
    } else if (!ScenePathValue.isEmpty()) {
        stored = {TStoredScene::TKind::File, ScenePathValue};
    }
    StoreScene(stored);
}

void TFormSimulate::ReopenStoredScene() {
    const TStoredScene stored = ReadStoredScene();
    // Stays false when the stored kind is neither an example nor a file.
    bool opened = false;
    if (stored.Kind == TStoredScene::TKind::Example)
        opened = OpenExampleScene(stored.Value);
    else if (stored.Kind == TStoredScene::TKind::File)
        opened = OpenSceneFile(stored.Value);
    if (opened)
        return;
    // The bare floor; what could not be opened is still remembered, so a
    // file on a stick not plugged in now opens again another time.
    const QString problem = SceneMessage();
    SetScene(TScene{}, QString());
    if (!problem.isEmpty())
        ShowSceneMessage(u"上次用的场景没有打开，现在是空地面。"_s + problem);
}

void TFormSimulate::ShowMountedInputs() {
    // The title mentions greyed inputs only when the robot has sensors.
    SensorBox->setTitle(SceneValue.Robot.Sensors.empty()
                            ? u"传感器（运行时可以改）"_s
                            : u"传感器（运行时可以改；灰色的接着场景里的传感器）"_s);
    for (int n = 0; n < SimPcCount; ++n) {
        QCheckBox* box = PcSwitches[size_t(n)];
        const TSceneSensor* sensor = SensorOn(SceneValue, PcName(n));
        // A mounted switch is disabled, and its tooltip says which sensor drives it.
        box->setEnabled(sensor == nullptr);
        box->setToolTip(sensor ? MountedTip(*sensor) : QString());
    }
    // The whole row greyed: its name, the slider and the figure.
    const auto mark = [this](QLabel* caption, QSlider* slider, QLabel* value,
                             const std::string& input) {
        const TSceneSensor* sensor = SensorOn(SceneValue, input);
        const QString tip = sensor ? MountedTip(*sensor) : QString();
        for (QWidget* w : std::initializer_list<QWidget*>{caption, slider, value}) {
            w->setEnabled(sensor == nullptr);
            w->setToolTip(tip);
        }
    };
    mark(MicCaption, MicSlider, MicValue, "MIC");
    for (int n = 0; n < SimAdcCount; ++n)
        mark(AdcCaptions[size_t(n)], AdcSliders[size_t(n)], AdcValues[size_t(n)], AdcName(n));
}

void TFormSimulate::ShowSensedInputs() {
    // Without sensors nothing in the panel is driven by the scene.
    if (!SimRun.Loaded() || SceneValue.Robot.Sensors.empty())
        return;
    // The readings come from Shown(), the moment on display, which may be a past one.
    const TSimInputs sensed = SimRun.Shown().SensedInputs();
    // Shown without passing them back as the pupil's settings.
    for (int n = 0; n < SimPcCount; ++n) {
        QCheckBox* box = PcSwitches[size_t(n)];
        if (!SensorOn(SceneValue, PcName(n)))
            continue;
        // The blocker keeps toggled from reaching ReadInputs, which would otherwise pass the
        // sensed value back as if set by hand.
        const QSignalBlocker blocker(box);
        box->setChecked(sensed.Pc[size_t(n)] != 0);
    }
    const auto show = [this](QSlider* slider, QLabel* label, const std::string& input,
                             std::int16_t value) {
        if (!SensorOn(SceneValue, input))
            return;
        const QSignalBlocker blocker(slider);
        slider->setValue(value);
        SetText(label, QString::number(value));
    };
    show(MicSlider, MicValue, "MIC", sensed.Mic);
    for (int n = 0; n < SimAdcCount; ++n)
        show(AdcSliders[size_t(n)], AdcValues[size_t(n)], AdcName(n), sensed.Adc[size_t(n)]);
}

QWidget* TFormSimulate::MakeSceneEditing() {
    SceneEditor = new TSceneEditor(this);
    SceneEditor->DialogParent = this;
    SceneEditBar = new TSceneEditBar(SceneEditor, this);
    SceneEditBar->hide();
    EditSceneButton->setCheckable(true);
    EditSceneButton->setToolTip(u"在地面上画墙、线、区域和灯，拖动机器人设起点"_s);
    connect(EditSceneButton, &QPushButton::toggled, this, [this](bool on) { EditScene(on); });
    // An edit goes through SetScene, keeping the path, the opened copy and the task, so the scene
    // shows as changed.
    connect(SceneEditor, &TSceneEditor::SceneEdited, this, [this](const TScene& scene) { SetScene(scene); });
    connect(SceneEditor, &TSceneEditor::Refused, this,
            [this](const QString& message) { NoticeLog->appendPlainText(message); });
    // The robot dragged or turned on the floor at the start of a run.
    connect(Floor, &TSimFloor::StartMoved, this, [this](TScenePoint at, double heading) {
        TScene moved = Scene();
        moved.Robot.AtMm = at;
        moved.Robot.HeadingDeg = heading;
        // The new start restarts the run from there.
        SetScene(moved);
    });
    return SceneEditBar;
}

void TFormSimulate::EditScene(bool on) {
    if (EditSceneButton->isChecked() != on)
        EditSceneButton->setChecked(on); // comes back here
    if (on == (Floor->Editor() != nullptr))
        return;
    if (on) {
        // The run stops before the editor takes the scene, so the scene is not edited under a
        // moving robot.
        StopRunning();
        SceneEditor->Begin(Scene());
        Floor->SetEditor(SceneEditor);
    } else {
        Floor->SetEditor(nullptr);
    }
    SceneEditBar->setVisible(on);
    UpdateButtons();
    ShowState();
}

void TFormSimulate::FollowSceneInEditor() {
    // A scene set from elsewhere (opened, new) while editing is edited from
    // then on, so the next edit does not bring back the one before.
    if (Floor->Editor() && Scene() != SceneEditor->Scene())
        SceneEditor->Begin(Scene());
}

QWidget* TFormSimulate::MakeInstruments() {
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);

    auto* lampsBox = new QGroupBox(u"指示灯和声音"_s, panel);
    auto* lampsGrid = new QGridLayout(lampsBox);
    // The lamps follow the LED dialog's order; ShowState maps each place to its bit through
    // LampBits.
    static const QString lampNames[] = {u"PB1"_s, u"PB0"_s, u"PB2"_s};
    for (int i = 0; i < 3; ++i) {
        Lamps[size_t(i)] = new TLedLamp(lampsBox);
        Lamps[size_t(i)]->SetOn(false);
        lampsGrid->addWidget(Lamps[size_t(i)], 0, 2 * i);
        lampsGrid->addWidget(new QLabel(lampNames[i], lampsBox), 0, 2 * i + 1);
    }
    LedStateLabel = new QLabel(lampsBox);
    lampsGrid->addWidget(LedStateLabel, 1, 0, 1, 6);
    NoteLabel = new QLabel(lampsBox);
    lampsGrid->addWidget(NoteLabel, 2, 0, 1, 6);
    column->addWidget(lampsBox);

    auto* servoBox = new QGroupBox(u"舵机"_s, panel);
    auto* servoRow = new QGridLayout(servoBox);
    for (int i = 0; i < 5; ++i) {
        // Dials are labelled 1 to 5 while indexed 0 to 4.
        Dials[size_t(i)] = new TServoDial(QString::number(i + 1), servoBox);
        servoRow->addWidget(Dials[size_t(i)], 0, i);
    }
    ServoSpeedLabel = new QLabel(servoBox);
    servoRow->addWidget(ServoSpeedLabel, 1, 0, 1, 5);
    column->addWidget(servoBox);

    auto* varBox = new QGroupBox(u"变量"_s, panel);
    auto* varColumn = new QVBoxLayout(varBox);
    Watch = new TWatchPanel(varBox);
    varColumn->addWidget(Watch);
    // A value the pupil typed while paused: the statements that follow read
    // it. The one place a variable is set by hand.
    connect(Watch, &TWatchPanel::VariableEdited, this, [this](int index, std::int16_t value) {
        // Variables can be set only while paused with a run loaded.
        if (RunningFlag || !SimRun.Loaded())
            return;
        // A value changed at a past moment is a new run from there: the
        // later part goes, as 从这里继续 drops it.
        if (SimRun.Seeking())
            ContinueHere();
        // When SetVariable refuses the value, nothing is logged or redrawn.
        if (!SimRun.SetVariable(index, value))
            return;
        // The index gives the letter: 0 is A and 2 is C.
        NoticeLog->appendPlainText(u"变量 %1 改成了 %2"_s.arg(QChar(u'A' + index)).arg(value));
        ShowState();
    });
    column->addWidget(varBox);
    auto* stackBox = new QGroupBox(u"循环和子程序"_s, panel);
    auto* stackColumn = new QVBoxLayout(stackBox);
    Stack = new TStackPanel(stackBox);
    stackColumn->addWidget(Stack);
    column->addWidget(stackBox);

    auto* portBox = new QGroupBox(u"端口"_s, panel);
    auto* portGrid = new QGridLayout(portBox);
    portGrid->addWidget(new QLabel(u"方向 DDR"_s, portBox), 0, 1);
    portGrid->addWidget(new QLabel(u"输出 PORT"_s, portBox), 0, 2);
    portGrid->addWidget(new QLabel(u"输入 PIN"_s, portBox), 0, 3);
    for (int p = 0; p < SimPortCount; ++p) {
        const auto i = size_t(p);
        portGrid->addWidget(new QLabel(QString(QChar(u'A' + p)), portBox), p + 1, 0);
        DdrLabels[i] = new QLabel(portBox);
        PortLabels[i] = new QLabel(portBox);
        PinBoxes[i] = new QSpinBox(portBox);
        // The spin box takes any 16-bit signed value that a PIN entry can hold.
        PinBoxes[i]->setRange(-32768, 32767);
        PinBoxes[i]->setObjectName(u"PIN%1"_s.arg(QChar(u'A' + p)));
        PinBoxes[i]->setToolTip(u"PIN%1 读到的值"_s.arg(QChar(u'A' + p)));
        portGrid->addWidget(DdrLabels[i], p + 1, 1);
        portGrid->addWidget(PortLabels[i], p + 1, 2);
        portGrid->addWidget(PinBoxes[i], p + 1, 3);
        connect(PinBoxes[i], &QSpinBox::valueChanged, this, [this] { ReadInputs(); });
    }
    column->addWidget(portBox);

    auto* sensorBox = new QGroupBox(u"传感器（运行时可以改）"_s, panel);
    SensorBox = sensorBox;
    auto* sensorGrid = new QGridLayout(sensorBox);
    auto* switches = new QHBoxLayout;
    for (int n = 0; n < SimPcCount; ++n) {
        PcSwitches[size_t(n)] = new QCheckBox(u"PC%1"_s.arg(n), sensorBox);
        switches->addWidget(PcSwitches[size_t(n)]);
        connect(PcSwitches[size_t(n)], &QCheckBox::toggled, this, [this] { ReadInputs(); });
    }
    sensorGrid->addLayout(switches, 0, 0, 1, 3);
    // The caption and value labels are returned through the reference parameters, straight into
    // their arrays.
    const auto addSlider = [&](const QString& name, int row, QLabel*& caption, QLabel*& value) {
        auto* slider = new QSlider(Qt::Horizontal, sensorBox);
        slider->setObjectName(name);
        slider->setRange(0, SliderMax);
        value = new QLabel(u"0"_s, sensorBox);
        // The figure keeps room for five digits, so its width does not jump as the value changes.
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(u"00000"_s));
        caption = new QLabel(name, sensorBox);
        sensorGrid->addWidget(caption, row, 0);
        sensorGrid->addWidget(slider, row, 1);
        sensorGrid->addWidget(value, row, 2);
        // The label pointer is captured by value, so each slider updates its own figure.
        connect(slider, &QSlider::valueChanged, this, [this, label = value](int v) {
            label->setText(QString::number(v));
            ReadInputs();
        });
        return slider;
    };
    MicSlider = addSlider(u"MIC"_s, 1, MicCaption, MicValue);
    for (int n = 0; n < SimAdcCount; ++n)
        AdcSliders[size_t(n)] =
            addSlider(u"ADC%1"_s.arg(n), n + 2, AdcCaptions[size_t(n)], AdcValues[size_t(n)]);
    column->addWidget(sensorBox);
    column->addStretch(1);
    return panel;
}

void TFormSimulate::ReadInputs() {
    if (!SimRun.Loaded())
        return;
    // Widgets still showing a past moment's inputs show the live ones first.
    if (PastInputsShown && !SimRun.Seeking())
        ShowTimeline();
    // An input with a sensor on it follows the scene: its widget only shows
    // what the sensor reads (and is disabled).
    TSimInputs inputs = SimRun.Sim().Inputs();
    for (int n = 0; n < SimPcCount; ++n) {
        if (!SensorOn(SceneValue, PcName(n)))
            inputs.Pc[size_t(n)] = PcSwitches[size_t(n)]->isChecked() ? 1 : 0;
    }
    if (!SensorOn(SceneValue, "MIC"))
        inputs.Mic = std::int16_t(MicSlider->value());
    for (int n = 0; n < SimAdcCount; ++n) {
        if (!SensorOn(SceneValue, AdcName(n)))
            inputs.Adc[size_t(n)] = std::int16_t(AdcSliders[size_t(n)]->value());
    }
    for (int p = 0; p < SimPortCount; ++p)
        inputs.Pin[size_t(p)] = std::int16_t(PinBoxes[size_t(p)]->value());
    // Task inputs are applied after the hand-set ones, so they can change them before SetInputs.
    ApplyTaskInputs(inputs);
    SimRun.SetInputs(inputs);
}

bool TFormSimulate::LoadListing(const QString& listing) {
    StopRunning();
    LoadedListing = listing;
    qsizetype bad = -1;
    // On failure, bad is the index of the first character that has no GBK form.
    const std::optional<std::string> bytes = GbkEncode(listing, &bad);
    std::vector<TSimLine> lines;
    QString problem;
    if (!bytes) {
        // The line number counts the newlines before that character plus one, so a character on
        // the third line has two before it and gives 3.
        problem = u"程序清单第 %1 行有 GBK 无法表示的字符，不能模拟。"_s.arg(
            listing.left(bad).count(u'\n') + 1);
    } else {
        lines = ReadSimListing(SplitListingText(*bytes));
        if (lines.empty())
            problem = u"程序清单里没有程序行：请先编译流程图。"_s;
    }
    // CanRun is what FollowListing returns while the listing is unchanged, so a listing that
    // failed keeps refusing until it changes.
    CanRun = problem.isEmpty();
    if (CanRun) {
        SimRun.Load(std::move(lines), SettingsValue);
        ReadInputs();
        ApplyBreakpoints();
    } else {
        // An empty listing replaces the old run, so ShowState shows 没有程序.
        SimRun.Load({}, SettingsValue);
    }
    // Each load resets the shown row, the notices, the sound and the view, and clears the plot.
    ShownRow = -1;
    NoticeLog->clear();
    Player->Stop();
    Speech->Stop();
    Floor->ResetView();
    emit RunCleared();
    ErrorLabel->setText(problem);
    ErrorLabel->setVisible(!CanRun);
    UpdateButtons();
    ShowState();
    return CanRun;
}

bool TFormSimulate::Reload() {
    // Without a source, the empty listing fails with the message that there are no program lines.
    return LoadListing(ListingSource ? ListingSource() : QString());
}

bool TFormSimulate::FollowListing() {
    if (!ListingSource)
        return CanRun;
    const QString listing = ListingSource();
    // An unchanged listing is not reloaded, so the run goes on where it is.
    if (listing == LoadedListing)
        return CanRun;
    const bool ok = LoadListing(listing);
    if (ok)
        NoticeLog->appendPlainText(u"流程图改过了：按现在的流程图从头模拟。"_s);
    return ok;
}

void TFormSimulate::RunClick() {
    if (RunningFlag)
        return;
    if (!FollowListing())
        return;
    // When looking back, the run first continues from the moment on display.
    ContinueHere();
    // A run that ended starts again on the listing just followed.
    if (!SimRun.Loaded() || SimRun.Sim().Finished() || TaskOver()) {
        if (!LoadListing(LoadedListing))
            return;
    }
    RunningFlag = true;
    FrameClock.start();
    // Invalidating the row clock lets the first row of the run be shown at once, without
    // throttling.
    RowClock.invalidate();
    Ticker->start();
    UpdateButtons();
    ShowState();
}

void TFormSimulate::PauseClick() {
    if (!RunningFlag)
        return;
    StopRunning();
    // Forcing shows the current row even within the throttle interval.
    ShowRow(true);
    ShowState();
}

void TFormSimulate::StopRunning() {
    RunningFlag = false;
    Ticker->stop();
    Player->Stop();
    Speech->Stop();
    UpdateButtons();
}

void TFormSimulate::StepClick() {
    // A step always pauses a running run first.
    StopRunning();
    if (!FollowListing())
        return;
    ContinueHere();
    // A run that ended starts again on the listing just followed.
    if (!SimRun.Loaded() || SimRun.Sim().Finished() || TaskOver()) {
        if (!LoadListing(LoadedListing))
            return;
    }
    // showRow is true, so each step moves the shown row.
    AfterRun(StepWithinTask(), true);
}

void TFormSimulate::ResetClick() {
    Reload();
}

void TFormSimulate::SettingsClick() {
    TFormSimSettings dialog(this);
    dialog.SetSettings(SettingsValue);
    if (dialog.exec() == QDialog::Accepted)
        ApplySettings(dialog.Settings());
}

void TFormSimulate::ApplySettings(const TSimSettings& settings) {
    // The new units are stored and the listing reloaded, so the run starts over with them.
    SettingsValue = settings;
    StoreSimSettings(settings);
    SetText(UnitsLabel, UnitsText(SettingsValue));
    Reload();
}

void TFormSimulate::SetSpeed(TSpeed speed) {
    SpeedBox->setCurrentIndex(speed);
}

void TFormSimulate::Frame(qint64 wallMs) {
    if (!RunningFlag || !SimRun.Loaded())
        return;
    QElapsedTimer work;
    work.start();
    // Advance checks this closure to stop a frame that has used up its working time.
    const auto outOfTime = [&work] { return work.nsecsElapsed() >= FrameWorkNs; };
    // A task's run stops at its time limit, exactly there.
    const qint64 left = TaskTimeLeft();
    TSimStop stop;
    switch (SpeedBox->currentIndex()) {
    case SpeedFastest:
        // Fastest runs as much simulated time as the task leaves, with no statement cap; only the
        // frame's work time limits it.
        stop = SimRun.Advance(left, std::numeric_limits<std::uint64_t>::max(), outOfTime);
        break;
    case SpeedFour:
        // Wall time is capped at MaxFrameMs before being multiplied, so a delayed frame does not
        // make a large jump; for example, 20 ms of wall time advances 80 ms at ×4, within the
        // task's time left.
        stop = SimRun.Advance(std::min(std::min(wallMs, MaxFrameMs) * 4, left),
                              FrameStatementBudget, outOfTime);
        break;
    default:
        // Normal speed advances by the wall time elapsed, with the same caps.
        stop = SimRun.Advance(std::min(std::min(wallMs, MaxFrameMs), left), FrameStatementBudget,
                              outOfTime);
        break;
    }
    AfterRun(stop, false);
}

void TFormSimulate::AfterRun(TSimStop stop, bool showRow) {
    ObserveTask(); // before the events are taken
    TakeEvents();
    TaskEventsTaken();
    const bool finished = SimRun.Sim().Finished();
    // A finished run stops the timer and the sound.
    if (finished)
        StopRunning();
    // A breakpoint sets the shown row itself, to the statement it stopped before.
    if (stop == TSimStop::Break)
        PauseAtBreak();
    else
        ShowRow(showRow || finished);
    if (stop == TSimStop::Error) {
        const TSimFault& fault = SimRun.Sim().Fault();
        // fault.Line indexes Lines; its Row is the flowchart row sent with RuntimeErrorAtRow.
        const TSimLine& line = SimRun.Sim().Lines()[fault.Line];
        const QString message = SimFaultText(line.Number, StatementText(fault.Line), fault.Code);
        ErrorLabel->setText(u"运行"_s + message);
        ErrorLabel->show();
        emit RuntimeErrorAtRow(int(line.Row), message);
    }
    ShowState();
}

void TFormSimulate::ApplyBreakpoints() {
    if (!SimRun.Loaded())
        return;
    TSimulator& sim = SimRun.Sim();
    // Breakpoints are rebuilt from the source on each call, so removed ones do not linger.
    sim.ClearBreakpoints();
    if (BreakpointSource)
        for (const auto& [line, hitCount] : BreakpointSource())
            sim.SetBreakpoint(line, hitCount);
}

bool TFormSimulate::RunToLine(std::size_t line) {
    // A run that ended starts again on the listing it had.
    if (!SimRun.Loaded() || SimRun.Sim().Finished()) {
        if (!LoadListing(LoadedListing))
            return false;
    }
    // The simulator can refuse the line, in which case nothing starts.
    if (!SimRun.Sim().RunToLine(line))
        return false;
    // A paused run is started; a running one simply goes on to the line.
    if (!RunningFlag)
        RunClick();
    return true;
}

void TFormSimulate::PauseAtBreak() {
    StopRunning();
    const std::size_t next = SimRun.Sim().NextLine();
    if (next == TSimulator::NoLine)
        return;
    // The statement it stopped before is the one the pupil looks at.
    ShownRow = int(SimRun.Sim().Lines()[next].Row);
    RowClock.start();
    emit CurrentRowChanged(ShownRow);
}

QString TFormSimulate::BreakText() const {
    const TSimulator& sim = SimRun.Sim();
    const std::size_t next = sim.NextLine();
    if (next == TSimulator::NoLine)
        return u"已暂停"_s;
    const std::int32_t number = sim.Lines()[next].Number;
    for (const auto& [line, hitCount] : sim.Breakpoints())
        if (line == next)
            return hitCount > 1 ? u"停在断点：第 %1 行（第 %2 次到这里）"_s.arg(number).arg(sim.Starts(next) + 1)
                                : u"停在断点：第 %1 行"_s.arg(number);
    // A stop at a line with no breakpoint, as after RunToLine.
    return u"已运行到第 %1 行"_s.arg(number);
}

void TFormSimulate::TakeEvents() {
    const std::vector<TSimEvent> events = SimRun.Sim().TakeEvents();
    // Sound and speech play only while running at normal speed, so single steps are silent.
    const bool atPace = SpeedBox->currentIndex() == SpeedNormal && RunningFlag;
    // The last melody begun, as its notes: played at the robot's own pace.
    std::vector<TPlayedNote> melody;
    std::size_t melodyLine = TSimulator::NoLine;
    std::optional<int> said;
    for (const TSimEvent& e : events) {
        switch (e.Kind) {
        case TSimEvent::TKind::Note:
            // Only the last unbroken melody from one line is kept: notes at 0 ms (200 ms long) and
            // then at 200 ms join, while one at 300 ms, or one from another line, starts afresh.
            if (e.Line != melodyLine || (!melody.empty() &&
                                         melody.back().TimeMs + melody.back().LengthMs != e.TimeMs))
                melody.clear();
            melodyLine = e.Line;
            melody.push_back(TPlayedNote{e.TimeMs, e.Value, e.LengthMs});
            break;
        case TSimEvent::TKind::Said:
            // Only the last phrase said in the batch is spoken.
            said = e.Value;
            break;
        case TSimEvent::TKind::NotSimulated:
            NoticeLog->appendPlainText(
                SimNoticeText(SimRun.Sim().Lines()[e.Line].Number, StatementText(e.Line)));
            break;
        }
    }
    if (atPace && !melody.empty())
        Player->Play(melody);
    if (atPace && said)
        Speech->Say(PhraseSource ? PhraseSource(*said) : QString::number(*said));
}

void TFormSimulate::ShowRow(bool force) {
    if (!SimRun.Loaded() || SimRun.Shown().CurrentLine() == TSimulator::NoLine)
        return;
    const int row = int(SimRun.Shown().Lines()[SimRun.Shown().CurrentLine()].Row);
    if (row == ShownRow)
        return;
    // Unless forced, row changes are emitted at most once per RowIntervalMs, so a fast run does
    // not flood the listeners.
    if (!force && RowClock.isValid() && RowClock.elapsed() < RowIntervalMs)
        return;
    ShownRow = row;
    RowClock.start();
    emit CurrentRowChanged(row);
}

QString TFormSimulate::StatementText(std::size_t line) const {
    return GbkDecode(SimRun.Sim().Lines()[line].Statement);
}

void TFormSimulate::UpdateButtons() {
    // Run and Step after the end, or on a listing that could not run, load
    // the listing afresh.
    RunButton->setEnabled(!RunningFlag && !Floor->Editor());
    StepButton->setEnabled(!Floor->Editor());
    PauseButton->setEnabled(RunningFlag);
}

void TFormSimulate::ShowState() {
    FollowSceneInEditor();
    // With no program lines, every display is cleared and the function returns early.
    if (!SimRun.Loaded() || SimRun.Sim().Lines().empty()) {
        SetText(StatusLabel, u"没有程序"_s);
        SetText(PoseLabel, QString());
        SetText(LineLabel, QString());
        Watch->Clear();
        Stack->Clear();
        ShowTimeline();
        Floor->update();
        return;
    }
    // The displays follow Shown(), the moment on the timeline, which may be a past one.
    const TSimulator& sim = SimRun.Shown();
    QString state;
    // Looking back takes precedence, then the end of the run, then the task's time limit.
    if (SimRun.Seeking())
        state = u"回看（拖到最右回到现在）"_s;
    else if (sim.Finished())
        state = StopText(sim.FinishReason());
    else if (TaskOver())
        state = u"任务时间到"_s;
    else if (RunningFlag)
        state = u"运行中"_s;
    else if (sim.StoppedAtBreak())
        state = BreakText();
    else if (sim.Steps() == 0)
        state = u"准备好"_s;
    else
        state = u"已暂停"_s;
    // Milliseconds are shown as seconds to three places: 12345 gives "12.345".
    SetText(StatusLabel, u"时间 %1 秒 · 已执行 %2 条语句 · %3"_s
                             .arg(QString::number(double(sim.TimeMs()) / 1000.0, 'f', 3))
                             .arg(sim.Steps())
                             .arg(state));
    const TSimPose pose = sim.Pose();
    QString heading = OneDecimal(pose.HeadingDeg);
    // A heading just under 360, such as 359.97, rounds to "360.0" and is shown as "0.0".
    if (heading == u"360.0"_s)
        heading = u"0.0"_s;
    SetText(PoseLabel, u"位置 x %1 毫米，y %2 毫米 · 朝向 %3°"_s.arg(OneDecimal(pose.XMm),
                                                                   OneDecimal(pose.YMm), heading));
    if (sim.StoppedAtBreak() && sim.NextLine() != TSimulator::NoLine)
        SetText(LineLabel, u"下一条：第 %1 行  %2"_s.arg(sim.Lines()[sim.NextLine()].Number)
                               .arg(StatementText(sim.NextLine())));
    else if (sim.CurrentLine() == TSimulator::NoLine)
        SetText(LineLabel, u"正在执行：—"_s);
    else
        SetText(LineLabel, u"正在执行：第 %1 行  %2"_s.arg(sim.Lines()[sim.CurrentLine()].Number)
                               .arg(StatementText(sim.CurrentLine())));

    // Lamps, in the LED dialog's order PB1, PB0, PB2.
    static constexpr int LampBits[] = {1, 0, 2};
    for (int i = 0; i < 3; ++i)
        Lamps[size_t(i)]->SetOn(sim.LampLit(LampBits[i]));
    if (const auto leds = sim.LedValue())
        SetText(LedStateLabel, u"LED %1"_s.arg(*leds));
    else
        SetText(LedStateLabel, u"LED 还没有设置"_s);
    if (const auto note = sim.SoundingNote())
        SetText(NoteLabel, u"正在发音：%1 · 音域 KEY %2"_s.arg(NoteName(note->Midi)).arg(sim.Range()));
    else
        SetText(NoteLabel, u"没有发音 · 音域 KEY %1"_s.arg(sim.Range()));

    const auto& servos = sim.Servos();
    for (int i = 0; i < 5; ++i)
        Dials[size_t(i)]->SetValue(servos ? std::optional<int>(servos->Targets[size_t(i)])
                                          : std::nullopt);
    SetText(ServoSpeedLabel, servos ? u"舵机速度 %1"_s.arg(servos->Speed) : u"还没有舵机语句"_s);

    for (int p = 0; p < SimPortCount; ++p) {
        SetText(DdrLabels[size_t(p)], QString::number(sim.Ddr(p)));
        SetText(PortLabels[size_t(p)], QString::number(sim.PortOut(p)));
    }

    Watch->Show(sim, SimRun.VariablesInUse(), RunningFlag);
    Stack->Show(sim);

    Floor->SetSpeech(sim.ShownPhrase() ? std::optional<QString>(PhraseSource
                                                                    ? PhraseSource(*sim.ShownPhrase())
                                                                    : QString::number(
                                                                          *sim.ShownPhrase()))
                                       : std::nullopt);
    ShowTimeline();
    // Sensed inputs are shown after the timeline has written the moment's inputs, so mounted
    // widgets end up showing the sensor's reading.
    ShowSensedInputs();
    Floor->FollowRun();
    Floor->update();
}

void TFormSimulate::hideEvent(QHideEvent* event) {
    // A run nobody sees is paused, so it makes no sound either.
    PauseClick();
    QWidget::hideEvent(event);
}

void TFormSimulate::KeepOnScreen() {
    if (!isWindow() || !isVisible() || !screen())
        return;
    // The layout is activated first, so the frame has the size the layout asks for.
    if (layout())
        layout()->activate();
    const QRect free = screen()->availableGeometry();
    const QRect frame = frameGeometry();
    QPoint to = frame.topLeft();
    // Worked example: with the free area ending at 1919, a 1000-wide frame at x 1200 ends at 2199
    // and moves to 920; the max keeps the left edge on screen when the window is wider than the
    // screen.
    if (frame.right() > free.right())
        to.setX(std::max(free.left(), free.right() - frame.width() + 1));
    if (frame.bottom() > free.bottom())
        to.setY(std::max(free.top(), free.bottom() - frame.height() + 1));
    if (to != frame.topLeft())
        move(to);
}

QWidget* TFormSimulate::MakeTimeline() {
    TimelineBar = new TSimTimelineBar(this);
    connect(TimelineBar, &TSimTimelineBar::Moved, this, [this](qint64 ms) { SeekTo(ms); });
    connect(TimelineBar, &TSimTimelineBar::ContinueClicked, this, [this] { ContinueHere(); });
    connect(Floor, &TSimFloor::TrailClicked, this, [this](qint64 ms) { SeekTo(ms); });
    return TimelineBar;
}

void TFormSimulate::SeekTo(qint64 ms) {
    if (!SimRun.Loaded())
        return;
    // Looking back pauses the run.
    if (RunningFlag)
        StopRunning();
    // Setting the moment is what puts SimRun into looking back, which ShowState and ReadInputs
    // check.
    SimRun.SeekTo(ms);
    ShowRow(true);
    ShowState();
}

bool TFormSimulate::ContinueHere() {
    // Returns false when the run is not looking back, and nothing changes.
    if (!SimRun.Loaded() || !SimRun.Seeking())
        return false;
    StopRunning();
    const qint64 ms = SimRun.ShownMs();
    // The end reason is taken before ContinueFrom, since continuing replaces it.
    const bool endedOnError = SimRun.Sim().FinishReason() == TSimStop::Error;
    if (SimRun.ContinueFrom(ms)) {
        // The error the run stopped on is no longer in it.
        if (endedOnError && SimRun.Sim().FinishReason() != TSimStop::Error) {
            if (CanRun)
                ErrorLabel->hide();
            emit RunCleared();
        }
        // RunCutAt makes the plot drop its record after that moment.
        emit RunCutAt(ms);
    }
    ShowRow(true);
    ShowState();
    return true;
}

void TFormSimulate::ShowTimeline() {
    const bool loaded = SimRun.Loaded();
    const bool past = loaded && SimRun.Seeking();
    const qint64 shown = loaded ? SimRun.ShownMs() : 0;
    TimelineBar->Show(shown, SimRun.StartMs(), SimRun.EndMs(), past);
    // At a past moment the switches and sliders show the inputs of then,
    // and cannot be changed; back at the end they show the live ones.
    SensorBox->setEnabled(!past);
    // The widgets are written while looking back, and once more on returning, then the flag
    // follows past: returning writes the live inputs and clears the flag, and later calls skip
    // this block.
    if (past || PastInputsShown) {
        const TSimInputs& inputs = SimRun.Shown().Inputs();
        for (int n = 0; n < SimPcCount; ++n) {
            const QSignalBlocker blocker(PcSwitches[size_t(n)]);
            PcSwitches[size_t(n)]->setChecked(inputs.Pc[size_t(n)] != 0);
        }
        const auto show = [](QSlider* slider, QLabel* label, std::int16_t value) {
            const QSignalBlocker blocker(slider);
            slider->setValue(value);
            // The figure is read back from the slider, which clamps to 0 to 1023, so a value of
            // 2000 shows as 1023.
            SetText(label, QString::number(slider->value()));
        };
        show(MicSlider, MicValue, inputs.Mic);
        for (int n = 0; n < SimAdcCount; ++n)
            show(AdcSliders[size_t(n)], AdcValues[size_t(n)], inputs.Adc[size_t(n)]);
        for (int p = 0; p < SimPortCount; ++p) {
            const QSignalBlocker blocker(PinBoxes[size_t(p)]);
            PinBoxes[size_t(p)]->setValue(inputs.Pin[size_t(p)]);
        }
        PastInputsShown = past;
    }
    // TimelineMoved is emitted only when the shown moment changes.
    if (shown != TimelineShownMs) {
        TimelineShownMs = shown;
        emit TimelineMoved(shown);
    }
}
