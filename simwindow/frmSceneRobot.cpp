/*
 * A dialog that edits a scene's robot: its start point, heading and radius in spin boxes, and its
 * sensors as table rows built from cell widgets, with a drawing of the robot beside them. SetScene
 * keeps the whole scene as Base and fills the widgets. Every edit ends in Update, which rebuilds
 * the robot from the widgets through Robot and RowSensor, redraws the view and runs
 * SceneRobotProblem. The first problem found is shown in red and disables OK, and the accepted
 * handler checks again. Scene returns Base with only its robot replaced.
 */
#include "simwindow/frmSceneRobot.h"

#include "simwindow/ScenePainter.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

// The inputs in the order the input box lists them and the order AddSensor tries them. The five PC
// inputs and MIC are switch inputs, and the eight ADC inputs are analogue.
constexpr std::array<const char*, 14> Inputs = {"PC0",  "PC1",  "PC2",  "PC3",  "PC4",
                                                "MIC",  "ADC0", "ADC1", "ADC2", "ADC3",
                                                "ADC4", "ADC5", "ADC6", "ADC7"};
// The kinds in the order the kind box lists them.
constexpr std::array<TSceneSensorKind, 4> Kinds = {TSceneSensorKind::Bumper,
                                                   TSceneSensorKind::Obstacle,
                                                   TSceneSensorKind::Floor, TSceneSensorKind::Light};

bool IsSwitch(std::string_view input) {
    // Switch inputs are the PC ones and MIC; every other name counts as analogue.
    return input.starts_with("PC") || input == "MIC";
}

bool IsSwitchKind(TSceneSensorKind kind) {
    // Bumpers and obstacle sensors give switch readings, while floor and light sensors give
    // analogue ones.
    return kind == TSceneSensorKind::Bumper || kind == TSceneSensorKind::Obstacle;
}

QString InputText(const std::string& input) {
    return QString::fromStdString(input);
}

// The colour a kind of sensor is drawn in.
QColor KindColour(TSceneSensorKind kind) {
    switch (kind) {
    case TSceneSensorKind::Bumper:
        return QColor(0xc0, 0x30, 0x30);
    case TSceneSensorKind::Obstacle:
        return QColor(0xe0, 0x80, 0x00);
    case TSceneSensorKind::Floor:
        return QColor(0x40, 0x40, 0x40);
    case TSceneSensorKind::Light:
        return QColor(0xc0, 0xa0, 0x00);
    }
    return Qt::black;
}

QDoubleSpinBox* NumberBox(double low, double high, int decimals, const QString& suffix,
                          QWidget* parent) {
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(low, high);
    box->setDecimals(decimals);
    box->setSuffix(suffix);
    // With keyboard tracking off, valueChanged fires when typing is finished rather than on each
    // keystroke, so Update does not run for every digit.
    box->setKeyboardTracking(false);
    return box;
}

} // namespace

