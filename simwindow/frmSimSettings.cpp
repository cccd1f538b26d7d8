/*
 * Builds the dialog of the simulator's units from the settings table. Each name from
 * SimSettingNames gets a spin box whose decimals, step and range come from SimSettingBoundsOf, and
 * Rows pairs that box with its name. Values travel as text through SimSettingText and
 * SetSimSetting, so the boxes and TSimSettings meet only by setting name. Any box change refreshes
 * MeaningLabel. Calibration reads the two measured figures and passes them, with the current
 * Settings(), to CalibrateSimSettings; on success it loads the settings that come back into the
 * boxes, while 恢复默认 loads a default TSimSettings and clears the calibration message.
 */
#include "simwindow/frmSimSettings.h"

#include "sim/SimCalibration.h"
#include "simwindow/SimSettingsStore.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <optional>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// Decimals of the settings that take them: the default full speed, 133.52,
// needs two.
constexpr int Decimals = 2;

// A measured figure as typed; nothing when it is no number. A decimal point
// typed with Chinese punctuation on (。 or ．) counts as one.
std::optional<double> MeasuredValue(const QLineEdit* edit) {
    // Blanks around the figure are dropped first, so " 98.5 " reads as 98.5.
    QString text = edit->text().trimmed();
    text.replace(u'。', u'.').replace(u'．', u'.');
    bool ok = false;
    // An empty or non-numeric text leaves ok false, so the result is nullopt rather than 0.
    const double value = text.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// The range a setting takes, "0 到 10000".
QString RangeText(std::string_view name) {
    // The bounds are filled in by SimSettingBoundsOf for the given name; only Min and Max are used
    // here.
    TSimSettingBounds bounds;
    SimSettingBoundsOf(name, bounds);
    return u"%1 到 %2"_s.arg(bounds.Min).arg(bounds.Max);
}

// Always two places, so 133.5 shows as "133.50", matching how the boxes with decimals hold their
// values.
QString Hundredths(double value) {
    return QString::number(value, 'f', Decimals);
}

} // namespace

TFormSimSettings::TFormSimSettings(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"模拟运行的单位"_s);
    setMinimumWidth(440);
    auto* column = new QVBoxLayout(this);
    auto* note = new QLabel(u"机器人自己的解释程序不在本软件里，模拟只是预演：下面的单位都是假设。"
                            u"请调整它们，直到预演和教室里的机器人一致。改变单位后模拟从头开始。"_s,
                            this);
    note->setWordWrap(true);
    column->addWidget(note);
    MeaningLabel = new QLabel(this);
    MeaningLabel->setWordWrap(true);
    column->addWidget(MeaningLabel);
    auto* form = new QFormLayout;
    for (const std::string_view name : SimSettingNames()) {
        TSimSettingBounds bounds;
        SimSettingBoundsOf(name, bounds);
        auto* box = new QDoubleSpinBox(this);
        // The box carries its setting's name, so it can be found by that name as well as through
        // Rows.
        box->setObjectName(QString::fromLatin1(name.data(), qsizetype(name.size())));
        // Integer settings show no decimals, so the box holds whole numbers only.
        box->setDecimals(bounds.Integer ? 0 : Decimals);
        const double step = bounds.Integer ? 1.0 : 0.1;
        // An excluded minimum is raised one step: a fractional setting with Min 0 starts at 0.1,
        // an integer one at 1, so the box can never hold the excluded bound itself.
        box->setRange(bounds.MinExcluded ? bounds.Min + step : bounds.Min, bounds.Max);
        box->setSingleStep(step);
        if (const QString unit = SimSettingUnit(name); !unit.isEmpty())
            box->setSuffix(u' ' + unit);
        form->addRow(SimSettingCaption(name) + u'：', box);
        // Rows keeps the order of SimSettingNames; Settings, SetSettings and Box all walk it.
        Rows.push_back(TRow{name, box});
        // Each change rebuilds the meaning from all boxes, so loading settings box by box
        // refreshes it several times.
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { ShowMeaning(); });
    }
    column->addLayout(form);

    auto* calibrate = new QGroupBox(u"按真机校准"_s, this);
    // The wrapped texts sit in a box layout above and below the grid:
    // spanning the grid's columns, the explanation was cut off.
    auto* calibrateColumn = new QVBoxLayout(calibrate);
    // The grid holds only the two figures, their units and the button, three columns wide, with
    // the calibrate button under the entry boxes.
    auto* grid = new QGridLayout;
    auto* how = new QLabel(u"让真机运行“前进 %1”和“左转 %2”，量出它走了多远、转了多少度，填在下面。"
                           u"校准按现在的时间单位和行驶速度设定轮速和轮距。"_s
                               .arg(CalibrationForwardCount)
                               .arg(CalibrationTurnCount),
                           calibrate);
    how->setWordWrap(true);
    calibrateColumn->addWidget(how);
    MeasuredForwardEdit = new QLineEdit(calibrate);
    MeasuredForwardEdit->setObjectName(u"measured_forward"_s);
    MeasuredTurnEdit = new QLineEdit(calibrate);
    MeasuredTurnEdit->setObjectName(u"measured_turn"_s);
    grid->addWidget(new QLabel(u"前进 %1 走了："_s.arg(CalibrationForwardCount), calibrate), 0, 0);
    grid->addWidget(MeasuredForwardEdit, 0, 1);
    grid->addWidget(new QLabel(u"毫米"_s, calibrate), 0, 2);
    grid->addWidget(new QLabel(u"左转 %1 转了："_s.arg(CalibrationTurnCount), calibrate), 1, 0);
    grid->addWidget(MeasuredTurnEdit, 1, 1);
    grid->addWidget(new QLabel(u"度"_s, calibrate), 1, 2);
    CalibrateButton = new QPushButton(u"校准"_s, calibrate);
    grid->addWidget(CalibrateButton, 2, 1);
    calibrateColumn->addLayout(grid);
    CalibrateMessage = new QLabel(calibrate);
    CalibrateMessage->setWordWrap(true);
    calibrateColumn->addWidget(CalibrateMessage);
    connect(CalibrateButton, &QPushButton::clicked, this, [this] { CalibrateClick(); });
    column->addWidget(calibrate);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u"确定"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"取消"_s);
    // A ResetRole button emits neither accepted nor rejected, so pressing it leaves the dialog
    // open.
    DefaultsButton = buttons->addButton(u"恢复默认"_s, QDialogButtonBox::ResetRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(DefaultsButton, &QPushButton::clicked, this, [this] {
        SetSettings(TSimSettings{});
        CalibrateMessage->clear();
    });
    column->addWidget(buttons);
    // The defaults fill the boxes and the meaning before a caller's SetSettings, so an unset
    // dialog still shows valid values.
    SetSettings(TSimSettings{});
}

