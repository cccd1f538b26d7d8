/*
 * Binds a mode radio group to the time controls and the note label of a motion dialog, and picks
 * where that dialog's keyboard focus lands.
 */
#include "blocks/controls/TimedModes.h"

#include "blocks/controls/RadioGroup.h"

#include <QLabel>
#include <QRadioButton>

void FollowTimedModes(TRadioGroup* modes, const QList<QWidget*>& timeControls, QLabel* note,
                      const QStringList& notes) {
    const auto show = [=](int mode) {
        // Modes 2 and 3 run for the time; 0 and 1 keep running.
        for (QWidget* control : timeControls)
            control->setEnabled(mode >= 2);
        note->setText(notes.value(mode));
    };
    QObject::connect(modes, &TRadioGroup::ItemIndexChanged, note, show);
    // Called once now, so the controls and the note match the mode already held before any change
    // arrives.
    show(modes->ItemIndex());
}

void FocusTimedModes(TRadioGroup* modes, QWidget* time) {
    if (time->isEnabled())
        time->setFocus(Qt::OtherFocusReason);
    else if (QRadioButton* mode = modes->Button(modes->ItemIndex()))
        mode->setFocus(Qt::OtherFocusReason);
}
