#pragma once

// The phrases a speech block can say: the phrase file beside the program,
// read without a window for the dialog, the chart and the command line.

#include <QString>
#include <QStringList>

// How many bare numbers stand in for a phrase file that gives no phrase.
inline constexpr int BarePhraseCount = 128;

// The name of the phrase file, looked for in the program's folder.
QString PhraseFileName();
// The phrases of "qxvoc.txt" in the given folder, one per line (GBK, CR LF
// or LF). A file that is missing, cannot be read or holds no line gives the
// numbers "0" to "127".
QStringList ReadPhraseList(const QString& directory);
