#pragma once

// The preview's words for the pupil, shared by the simulation window and the
// command line's simulate.

#include "sim/SimTypes.h"

#include <QString>

// What an error code means, in a sentence.
QString SimErrorText(TSimErrorCode code);
// "提示：第 30 行“PRINT I”在模拟中跳过：…（not-simulated）", no line end.
QString SimNoticeText(int lineNumber, const QString& statement);
// "错误：第 30 行“B=A MOD 0”：除数为零（division-by-zero）", no line end.
QString SimFaultText(int lineNumber, const QString& statement, TSimErrorCode code);
