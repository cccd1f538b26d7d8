#pragma once

// The task dialog (新建任务… / 编辑任务…): a teacher makes a task without
// writing JSON. Its name and text, the goals (a list; each goal's kind and
// its zone, picked from the scene's zones, or its value), the time limit
// and fixed values for inputs no sensor of the scene drives. Bad values are
// refused in the dialog with the reason. 保存 writes the task beside its
// scene, which it names by a path relative to the task file; a scene that
// has no file yet is saved first (the teacher is asked). The task is read
// back as the command line's grade reads it before the dialog closes.

#include "sim/SimTask.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

class TFormTask : public QDialog {
    Q_OBJECT

public:
    explicit TFormTask(QWidget* parent = nullptr);

    // The scene the task is for and the units it runs with: its zones are
    // what the goals may name, its sensors say which inputs can be fixed.
    void SetScene(const TScene& scene, const TSimSettings& settings);
    // Fills the dialog from a task (its scene and units too).
    void SetTask(const TTask& task);
    // The task the boxes make (ScenePath left empty), or nothing with the
    // reason in `problem`.
    std::optional<TTask> Task(QString& problem) const;

    // The scene's file (absolute), or empty when the scene has none yet
    // (never saved, an example, changed since it was saved).
    QString SceneFile;
    // Where the file dialog starts: the task's own file when editing one.
    QString TaskFile;
    // Asks whether to save the scene first (the question's text given).
    std::function<bool(const QString&)> AskSaveScene;
    // Saves the scene to a file and gives its path; empty when it was not
    // saved.
    std::function<QString()> SaveScene;
    // Asks where to save the task, starting at `suggested`; empty: cancelled.
    std::function<QString(const QString& suggested)> ChooseFile;

    // What 保存 does: checks the boxes, saves the scene first if need be,
    // asks for the file and writes the task there. False with the reason in
    // the dialog (or cancelled).
    bool Save();
    // The file written by the last Save.
    const QString& SavedFile() const { return SavedFileValue; }
    QString Problem() const;

    QLineEdit* NameEdit = nullptr;
    QPlainTextEdit* TextEdit = nullptr;
    QListWidget* GoalList = nullptr;
    QPushButton* AddGoalButton = nullptr;
    QPushButton* RemoveGoalButton = nullptr;
    QComboBox* KindBox = nullptr;
    QComboBox* ZoneBox = nullptr;
    QCheckBox* ByCheck = nullptr;
    QDoubleSpinBox* ByBox = nullptr;
    QSpinBox* NumberBox = nullptr;
    QComboBox* VariableBox = nullptr;
    QComboBox* EndingBox = nullptr;
    QLabel* GoalHint = nullptr;
    QDoubleSpinBox* UntilBox = nullptr;
    QTableWidget* InputTable = nullptr;
    QLabel* ProblemLabel = nullptr;
    QDialogButtonBox* Buttons = nullptr;

    // Adds a goal of this kind (its first zone, its smallest value) and
    // selects it.
    void AddGoal(TTaskGoal::TKind kind = TTaskGoal::TKind::Reach);
    void RemoveGoal();
    // The fixed value of an input ("PC3", "ADC1", "PINB"), or none to leave
    // it to the pupil. False for an input that cannot be fixed (a sensor of
    // the scene drives it).
    bool SetFixedInput(const QString& input, std::optional<int> value);

private:
    void ShowGoal();
    void ReadGoal();
    void FillInputs();
    void ShowProblem(const QString& problem);
    QStringList ZoneNames() const;

    TScene SceneValue;
    TSimSettings SettingsValue;
    std::vector<TTaskGoal> Goals;
    QFormLayout* GoalForm = nullptr;
    bool Showing = false;
    QString SavedFileValue;
};
