#pragma once

// The motion dialogs whose first two modes run on for good and whose last
// two run for the time in the dialog: the time's controls are greyed out
// while a mode that does not use it is chosen (the record keeps the value),
// and a note under them says what the chosen mode does.

#include <QStringList>

class QLabel;
class QWidget;
class TRadioGroup;

// notes: one sentence per mode, in the group's order. Follows the group
// from now on and shows the mode it holds now.
void FollowTimedModes(TRadioGroup* modes, const QList<QWidget*>& timeControls, QLabel* note,
                      const QStringList& notes);

// Where a dialog opens its keys: on the time when the mode uses it, else on
// the chosen mode (a greyed-out time takes no keys). Call from showEvent.
void FocusTimedModes(TRadioGroup* modes, QWidget* time);