// The robot seen from above, forward up, as the floor draws it (each sensor
// labelled with its input), with the ray of an obstacle sensor to its range
// and the direction a light sensor looks in under it.
class TSceneRobotView : public QWidget {
public:
    explicit TSceneRobotView(QWidget* parent) : QWidget(parent) {
        setMinimumSize(220, 220);
        setToolTip(u"从上面看机器人，前方朝上"_s);
    }
    void SetRobot(const TSceneRobot& robot) {
        Robot = robot;
        update();
    }
    QSize sizeHint() const override { return {260, 260}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), palette().base());
        // Everything drawn fits, with room for the names: the body, every
        // sensor and its ray.
        double reach = std::max(Robot.RadiusMm, 1.0);
        for (const TSceneSensor& s : Robot.Sensors) {
            // For example, a robot of radius 100 with an obstacle sensor at (0, 80) and range 300
            // reaches 380, which becomes 475 after the margin.
            double r = std::hypot(s.AtMm.X, s.AtMm.Y);
            // Rays count at most 1000 mm, so a very long range does not shrink the robot to a dot.
            if (s.Kind == TSceneSensorKind::Obstacle)
                r += std::min(s.RangeMm, 1000.0);
            else if (s.Kind == TSceneSensorKind::Light)
                r += Robot.RadiusMm * 0.5;
            reach = std::max(reach, r);
        }
        // The painter writes the sensors' names beside the body, to its
        // right: room for them there.
        reach *= 1.25;
        // 130 pixels on the right are left out of the area the robot is fitted into.
        const QTransform toPixels = SceneToPixels(
            QRectF(-reach, -reach, 2 * reach, 2 * reach), QSizeF(size()) - QSizeF(130, 0));
        const TSimPose pose; // at the origin, facing up
        for (const TSceneSensor& s : Robot.Sensors) {
            if (s.Kind != TSceneSensorKind::Obstacle && s.Kind != TSceneSensorKind::Light)
                continue;
            // These are the same lengths used for the reach above, so every ray fits.
            const double length =
                s.Kind == TSceneSensorKind::Obstacle ? std::min(s.RangeMm, 1000.0) : Robot.RadiusMm * 0.5;
            const TScenePoint from = SceneSensorPoint(s, pose);
            const double rad = SceneSensorHeading(s, pose) * std::numbers::pi / 180.0;
            p.setPen(QPen(KindColour(s.Kind), 1.5,
                          s.Kind == TSceneSensorKind::Obstacle ? Qt::DashLine : Qt::SolidLine));
            // Heading 0 points along +y and angles grow counterclockwise, so 90° points along −x,
            // to the robot's left, as the direction column's tooltip says.
            p.drawLine(toPixels.map(QPointF(from.X, from.Y)),
                       toPixels.map(QPointF(from.X - std::sin(rad) * length,
                                            from.Y + std::cos(rad) * length)));
        }
        // The body is drawn after the rays, so it is painted over where they start.
        TScenePainter painter(p, toPixels);
        painter.DrawRobot(Robot, pose, nullptr);
    }

private:
    TSceneRobot Robot;
};

std::span<const char* const> SceneSensorInputs() {
    // The same fourteen inputs the dialog offers, for other code to list.
    return Inputs;
}

bool SensorKindFitsInput(TSceneSensorKind kind, std::string_view input) {
    // True when both the kind and the input are switch or both are analogue. A floor sensor on PC2
    // does not fit, while a bumper on MIC does.
    return IsSwitchKind(kind) == IsSwitch(input);
}

QString SceneSensorKindCaption(TSceneSensorKind kind) {
    switch (kind) {
    case TSceneSensorKind::Bumper:
        return u"碰撞开关"_s;
    case TSceneSensorKind::Obstacle:
        return u"避障传感器"_s;
    case TSceneSensorKind::Floor:
        return u"地面传感器"_s;
    case TSceneSensorKind::Light:
        return u"光线传感器"_s;
    }
    return QString();
}

