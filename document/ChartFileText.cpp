/*
 * Shared steps on the way from a chart file on disk to a parsed tree, and the Chinese wording
 * about it. ReadChartFile and ParseChartText come first, then the blocks are read out, and
 * ChartDamageText turns the resulting TFileDamage into the user's warning.
 */
#include "document/ChartFileText.h"

#include "document/FlowchartFile.h"
#include "files/UserFile.h"
#include "gbk/GbkText.h"

#include <QDir>
#include <QStringList>

using namespace Qt::StringLiterals;

std::string ReadChartFile(const QString& path) {
    const QByteArray bytes = ReadUserFile(path, ChartFileWhat());
    return std::string(bytes.constData(), size_t(bytes.size()));
}

void ParseChartText(TSimpleXML& doc, std::string_view text, const QString& path) {
    try {
        doc.ReadText(text);
    } catch (const ESimpleXMLError& e) {
        // The parser's own words stay, for whoever mends the file.
        throw ESimpleXMLError(
            u"无法打开流程图文件“%1”：文件内容有错误，它可能已损坏，或者不是流程图文件。%2"_s
                .arg(QDir::toNativeSeparators(path), MessageTextOf(e.what()))
                .toStdString());
    }
}

QString ChartFileWhat() {
    return u"流程图文件"_s;
}

// Each sign adds one clause, joined with a Chinese semicolon. A file that ended early with 2
// skipped records gives two clauses; a whole file gives an empty string.
QString ChartDamageDetails(const TFileDamage& damage) {
    QStringList details;
    if (damage.NoElement)
        details << u"文件中没有任何流程图内容"_s;
    if (damage.EndedInsideElement)
        details << u"文件在中途就结束了"_s;
    if (damage.SkippedRecords > 0)
        details << u"有 %1 个模块记录无法载入，已跳过"_s.arg(damage.SkippedRecords);
    return details.join(u"；"_s);
}

QString ChartDamageText(const TFileDamage& damage) {
    if (!damage.Any())
        return QString();
    return u"文件不完整，可能已损坏：只打开了能读出的部分（%1）。请检查流程图，"
           u"保存时请用新的文件名，以免覆盖原来的文件。"_s.arg(ChartDamageDetails(damage));
}
