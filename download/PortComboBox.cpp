/*
 * Announces the opening first, so listeners can refill the list beforehand.
 */
#include "download/PortComboBox.h"

void TPortComboBox::showPopup() {
    emit AboutToShowPopup();
    QComboBox::showPopup();
}