// Returns the first problem in a fixed order, or an empty string when there is none. The order is
// the radius, then each row's input, kind, range and clash with an earlier row, then the start
// position against the walls. Rows are counted from 1, as the table's row header counts them.
QString SceneRobotProblem(const TScene& scene) {
    const TSceneRobot& robot = scene.Robot;
    // The test is written as "not greater than 0", so a NaN radius is refused too.
    if (!(robot.RadiusMm > 0))
        return u"机器人的半径要大于 0。"_s;
    const auto& sensors = robot.Sensors;
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        const TSceneSensor& s = sensors[i];
        const int row = int(i) + 1;
        // An input name that is not in the list is refused before its kind is checked.
        if (std::find(Inputs.begin(), Inputs.end(), s.Input) == Inputs.end())
            return u"第 %1 行：机器人没有输入“%2”（有 PC0–PC4、MIC、ADC0–ADC7）。"_s.arg(row).arg(
                InputText(s.Input));
        if (!SensorKindFitsInput(s.Kind, s.Input)) {
            return IsSwitch(s.Input)
                       ? u"第 %1 行：%2 是开关量输入，接不了%3；地面和光线传感器接 ADC0–ADC7。"_s
                             .arg(row)
                             .arg(InputText(s.Input), SceneSensorKindCaption(s.Kind))
                       : u"第 %1 行：%2 是模拟量输入，接不了%3；碰撞开关和避障传感器接 PC0–PC4 或 MIC。"_s
                             .arg(row)
                             .arg(InputText(s.Input), SceneSensorKindCaption(s.Kind));
        }
        // Only obstacle sensors need a range; the other kinds' range is not checked.
        if (s.Kind == TSceneSensorKind::Obstacle && !(s.RangeMm > 0))
            return u"第 %1 行：避障传感器的距离要大于 0。"_s.arg(row);
        // Each row is compared only with earlier rows, so a clash is reported once, at its second
        // row. For example, sensors on ADC0 in rows 1 and 3 give "第 1 行和第 3 行".
        for (std::size_t j = 0; j < i; ++j) {
            if (sensors[j].Input == s.Input)
                return u"第 %1 行和第 %2 行都接在 %3 上：一个输入只能接一个传感器。"_s.arg(j + 1)
                    .arg(row)
                    .arg(InputText(s.Input));
        }
    }
    // The start position is checked last, once the robot itself is consistent.
    if (RobotStartOverlapsWall(scene))
        return u"机器人在起点压到了墙：把半径改小，或者把起点挪开。"_s;
    return QString();
}

TFormSceneRobot::TFormSceneRobot(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"机器人"_s);
    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    column->addLayout(top, 1);

    auto* left = new QVBoxLayout;
    top->addLayout(left, 5);
    auto* bodyBox = new QGroupBox(u"起点和大小"_s, this);
    auto* form = new QFormLayout(bodyBox);
    // QDoubleSpinBox clamps values set outside these bounds.
    XBox = NumberBox(-100000, 100000, 1, u" 毫米"_s, bodyBox);
    YBox = NumberBox(-100000, 100000, 1, u" 毫米"_s, bodyBox);
    HeadingBox = NumberBox(-360, 360, 1, u"°"_s, bodyBox);
    HeadingBox->setToolTip(u"0° 朝上（+y），逆时针为正"_s);
    RadiusBox = NumberBox(1, 1000, 1, u" 毫米"_s, bodyBox);
    RadiusBox->setToolTip(u"机器人身体是以两轮中点为圆心的圆，碰到墙就走不过去"_s);
    auto* startRow = new QHBoxLayout;
    startRow->addWidget(new QLabel(u"x"_s, bodyBox));
    startRow->addWidget(XBox);
    startRow->addWidget(new QLabel(u"y"_s, bodyBox));
    startRow->addWidget(YBox);
    form->addRow(u"起点"_s, startRow);
    form->addRow(u"朝向"_s, HeadingBox);
    form->addRow(u"半径"_s, RadiusBox);
    left->addWidget(bodyBox);

    auto* sensorBox = new QGroupBox(u"传感器"_s, this);
    auto* sensorColumn = new QVBoxLayout(sensorBox);
    Table = new QTableWidget(0, ColCount, sensorBox);
    Table->setHorizontalHeaderLabels({u"输入"_s, u"种类"_s, u"向右 毫米"_s, u"向前 毫米"_s,
                                      u"方向"_s, u"距离 毫米"_s, u"遇到墙时读"_s});
    Table->horizontalHeaderItem(ColRight)->setToolTip(u"在两轮中点右边多少毫米（左边为负）"_s);
    Table->horizontalHeaderItem(ColForward)->setToolTip(u"在两轮中点前面多少毫米（后面为负）"_s);
    Table->horizontalHeaderItem(ColDirection)->setToolTip(
        u"避障和光线传感器朝哪边看：0° 朝前，向左为正"_s);
    Table->horizontalHeaderItem(ColRange)->setToolTip(u"避障传感器能看多远"_s);
    Table->horizontalHeaderItem(ColOn)->setToolTip(
        u"碰撞开关碰到墙、避障传感器看到墙时读到的值，否则读另一个"_s);
    Table->verticalHeader()->setVisible(true);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    Table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    sensorColumn->addWidget(Table, 1);
    auto* rowButtons = new QHBoxLayout;
    AddButton = new QPushButton(u"添加传感器"_s, sensorBox);
    RemoveButton = new QPushButton(u"删除传感器"_s, sensorBox);
    rowButtons->addWidget(AddButton);
    rowButtons->addWidget(RemoveButton);
    rowButtons->addStretch(1);
    sensorColumn->addLayout(rowButtons);
    left->addWidget(sensorBox, 1);

    View = new TSceneRobotView(this);
    top->addWidget(View, 2);
    Table->setMinimumWidth(600);

    ProblemLabel = new QLabel(this);
    ProblemLabel->setWordWrap(true);
    ProblemLabel->setStyleSheet(u"QLabel { color: #b00000; }"_s);
    column->addWidget(ProblemLabel);
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->button(QDialogButtonBox::Ok)->setText(u"确定"_s);
    Buttons->button(QDialogButtonBox::Cancel)->setText(u"取消"_s);
    column->addWidget(Buttons);

    connect(Buttons, &QDialogButtonBox::accepted, this, [this] {
        // The problem is checked again here, so the dialog is only accepted on a robot with no
        // problem.
        if (Problem().isEmpty())
            accept();
    });
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(AddButton, &QPushButton::clicked, this, [this] { AddSensor(); });
    connect(RemoveButton, &QPushButton::clicked, this, [this] { RemoveSensor(); });
    for (QDoubleSpinBox* box : {XBox, YBox, HeadingBox, RadiusBox})
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { Update(); });
    // A change of current row also changes whether Remove is enabled.
    connect(Table, &QTableWidget::currentCellChanged, this, [this] { Update(); });
    resize(960, 480);
    // Sets up the buttons and the view for an empty table before any scene is given.
    Update();
}

