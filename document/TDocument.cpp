#include "document/TDocument.h"

#include "blocks/BlockCatalogue.h"
#include "document/FlowchartFile.h"
#include "document/ProgramCommands.h"
#include "files/UserFile.h"
#include "gbk/GbkText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;


QString DocumentCaption(const QString& path) {
    const QString title = QCoreApplication::applicationName();
    if (path.isEmpty())
        return title;
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return u"%1 - %2"_s.arg(title, path.mid(slash + 1));
}

TDocument::TDocument(TSimpleXML& scratch, QObject* parent)
    : QObject(parent), SimpleXML1(scratch) {
    SizeListener = Model.AddListener([this](const TProgramChange& change) { FollowSizes(change); });
    FrameSize = FileFrameSize(SimpleXML2);
    QObject::connect(&Stack, &QUndoStack::indexChanged, [this] { ShowModified(); });
    SetDocumentName(QString());
    TakeSnapshot();
}

TDocument::~TDocument() {
    // The commands refer to the model: they let go first.
    Stack.clear();
    Model.RemoveListener(SizeListener);
}

std::optional<std::size_t> TDocument::Find(TBlockId id) const {
    if (PlaceHint < Model.Count() && Model.At(PlaceHint).Id == id)
        return PlaceHint;
    const std::optional<std::size_t> index = Model.IndexOf(id);
    if (index)
        PlaceHint = *index;
    return index;
}

void TDocument::SetSelection(TChartSelection selection, bool tellAlways) {
    if (selection == Selected && !tellAlways)
        return;
    Selected = std::move(selection);
    emit SelectionChanged();
}

TSelectionPlace TDocument::SelectionPlace() const {
    TSelectionPlace place;
    if (!Selected.Blocks.empty())
        place.Blocks = SelectedBlocks();
    else if (Selected.SpotBefore)
        place.Spot = *Selected.SpotBefore == 0 ? std::optional(Model.Count()) : Find(*Selected.SpotBefore);
    return place;
}

std::optional<std::pair<std::size_t, std::size_t>> TDocument::SelectedBlocks() const {
    if (Selected.Blocks.empty())
        return std::nullopt;
    const std::optional<std::size_t> first = Find(Selected.Blocks.front());
    if (!first || *first + Selected.Blocks.size() > Model.Count())
        return std::nullopt;
    return std::pair{*first, Selected.Blocks.size()};
}

std::optional<std::size_t> TDocument::InsertionIndex() const {
    const TSelectionPlace place = SelectionPlace();
    if (place.Blocks)
        return place.Blocks->first + place.Blocks->second;
    return place.Spot;
}

void TDocument::SelectPlace(const TSelectionPlace& place) {
    if (place.Blocks && place.Blocks->first + place.Blocks->second <= Model.Count())
        SelectBlocks(place.Blocks->first, place.Blocks->second);
    else if (place.Spot && *place.Spot <= Model.Count())
        SelectSpotBefore(*place.Spot);
    else
        SetSelection({});
}

void TDocument::SelectBlocks(std::size_t first, std::size_t count, bool tellAlways) {
    TChartSelection selection;
    const std::size_t end = std::min(first + count, Model.Count());
    selection.Blocks.reserve(end > first ? end - first : 0);
    for (std::size_t i = first; i < end; ++i)
        selection.Blocks.push_back(Model.At(i).Id);
    PlaceHint = first;
    SetSelection(std::move(selection), tellAlways);
}

void TDocument::SelectSpotBefore(std::size_t index, bool tellAlways) {
    TChartSelection selection;
    selection.SpotBefore = index < Model.Count() ? Model.At(index).Id : TBlockId(0);
    PlaceHint = index;
    SetSelection(std::move(selection), tellAlways);
}

template <class F> void TDocument::KeepSelectionOnFailure(F edit) {
    TChartSelection selection = Selected;
    try {
        edit();
    } catch (...) {
        // The view may show another after a change that failed.
        SetSelection(std::move(selection), true);
        throw;
    }
}

void TDocument::Push(std::unique_ptr<TProgramCommand> command) {
    // Done here rather than by the stack's push, which drops the commands
    // that could be redone before it redoes the new one.
    KeepSelectionOnFailure([&] { command->RedoBeforePush(); });
    Stack.push(command.release());
}

void TDocument::Undo() {
    KeepSelectionOnFailure([this] { Stack.undo(); });
}

void TDocument::Redo() {
    KeepSelectionOnFailure([this] { Stack.redo(); });
}

std::size_t TDocument::RecordSize(const std::string& record) {
    return SizePrinter.PrintedSize(SimpleXML1, record);
}

