#pragma once

// Where the program keeps what it remembers between runs (the window, the
// last serial port, the simulation's units): its QSettings (organisation
// dedevav, application dedevav-flow), or the ini file DEDEVAV_SETTINGS_FILE
// names, so that tests and classroom set-ups can keep them elsewhere. Every
// part of the program that remembers something opens its settings here.
//
// The settings are read only from regular files (a link to one is fine): a
// pipe or a device where a settings file should be would block the start
// for ever or never end. Then the program starts with its defaults, keeps
// what changes in memory for this run and writes nothing there.

#include <QSettings>
#include <QString>

#include <memory>

// problem, when given, receives why the settings were not read (a Chinese
// phrase naming the file), or an empty text.
std::unique_ptr<QSettings> OpenProgramSettings(QString* problem = nullptr);
