#pragma once

// 机器人…: the simulated robot of a scene. Its start (x, y, heading), its
// radius and a table of its sensors (input, kind, position to the right and
// forward of the point between the wheels, direction, range, the value it
// reads when it sees something), with the robot drawn beside the table as
// the boxes change. What cannot be mounted (two sensors on one input, a kind
// on an input that cannot take it, a start that overlaps a wall) is said in
// the dialog, and 确定 waits until it is mended.

#include "sim/SimScene.h"

#include <QDialog>
#include <QString>

#include <span>
#include <string_view>

class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QTableWidget;
class TSceneRobotView;

// What keeps the scene's robot from being mounted, in Chinese, naming the
// sensor's row (from 1); empty when nothing does.
QString SceneRobotProblem(const TScene& scene);

// The inputs a sensor may be on, in the table's order: PC0-PC4, MIC,
// ADC0-ADC7; and whether a kind of sensor fits an input.
std::span<const char* const> SceneSensorInputs();
bool SensorKindFitsInput(TSceneSensorKind kind, std::string_view input);
// "碰撞开关", "避障传感器", "地面传感器", "光线传感器".
QString SceneSensorKindCaption(TSceneSensorKind kind);

class TFormSceneRobot : public QDialog {
    Q_OBJECT

public:
    // Table columns.
    enum TColumn { ColInput, ColKind, ColRight, ColForward, ColDirection, ColRange, ColOn, ColCount };

    explicit TFormSceneRobot(QWidget* parent = nullptr);

    // The scene whose robot is edited; its walls are what the start must
    // keep clear of.
    void SetScene(const TScene& scene);
    // The scene with the robot as the boxes say.
    TScene Scene() const;
    // What the boxes say of the robot.
    TSceneRobot Robot() const;
    // Why 确定 is not available now; empty when it is.
    QString Problem() const;

    // Adds a sensor row (the first input free, a bumper where one fits)
    // and removes the current row.
    void AddSensor();
    void RemoveSensor();

    QDoubleSpinBox* XBox = nullptr;
    QDoubleSpinBox* YBox = nullptr;
    QDoubleSpinBox* HeadingBox = nullptr;
    QDoubleSpinBox* RadiusBox = nullptr;
    QTableWidget* Table = nullptr;
    QPushButton* AddButton = nullptr;
    QPushButton* RemoveButton = nullptr;
    QLabel* ProblemLabel = nullptr;
    QDialogButtonBox* Buttons = nullptr;
    TSceneRobotView* View = nullptr;

private:
    void AddRow(const TSceneSensor& sensor);
    void RowChanged(int row);
    void Update();
    TSceneSensor RowSensor(int row) const;

    TScene Base;
};
