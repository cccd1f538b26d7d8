#pragma once

// What the check found, in the words a pupil reads: in the problems list of
// the window and on the command line.

#include "codegen/ProgramCheck.h"

#include <QString>

// The stable code as text ("undefined-label").
QString ProblemCodeText(TProblemCode code);
// "错误" or "警告".
QString ProblemLevelText(TProblemCode code);
// The message of one problem; names are shown decoded from GBK and other
// blocks by their number counted from 1.
QString ProblemMessage(const TProblem& problem);
// "FILE:N: 错误: MESSAGE [code]", N the block's number counted from 1.
QString ProblemLine(const QString& file, const TProblem& problem);

// Text for a terminal or a list: every control character (C0, DEL and C1)
// shown as \xHH, so a label holding ESC ] 0 ; ... BEL cannot retitle or
// clear the terminal that shows it. Printable text, Chinese included, stays
// as it is. Line breaks stay where keepLineBreaks, for a message of several
// lines.
QString EscapeControlCharacters(const QString& text, bool keepLineBreaks = false);
