#pragma once

// Reading a chart file's text, shared by Open and the command line, and the
// words for a file that was not whole.

#include "xml/SimpleXML.h"

#include <QString>

#include <string>
#include <string_view>

// The whole content of a chart file, as Open reads it. Throws
// EUserFileError when the file cannot be read, is no regular file or is far
// too large for a chart.
std::string ReadChartFile(const QString& path);

// Parses a chart file's text into doc. A parse error is raised again with a
// Chinese sentence naming the file before the parser's own text.
void ParseChartText(TSimpleXML& doc, std::string_view text, const QString& path);

// "流程图文件", the name of a chart file in messages.
QString ChartFileWhat();

struct TFileDamage;
// The warning shown after opening a file that was not whole, or empty.
QString ChartDamageText(const TFileDamage& damage);
// What was not whole about it, "文件在中途就结束了；…"; empty when it was.
QString ChartDamageDetails(const TFileDamage& damage);
