#pragma once

// One servo's target as a dial: a half circle from 0 to 18 (the servo
// dialog's scale, ten degrees a step) with a needle, and below it the
// servo's number and the target, "1：9".
// Without a value (before the first SERVOE) the needle is hidden.

#include <QWidget>

#include <optional>

class TServoDial : public QWidget {
    Q_OBJECT

public:
    static constexpr int MaxTarget = 18;

    explicit TServoDial(const QString& caption, QWidget* parent = nullptr);

    void SetValue(std::optional<int> value);
    std::optional<int> Value() const { return Target; }

    QSize sizeHint() const override { return {54, 50}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString Caption;
    std::optional<int> Target;
};