void TFormSceneRobot::SetScene(const TScene& scene) {
    // The whole scene is kept, so Robot and Scene carry everything the dialog does not edit.
    Base = scene;
    const TSceneRobot& robot = scene.Robot;
    // Signals are blocked while the four values are set, so Update does not run on a mix of new
    // body values and the old rows.
    for (QDoubleSpinBox* box : {XBox, YBox, HeadingBox, RadiusBox})
        box->blockSignals(true);
    XBox->setValue(robot.AtMm.X);
    YBox->setValue(robot.AtMm.Y);
    HeadingBox->setValue(robot.HeadingDeg);
    RadiusBox->setValue(robot.RadiusMm);
    for (QDoubleSpinBox* box : {XBox, YBox, HeadingBox, RadiusBox})
        box->blockSignals(false);
    // Removing every row deletes its cell widgets, and AddRow then builds fresh ones for each
    // sensor.
    Table->setRowCount(0);
    for (const TSceneSensor& sensor : robot.Sensors)
        AddRow(sensor);
    // This call is needed when the scene has no sensors, since then no AddRow has run Update.
    Update();
}

TSceneRobot TFormSceneRobot::Robot() const {
    // Starts from Base's robot, so any field the dialog does not show is kept.
    TSceneRobot robot = Base.Robot;
    robot.AtMm = {XBox->value(), YBox->value()};
    robot.HeadingDeg = HeadingBox->value();
    robot.RadiusMm = RadiusBox->value();
    robot.Sensors.clear();
    for (int row = 0; row < Table->rowCount(); ++row) {
        // A row whose last cell has no widget yet is skipped, so RowSensor never reads a row that
        // AddRow is still building.
        if (Table->cellWidget(row, ColCount - 1))
            robot.Sensors.push_back(RowSensor(row));
    }
    return robot;
}

TScene TFormSceneRobot::Scene() const {
    TScene scene = Base;
    scene.Robot = Robot();
    return scene;
}

QString TFormSceneRobot::Problem() const {
    return SceneRobotProblem(Scene());
}