template <class F> void TDocument::WithKnownSizes(std::vector<std::size_t> sizes, F change) {
    KnownSizes = std::move(sizes);
    try {
        change();
    } catch (...) {
        KnownSizes.clear();
        throw;
    }
    KnownSizes.clear();
}

void TDocument::CheckSavedSize(std::size_t size, const QString& verb) const {
    if (size <= std::size_t(MaxUserFileSize))
        return;
    throw EUserFileError(
        EUserFileError::TKind::TooLarge,
        u"流程图太大：%1后保存的文件会有 %2 MB，超过了流程图文件最多 %3 MB 的大小，"
        u"保存后就再也打不开了。流程图没有改变。"_s.arg(verb)
            .arg(WholeMegabytes(qint64(size)))
            .arg(WholeMegabytes(MaxUserFileSize)));
}

void TDocument::FollowSizes(const TProgramChange& change) {
    // Each case counts before it changes anything, so that a failure leaves
    // the sizes as they were and Reverted has nothing to do.
    using K = TProgramChange::TKind;
    const auto sum = [](auto begin, auto end) {
        std::size_t total = 0;
        for (auto it = begin; it != end; ++it)
            total += *it;
        return total;
    };
    const auto at = [this](std::size_t i) { return RecordSizes.begin() + std::ptrdiff_t(i); };
    // The sizes of blocks first..first+count-1: those the check counted,
    // or counted now (an undo, a redo).
    const auto sizesOf = [this](std::size_t first, std::size_t count) {
        std::vector<std::size_t> sizes = std::move(KnownSizes);
        KnownSizes.clear();
        if (sizes.size() != count) {
            sizes.clear();
            sizes.reserve(count);
            for (std::size_t i = first; i < first + count; ++i)
                sizes.push_back(RecordSize(Model.At(i).Record));
        }
        return sizes;
    };
    switch (change.Kind) {
    case K::Inserted: {
        const std::vector<std::size_t> sizes = sizesOf(change.First, change.Count);
        RecordSizes.insert(at(change.First), sizes.begin(), sizes.end());
        RecordsSize += sum(sizes.begin(), sizes.end());
        break;
    }
    case K::Removed:
        RecordsSize -= sum(at(change.First), at(change.First + change.Count));
        RecordSizes.erase(at(change.First), at(change.First + change.Count));
        break;
    case K::RecordChanged: {
        const std::size_t size = sizesOf(change.First, 1).front();
        RecordsSize = RecordsSize - RecordSizes[change.First] + size;
        RecordSizes[change.First] = size;
        break;
    }
    case K::Moved:
        if (change.To < change.First)
            std::rotate(at(change.To), at(change.First), at(change.First + change.Count));
        else
            std::rotate(at(change.First), at(change.First + change.Count),
                        at(change.To + change.Count));
        break;
    case K::Reset: {
        std::vector<std::size_t> sizes = sizesOf(0, Model.Count());
        const std::size_t frame = FileFrameSize(SimpleXML2);
        RecordSizes = std::move(sizes);
        RecordsSize = sum(RecordSizes.begin(), RecordSizes.end());
        FrameSize = frame;
        break;
    }
    case K::Reverted:
        break;
    }
}

void TDocument::InsertBlocks(std::size_t index, std::vector<TProgramBlock> blocks,
                             const QString& verb) {
    if (blocks.empty())
        return;
    std::vector<std::size_t> sizes;
    sizes.reserve(blocks.size());
    std::size_t added = 0;
    for (const TProgramBlock& block : blocks) {
        sizes.push_back(RecordSize(block.Record));
        added += sizes.back();
    }
    CheckSavedSize(SavedSize() + added, verb);
    WithKnownSizes(std::move(sizes), [&] {
        Push(std::make_unique<TInsertBlocksCommand>(*this, index, std::move(blocks), verb));
    });
}

void TDocument::RemoveBlocks(std::size_t first, std::size_t count, const QString& verb) {
    if (count == 0)
        return;
    Push(std::make_unique<TRemoveBlocksCommand>(*this, first, count, verb));
}

void TDocument::EditRecord(std::size_t index, std::string record) {
    if (Model.At(index).Record == record)
        return;
    const std::size_t size = RecordSize(record);
    CheckSavedSize(SavedSize() - RecordSizes.at(index) + size, u"修改"_s);
    WithKnownSizes({size}, [&] {
        Push(std::make_unique<TEditRecordCommand>(*this, index, std::move(record)));
    });
}