void TFormSimSettings::SetSettings(const TSimSettings& settings) {
    for (const TRow& row : Rows)
        row.Box->setValue(QString::fromStdString(SimSettingText(settings, row.Name)).toDouble());
    // A box whose value did not change emits no valueChanged, so this call keeps the label current
    // even when nothing moved.
    ShowMeaning();
}

TSimSettings TFormSimSettings::Settings() const {
    TSimSettings settings;
    for (const TRow& row : Rows) {
        // The box holds the value within the setting's range already.
        const double value = row.Box->value();
        // Integer boxes give whole-number text (3.0 becomes "3"), and the others give their own
        // decimals (133.52 stays "133.52").
        const std::string text = row.Box->decimals() == 0
                                     ? std::to_string(std::lround(value))
                                     : QString::number(value, 'f', row.Box->decimals()).toStdString();
        SetSimSetting(settings, row.Name, text);
    }
    return settings;
}

bool TFormSimSettings::CalibrateClick() {
    // A missing or unreadable figure reaches the calibration as 0 through value_or; the messages
    // below ask for more than 0.
    const std::optional<double> forward = MeasuredValue(MeasuredForwardEdit);
    const std::optional<double> turn = MeasuredValue(MeasuredTurnEdit);
    // The calibration starts from the boxes as they are now, not from the settings the dialog was
    // opened with, so the time unit and speed just typed count.
    const TCalibration calibration =
        CalibrateSimSettings(Settings(), forward.value_or(0), turn.value_or(0));
    // Every fault case returns before any box changes, and a bad figure puts the focus back in its
    // own box.
    switch (calibration.Fault) {
    case TCalibrationFault::None:
        break;
    case TCalibrationFault::BadForward:
        SayCalibration(u"“前进 %1 走了”应是大于 0、不超过 %2 的毫米数，例如 98.5。"_s
                           .arg(CalibrationForwardCount)
                           .arg(MaxCalibrationForwardMm),
                       true);
        MeasuredForwardEdit->setFocus();
        return false;
    case TCalibrationFault::BadTurn:
        SayCalibration(u"“左转 %1 转了”应是大于 0、不超过 %2 的度数，例如 87。"_s
                           .arg(CalibrationTurnCount)
                           .arg(MaxCalibrationTurnDeg),
                       true);
        MeasuredTurnEdit->setFocus();
        return false;
    case TCalibrationFault::NoMotion:
        SayCalibration(u"时间单位或行驶速度是 0，预演里的机器人不会走，无法校准：请先把它们设为大于 0。"_s,
                       true);
        return false;
    case TCalibrationFault::OutOfRange:
        SayCalibration(u"按这两个测量值算出的轮速或轮距超出了允许的范围"
                       u"（轮速 %1 毫米/秒，轮距 %2 毫米），请检查测量值。"_s
                           .arg(RangeText("full_speed_mm_s"), RangeText("wheel_base_mm")),
                       true);
        return false;
    }
    // The settings are re-read after being set, so the message shows the values as the boxes hold
    // them, clamped and rounded to two places.
    SetSettings(calibration.Settings);
    const TSimSettings set = Settings();
    SayCalibration(u"已按真机设定：轮速 %1 毫米/秒，轮距 %2 毫米。按“确定”使用，"
                   u"按“恢复默认”或“取消”放弃。"_s
                       .arg(Hundredths(set.FullSpeedMmS), Hundredths(set.WheelBaseMm)),
                   false);
    return true;
}

void TFormSimSettings::ShowMeaning() {
    MeaningLabel->setText(SimUnitsMeaning(Settings()));
}

void TFormSimSettings::SayCalibration(const QString& text, bool refused) {
    // An empty style sheet brings back the default colour after a refusal.
    CalibrateMessage->setStyleSheet(refused ? u"QLabel { color: #b00000; }"_s : QString());
    CalibrateMessage->setText(text);
}

// A linear search over Rows; a name that is not a setting gives nullptr.
QDoubleSpinBox* TFormSimSettings::Box(std::string_view name) const {
    for (const TRow& row : Rows) {
        if (row.Name == name)
            return row.Box;
    }
    return nullptr;
}