void TFormSceneRobot::AddSensor() {
    TSceneSensor sensor;
    // The robot as the table holds it now, so the inputs in use are those of the rows rather than
    // those of Base.
    const TSceneRobot robot = Robot();
    const auto used = [&](std::string_view input) {
        return std::any_of(robot.Sensors.begin(), robot.Sensors.end(),
                           [&](const TSceneSensor& s) { return s.Input == input; });
    };
    // The first free input: a bumper on a switch, else a floor sensor.
    const auto free = std::find_if(Inputs.begin(), Inputs.end(), [&](const char* input) {
        return !used(input);
    });
    // When every input is taken, nothing is added.
    if (free == Inputs.end())
        return;
    sensor.Input = *free;
    // For example, with PC0 to PC4 taken, MIC is free and gets a bumper; once MIC is taken as
    // well, ADC0 gets a floor sensor.
    sensor.Kind = IsSwitch(sensor.Input) ? TSceneSensorKind::Bumper : TSceneSensorKind::Floor;
    sensor.AtMm = DefaultSensorPosition(sensor.Kind);
    sensor.On = 1;
    AddRow(sensor);
    // Selecting the new row lets Remove act on it straight away.
    Table->setCurrentCell(Table->rowCount() - 1, ColInput);
    Update();
}

void TFormSceneRobot::RemoveSensor() {
    const int row = Table->currentRow();
    if (row < 0)
        return;
    {
        // The current cell moves while the row's boxes are already gone:
        // nothing is read from the table until it is whole again.
        const QSignalBlocker blocker(Table);
        Table->removeRow(row);
    }
    // Once the row is gone, a single Update refreshes the view, the problem and the buttons.
    Update();
}

void TFormSceneRobot::AddRow(const TSceneSensor& sensor) {
    const int row = Table->rowCount();
    Table->insertRow(row);
    auto* input = new QComboBox(Table);
    for (const char* name : Inputs)
        input->addItem(QString::fromLatin1(name));
    const auto known = std::find(Inputs.begin(), Inputs.end(), sensor.Input);
    // Without this entry, the box would stay on PC0, the first item added. With it, the box shows
    // the name while SceneRobotProblem refuses it.
    if (known == Inputs.end())
        input->addItem(InputText(sensor.Input)); // shown, and refused, as it is
    input->setCurrentText(InputText(sensor.Input));
    auto* kind = new QComboBox(Table);
    for (const TSceneSensorKind k : Kinds)
        kind->addItem(SceneSensorKindCaption(k), int(k));
    // The enum value is stored as item data, which RowSensor reads back.
    kind->setCurrentIndex(kind->findData(int(sensor.Kind)));
    // Figures in a table: typed, without the arrows that would crowd them.
    const auto cellBox = [this](double low, double high, const QString& suffix) {
        QDoubleSpinBox* box = NumberBox(low, high, 1, suffix, Table);
        box->setButtonSymbols(QAbstractSpinBox::NoButtons);
        box->setAlignment(Qt::AlignRight);
        return box;
    };
    // Values are set before any signal is connected, so filling the row triggers no handler; the
    // RowChanged at the end does that work once.
    auto* right = cellBox(-1000, 1000, QString());
    right->setValue(sensor.AtMm.X);
    auto* forward = cellBox(-1000, 1000, QString());
    forward->setValue(sensor.AtMm.Y);
    auto* direction = cellBox(-360, 360, u"°"_s);
    direction->setValue(sensor.DirectionDeg);
    auto* range = cellBox(1, 10000, QString());
    range->setValue(sensor.RangeMm);
    auto* on = new QComboBox(Table);
    on->addItems({u"0"_s, u"1"_s});
    // Any nonzero On shows as 1, and RowSensor reads the box's index back, so it returns 0 or 1.
    on->setCurrentIndex(sensor.On == 0 ? 0 : 1);
    Table->setCellWidget(row, ColInput, input);
    Table->setCellWidget(row, ColKind, kind);
    Table->setCellWidget(row, ColRight, right);
    Table->setCellWidget(row, ColForward, forward);
    Table->setCellWidget(row, ColDirection, direction);
    Table->setCellWidget(row, ColRange, range);
    Table->setCellWidget(row, ColOn, on);

    // The row a box is in now: rows above it may have gone.
    const auto rowOf = [this](QWidget* w) {
        for (int r = 0; r < Table->rowCount(); ++r) {
            for (int c = 0; c < ColCount; ++c) {
                if (Table->cellWidget(r, c) == w)
                    return r;
            }
        }
        return -1;
    };
    // rowOf looks the row up by widget at signal time rather than capturing it, because removing
    // rows above shifts this row's index. It returns -1 once the widget's row is gone, and then
    // nothing is done.
    const auto changed = [this, rowOf](QWidget* w) {
        const int r = rowOf(w);
        if (r >= 0)
            RowChanged(r);
    };
    connect(input, &QComboBox::currentIndexChanged, this, [changed, input] { changed(input); });
    connect(kind, &QComboBox::currentIndexChanged, this, [this, rowOf, kind] {
        // A new kind starts where that kind usually sits.
        const int r = rowOf(kind);
        if (r < 0)
            return;
        // The kind's usual position replaces the position typed before. Both boxes are set with
        // signals blocked, so RowChanged runs once, after both.
        const TScenePoint at = DefaultSensorPosition(TSceneSensorKind(kind->currentData().toInt()));
        for (const auto& [column, value] : {std::pair{ColRight, at.X}, std::pair{ColForward, at.Y}}) {
            auto* box = static_cast<QDoubleSpinBox*>(Table->cellWidget(r, column));
            const QSignalBlocker blocker(box);
            box->setValue(value);
        }
        RowChanged(r);
    });
    for (QDoubleSpinBox* box : {right, forward, direction, range})
        connect(box, &QDoubleSpinBox::valueChanged, this, [changed, box] { changed(box); });
    connect(on, &QComboBox::currentIndexChanged, this, [changed, on] { changed(on); });
    // Sets which cells the kind can use and runs Update.
    RowChanged(row);
}