void TDocument::ReplaceBlocks(std::size_t first, std::size_t count,
                              std::vector<TProgramBlock> blocks, const QString& text) {
    if (count == 0 && blocks.empty())
        return;
    std::vector<std::size_t> sizes;
    sizes.reserve(blocks.size());
    std::size_t added = 0;
    for (const TProgramBlock& block : blocks) {
        sizes.push_back(RecordSize(block.Record));
        added += sizes.back();
    }
    if (first > Model.Count() || count > Model.Count() - first)
        throw std::out_of_range("block range beyond the program");
    std::size_t removed = 0;
    for (std::size_t i = first; i < first + count; ++i)
        removed += RecordSizes.at(i);
    CheckSavedSize(SavedSize() - removed + added, text);
    WithKnownSizes(std::move(sizes), [&] {
        Push(std::make_unique<TReplaceBlocksCommand>(*this, first, count, std::move(blocks), text));
    });
}

void TDocument::MoveBlocks(std::size_t first, std::size_t count, std::size_t to) {
    if (count == 0 || first == to)
        return;
    Push(std::make_unique<TMoveBlocksCommand>(*this, first, count, to));
}

void TDocument::SetDocumentName(const QString& path) {
    Name = path;
    Copy.clear();
    emit CaptionChanged(Caption());
}

QString TDocument::Caption() const {
    // The toolkit shows the unsaved mark where the placeholder stands.
    if (!Copy.isEmpty())
        return u"%1 - %2（示例，未保存）[*]"_s.arg(QCoreApplication::applicationName(), Copy);
    return DocumentCaption(Name) + u"[*]"_s;
}

void TDocument::ShowModified() {
    emit ModifiedChanged(IsModified());
}

std::vector<std::string> TDocument::RecordTexts() const {
    std::vector<std::string> texts;
    texts.reserve(Model.Count());
    for (const TProgramBlock& block : Model.AllBlocks())
        texts.push_back(block.Record);
    return texts;
}

void TDocument::BuildFileTree(TSimpleXML& doc) {
    ::BuildFileTree(doc, SimpleXML1, RecordTexts());
}

bool TDocument::IsModified() {
    // The file holds one record element per block, each printed on its own,
    // so it writes other bytes exactly when the count differs or a record
    // prints otherwise. The same record text prints the same; only texts
    // that differ are printed and compared, never the whole file.
    const std::vector<TProgramBlock>& blocks = Model.AllBlocks();
    if (Restored || blocks.size() != SnapshotRecords.size())
        return true;
    for (std::size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i].Record != SnapshotRecords[i] &&
            RecordFileText(blocks[i].Record) != RecordFileText(SnapshotRecords[i]))
            return true;
    return false;
}

std::string TDocument::RecordFileText(const std::string& record) {
    ::BuildFileTree(SimpleXML4, SimpleXML1, std::span<const std::string>(&record, 1));
    return SimpleXML4.WriteText();
}

void TDocument::TakeSnapshot() {
    Restored = false;
    SnapshotRecords = RecordTexts();
    ShowModified();
    if (OnSnapshot)
        OnSnapshot();
}

std::string TDocument::FileText() {
    const std::vector<TProgramBlock>& blocks = Model.AllBlocks();
    return FileTextOf(SimpleXML2, SimpleXML1, blocks.size(),
                      [&blocks](std::size_t i) -> const std::string& { return blocks[i].Record; });
}

void TDocument::RestoreRecovered(const QString& recoveryPath, const QString& originalName) {
    LoadDocument(recoveryPath);
    SetDocumentName(originalName);
    Restored = true;
    ShowModified();
}

QString TDocument::SuggestedFileName() const {
    // An example is offered under its title, in whatever folder the user's
    // save dialog starts in: never beside the program.
    if (!Copy.isEmpty())
        return Copy + u".rer"_s;
    if (Name.isEmpty())
        return QString();
    const QFileInfo name(Name);
    if (name.suffix().compare(u"rer"_s, Qt::CaseInsensitive) == 0)
        return Name;
    const QString base = name.completeBaseName().isEmpty() ? u"流程图"_s : name.completeBaseName();
    return QDir(name.path()).filePath(base + u".rer"_s);
}

void TDocument::SaveDocument(const QString& path) {
    const std::string text = FileText();
    // Edits and Open keep a chart within the size Open reads; should one
    // still grow beyond it, it is not written where it could not be opened.
    CheckSavedSize(text.size(), u"保存"_s);
    // Replaced only once the new content is on disk: a failed save leaves
    // the old file, the name and the snapshot as they were.
    WriteUserFile(path, QByteArrayView(text.data(), qsizetype(text.size())), ChartFileWhat());
    SetDocumentName(path);
    TakeSnapshot();
}

QString TDocument::LoadDocument(const QString& path) {
    // Read and parse before anything changes: a file that fails leaves the open
    // chart, its name and its snapshot as they were.
    const QString damage = ReplaceWithChart(ReadChartFile(path), path);
    SetDocumentName(path);
    TakeSnapshot();
    return damage;
}

