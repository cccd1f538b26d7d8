#include "simwindow/frmSimSettings.h"

#include "simwindow/SimSettingsStore.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <string>

using namespace Qt::StringLiterals;

TFormSimSettings::TFormSimSettings(QWidget* parent) : QDialog(parent) {
    setWindowTitle(u"模拟运行的单位"_s);
    auto* column = new QVBoxLayout(this);
    auto* note = new QLabel(u"机器人自己的解释程序不在本软件里，模拟只是预演：下面的单位都是假设。"
                            u"请调整它们，直到预演和教室里的机器人一致。改变单位后模拟从头开始。"_s,
                            this);
    note->setWordWrap(true);
    column->addWidget(note);
    auto* form = new QFormLayout;
    for (const std::string_view name : SimSettingNames()) {
        TSimSettingBounds bounds;
        SimSettingBoundsOf(name, bounds);
        auto* box = new QDoubleSpinBox(this);
        box->setObjectName(QString::fromLatin1(name.data(), qsizetype(name.size())));
        box->setDecimals(bounds.Integer ? 0 : 1);
        const double step = bounds.Integer ? 1.0 : 0.1;
        box->setRange(bounds.MinExcluded ? bounds.Min + step : bounds.Min, bounds.Max);
        box->setSingleStep(step);
        if (const QString unit = SimSettingUnit(name); !unit.isEmpty())
            box->setSuffix(u' ' + unit);
        form->addRow(SimSettingCaption(name) + u'：', box);
        Rows.push_back(TRow{name, box});
    }
    column->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u"确定"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"取消"_s);
    DefaultsButton = buttons->addButton(u"恢复默认"_s, QDialogButtonBox::ResetRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(DefaultsButton, &QPushButton::clicked, this, [this] { SetSettings(TSimSettings{}); });
    column->addWidget(buttons);
    SetSettings(TSimSettings{});
}

void TFormSimSettings::SetSettings(const TSimSettings& settings) {
    for (const TRow& row : Rows)
        row.Box->setValue(QString::fromStdString(SimSettingText(settings, row.Name)).toDouble());
}

TSimSettings TFormSimSettings::Settings() const {
    TSimSettings settings;
    for (const TRow& row : Rows) {
        // The box holds the value within the setting's range already.
        const double value = row.Box->value();
        const std::string text = row.Box->decimals() == 0 ? std::to_string(std::lround(value))
                                                          : QString::number(value, 'f', 1).toStdString();
        SetSimSetting(settings, row.Name, text);
    }
    return settings;
}

QDoubleSpinBox* TFormSimSettings::Box(std::string_view name) const {
    for (const TRow& row : Rows) {
        if (row.Name == name)
            return row.Box;
    }
    return nullptr;
}