TSceneSensor TFormSceneRobot::RowSensor(int row) const {
    TSceneSensor sensor;
    const auto number = [&](int column) {
        // Assumes all of the row's widgets are in place; Robot only calls this for complete rows.
        return static_cast<QDoubleSpinBox*>(Table->cellWidget(row, column))->value();
    };
    sensor.Input = static_cast<QComboBox*>(Table->cellWidget(row, ColInput))->currentText().toStdString();
    sensor.Kind = TSceneSensorKind(
        static_cast<QComboBox*>(Table->cellWidget(row, ColKind))->currentData().toInt());
    sensor.AtMm = {number(ColRight), number(ColForward)};
    sensor.DirectionDeg = number(ColDirection);
    sensor.RangeMm = number(ColRange);
    // On becomes the box's index, 0 or 1.
    sensor.On = static_cast<QComboBox*>(Table->cellWidget(row, ColOn))->currentIndex();
    return sensor;
}

void TFormSceneRobot::RowChanged(int row) {
    // Only what the kind uses can be set: a direction for obstacle and light
    // sensors, a range and the value seen for switches.
    const TSceneSensorKind kind = RowSensor(row).Kind;
    // Disabled cells still keep and return their values; only the cells the kind uses can be
    // edited.
    Table->cellWidget(row, ColDirection)
        ->setEnabled(kind == TSceneSensorKind::Obstacle || kind == TSceneSensorKind::Light);
    Table->cellWidget(row, ColRange)->setEnabled(kind == TSceneSensorKind::Obstacle);
    Table->cellWidget(row, ColOn)->setEnabled(IsSwitchKind(kind));
    Update();
}

void TFormSceneRobot::Update() {
    // Does nothing if called before the table exists.
    if (!Table)
        return;
    View->SetRobot(Robot());
    const QString problem = Problem();
    ProblemLabel->setText(problem);
    ProblemLabel->setVisible(!problem.isEmpty());
    Buttons->button(QDialogButtonBox::Ok)->setEnabled(problem.isEmpty());
    RemoveButton->setEnabled(Table->currentRow() >= 0);
    // Adding is disabled once there are fourteen rows.
    AddButton->setEnabled(Table->rowCount() < int(Inputs.size()));
}
