#pragma once

// Where the program keeps what it remembers between runs (the window, the
// last serial port, the simulation's units): its QSettings (organisation
// dedevav, application dedevav-flow), or the ini file DEDEVAV_SETTINGS_FILE
// names, so that tests and classroom set-ups can keep them elsewhere. Every
// part of the program that remembers something opens its settings here.

#include <QSettings>

#include <memory>

std::unique_ptr<QSettings> OpenProgramSettings();
