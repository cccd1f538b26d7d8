#pragma once

// The settings dialog of the preview's units: one box per setting of the
// simulator, with its range and unit, what the units make of FD 100 and
// LT 90, a calibration from what the robot in the classroom did for them,
// and a button that brings back the defaults. Its boxes come from the
// simulator's own table of settings, so it is laid out in code rather than
// in a designer file.

#include "sim/SimSettings.h"

#include <QDialog>

#include <string_view>
#include <vector>

class QAbstractSpinBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFormSimSettings : public QDialog {
    Q_OBJECT

public:
    explicit TFormSimSettings(QWidget* parent = nullptr);

    void SetSettings(const TSimSettings& settings);
    TSimSettings Settings() const;

    // Sets the full speed and the wheel base from the measured figures in
    // the two boxes, or says in CalibrateMessage why it cannot; true when
    // it set them.
    bool CalibrateClick();

    // The box of a setting by its name; for tests.
    QDoubleSpinBox* Box(std::string_view name) const;
    QPushButton* DefaultsButton = nullptr;
    // What the units in the boxes make of FD 100 and LT 90, as they change.
    QLabel* MeaningLabel = nullptr;
    // How far the robot went for FD 100, in mm, and how far it turned for
    // LT 90, in degrees.
    QLineEdit* MeasuredForwardEdit = nullptr;
    QLineEdit* MeasuredTurnEdit = nullptr;
    QPushButton* CalibrateButton = nullptr;
    QLabel* CalibrateMessage = nullptr;

private:
    void ShowMeaning();
    void SayCalibration(const QString& text, bool refused);

    struct TRow {
        std::string_view Name;
        QDoubleSpinBox* Box;
    };
    std::vector<TRow> Rows;
};
