#pragma once

// The settings dialog of the preview's units: one box per setting of the
// simulator, with its range and unit, and a button that brings back the
// defaults. Its boxes come from the simulator's own table of settings, so it
// is laid out in code rather than in a designer file.

#include "sim/SimSettings.h"

#include <QDialog>

#include <string_view>
#include <vector>

class QAbstractSpinBox;
class QDoubleSpinBox;
class QPushButton;

class TFormSimSettings : public QDialog {
    Q_OBJECT

public:
    explicit TFormSimSettings(QWidget* parent = nullptr);

    void SetSettings(const TSimSettings& settings);
    TSimSettings Settings() const;

    // The box of a setting by its name; for tests.
    QDoubleSpinBox* Box(std::string_view name) const;
    QPushButton* DefaultsButton = nullptr;

private:
    struct TRow {
        std::string_view Name;
        QDoubleSpinBox* Box;
    };
    std::vector<TRow> Rows;
};