QString TDocument::OpenCopy(const QString& path, const QString& title) {
    std::string text;
    if (path.startsWith(u":/"_s)) {
        // Shipped with the program, in its resources: no user's file.
        QFile resource(path);
        if (!resource.open(QIODevice::ReadOnly))
            throw EFileError(u"找不到示例“%1”（%2）。"_s.arg(title, path).toStdString());
        const QByteArray bytes = resource.readAll();
        text.assign(bytes.constData(), std::size_t(bytes.size()));
    } else {
        text = ReadChartFile(path);
    }
    const QString damage = ReplaceWithChart(text, path);
    Name.clear();
    Copy = title;
    emit CaptionChanged(Caption());
    // The copy as it came is what the save question compares with.
    TakeSnapshot();
    return damage;
}

QString TDocument::ReplaceWithChart(const std::string& text, const QString& path) {
    // The file document keeps the prolog of the file it read for later saves;
    // a file that does not parse must not leave its half-read prolog there.
    const std::string previous = SimpleXML2.WriteText();
    std::vector<std::pair<int, std::string>> loaded;
    QString damage;
    std::vector<std::size_t> sizes;
    try {
        // A parse error names the file.
        const TChartParser parse = [&path](TSimpleXML& doc, std::string_view chartText) {
            ParseChartText(doc, chartText, path);
        };
        TLoadedChart chart = LoadChartText(text, SimpleXML2, SimpleXML1, parse);
        loaded = std::move(chart.Program);
        damage = ChartDamageText(chart.Damage);
        // The program prints its files in its own form, which may take more
        // room than the file did: a chart that could not be saved so that it
        // opens again is not opened. Counting the frame also lets go of the
        // records' tree: the file document keeps only what a save prints
        // again (its prolog and root element), and a tree of every record
        // held on would be freed, piece by piece, by the next Open.
        const std::size_t frame = FileFrameSize(SimpleXML2);
        std::size_t total = frame;
        sizes.reserve(loaded.size());
        for (const auto& [kind, record] : loaded) {
            sizes.push_back(RecordSize(record));
            total += sizes.back();
        }
        if (total > std::size_t(MaxUserFileSize))
            throw EUserFileError(
                EUserFileError::TKind::TooLarge,
                u"无法打开流程图文件“%1”：按本程序的格式保存时它会有 %2 MB，超过了流程图文件"
                u"最多 %3 MB 的大小。"_s.arg(QDir::toNativeSeparators(path))
                    .arg(WholeMegabytes(qint64(total)))
                    .arg(WholeMegabytes(MaxUserFileSize)));
    } catch (...) {
        SimpleXML2.ReadText(previous);
        throw;
    }
    // The chain rebuilds itself, in one canvas update.
    try {
        WithKnownSizes(std::move(sizes), [&] { Model.Reset(loaded); });
    } catch (...) {
        SimpleXML2.ReadText(previous);
        throw;
    }
    Stack.clear();
    SelectSpotBefore(0, true);
    emit Replaced();
    return damage;
}

void TDocument::NewDocumentOf(const std::vector<std::pair<int, std::string>>& blocks) {
    std::vector<std::size_t> sizes;
    sizes.reserve(blocks.size());
    std::size_t total = FileFrameSize(SimpleXML2);
    for (const auto& [kind, record] : blocks) {
        sizes.push_back(RecordSize(record));
        total += sizes.back();
    }
    CheckSavedSize(total, u"生成"_s);
    // New first: the snapshot is the empty chart, so these blocks are
    // modified until a save.
    NewDocument();
    WithKnownSizes(std::move(sizes), [&] { Model.Reset(blocks); });
    SelectSpotBefore(0, true);
    ShowModified();
}

void TDocument::NewDocument() {
    Model.Reset({});
    SetDocumentName(QString());
    Stack.clear();
    SelectSpotBefore(0, true);
    emit Replaced();
    TakeSnapshot();
}

std::optional<QString> TDocument::SaveQuestion() {
    const bool modified = IsModified();
    if (Model.Empty())
        return std::nullopt;
    // An example the pupil only looked at is closed without asking.
    if (!Copy.isEmpty())
        return modified ? std::optional(u"示例“%1”已经被更改,\r\n是否保存更改?"_s.arg(Copy))
                        : std::nullopt;
    if (Name.isEmpty())
        return u"流程图文件的内容已经被更改,\r\n是否保存更改?"_s;
    if (modified)
        return u"流程图文件%1的内容已经被更改,\r\n是否保存更改?"_s.arg(Name);
    return std::nullopt;
}
