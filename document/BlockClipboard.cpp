/*
 * Turns blocks into clipboard data and back through the chart file format. Copying prints the
 * blocks' record texts as one whole chart file under BlockMimeType. Pasting reads those bytes with
 * LoadChartText, the same reader Open uses. So a paste drops records of unknown kinds just as
 * opening a file does, and refuses cut-short data. A paste that cannot be made throws an exception
 * with a Chinese message rather than pasting part of the blocks.
 */
#include "document/BlockClipboard.h"

#include "document/FlowchartFile.h"
#include "files/UserFile.h"
#include "gbk/GbkText.h"
#include "xml/SimpleXML.h"

#include <QMimeData>

#include <stdexcept>

using namespace Qt::StringLiterals;

// Only each block's Record text is written; Id and Kind are not, and pasting reads the kind back
// from the record's own type.
QMimeData* BlocksMimeData(const std::vector<TProgramBlock>& blocks) {
    std::vector<std::string> records;
    records.reserve(blocks.size());
    for (const TProgramBlock& block : blocks)
        records.push_back(block.Record);
    TSimpleXML doc;
    // scratch holds each record while it is parsed, before it is deep-copied into doc's tree.
    TSimpleXML scratch;
    BuildFileTree(doc, scratch, records);
    const std::string text = doc.WriteText();
    auto* data = new QMimeData;
    data->setData(BlockMimeType, QByteArray(text.data(), qsizetype(text.size())));
    return data;
}

std::vector<TProgramBlock> BlocksFromMimeData(const QMimeData* data) {
    std::vector<TProgramBlock> blocks;
    if (data == nullptr || !data->hasFormat(BlockMimeType))
        return blocks;
    const QByteArray bytes = data->data(BlockMimeType);
    // Checked before any parsing, so oversized data is refused at the same limit a chart file has.
    if (bytes.size() > MaxUserFileSize)
        throw EUserFileError(
            EUserFileError::TKind::TooLarge,
            u"剪贴板里的模块有 %1 MB，超过了流程图文件最多 %2 MB 的大小，没有粘贴。"_s
                .arg(WholeMegabytes(bytes.size()))
                .arg(WholeMegabytes(MaxUserFileSize)));
    // detail says why in a few words; technical follows for whoever asks.
    const auto unreadable = [](const QString& detail, const QString& technical = QString()) {
        return std::runtime_error((u"剪贴板里的模块无法读出%1，没有粘贴。请重新复制要粘贴的模块。"_s
                                       .arg(detail) +
                                   technical)
                                      .toStdString());
    };
    TSimpleXML doc;
    TSimpleXML scratch;
    TLoadedChart chart;
    try {
        // Read as a file is read: records of unknown kinds do not come along.
        chart =
            LoadChartText(std::string_view(bytes.constData(), size_t(bytes.size())), doc, scratch);
    } catch (const ESimpleXMLError& e) {
        // Another program's bytes under our type.
        throw unreadable(QString(), MessageTextOf(e.what()));
    }
    // A copy cut short would paste only part of what was copied.
    if (chart.Damage.EndedInsideElement || chart.Damage.NoElement)
        throw unreadable(u"（数据不完整）"_s);
    // When no record loaded, the message names how many were skipped for an unknown kind, or gives
    // no detail when there were none.
    if (chart.Program.empty())
        throw unreadable(chart.Damage.SkippedRecords > 0
                             ? u"（%1 个模块的种类未知）"_s.arg(chart.Damage.SkippedRecords)
                             : QString());
    blocks.reserve(chart.Program.size());
    // Id 0 marks each block as new: TInsertBlocksCommand gives such blocks ids when it is made.
    for (auto& [kind, record] : chart.Program)
        blocks.push_back({0, kind, std::move(record)});
    return blocks;
}
