/*
 * Lists the simulator's open FOR loops and GOSUB calls, innermost first, each section under a bold
 * title, in a list that grows to eight rows. Show builds the lines, and SetLines redraws only when
 * they differ from ShownLines.
 */
#include "simwindow/StackPanel.h"

#include "gbk/GbkText.h"
#include "sim/Simulator.h"

#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString LoopsTitle = u"循环（里层在上）"_s;
const QString CallsTitle = u"子程序调用（里层在上）"_s;

} // namespace

TStackPanel::TStackPanel(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    List = new QListWidget(this);
    List->setObjectName(u"StackList"_s);
    List->setSelectionMode(QAbstractItemView::NoSelection);
    List->setFocusPolicy(Qt::NoFocus);
    List->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    List->setWordWrap(true);
    List->setToolTip(u"程序现在在哪些 FOR 循环和子程序里面"_s);
    column->addWidget(List);
    Clear();
}

void TStackPanel::Show(const TSimulator& sim) {
    const std::vector<TSimLine>& lines = sim.Lines();
    // The loop and call records hold positions in the simulator's listing. These lambdas turn such
    // a position into its listing number and its statement decoded from GBK.
    const auto number = [&](std::size_t line) { return lines[line].Number; };
    const auto statement = [&](std::size_t line) { return GbkDecode(lines[line].Statement); };
    QStringList shown;
    int titles = 0;
    std::vector<TSimulator::TOpenLoop> loops = sim.OpenLoops();
    std::vector<TSimulator::TOpenCall> calls = sim.OpenCalls();
    if (!loops.empty()) {
        shown << LoopsTitle;
        ++titles;
        // Reversed so that the last entry of the simulator's vector is shown at the top.
        std::reverse(loops.begin(), loops.end());
        for (const TSimulator::TOpenLoop& loop : loops) {
            // Variables are numbered from 0 for A, so Var 2 shows as C.
            const QChar name(u'A' + loop.Var);
            shown << u"FOR %1：现在 %2，到 %3 为止（第 %4 行）"_s.arg(name)
                         .arg(sim.Variable(loop.Var))
                         .arg(loop.Limit)
                         .arg(number(loop.ForLine));
        }
    }
    if (!calls.empty()) {
        shown << CallsTitle;
        ++titles;
        std::reverse(calls.begin(), calls.end());
        for (const TSimulator::TOpenCall& call : calls) {
            // NoLine as the return line means the GOSUB sits on the program's last line, so the
            // call's return ends the program.
            if (call.ReturnLine == TSimulator::NoLine)
                shown << u"第 %1 行 GOSUB → 返回后程序结束（它是最后一行）"_s.arg(
                    number(call.GosubLine));
            else
                shown << u"第 %1 行 GOSUB → 返回第 %2 行 %3"_s.arg(number(call.GosubLine))
                             .arg(number(call.ReturnLine))
                             .arg(statement(call.ReturnLine));
        }
    }
    if (shown.isEmpty())
        shown << u"没有进入循环或子程序"_s;
    SetLines(shown, titles);
}

void TStackPanel::Clear() {
    SetLines({u"没有程序"_s}, 0);
}

void TStackPanel::SetLines(const QStringList& lines, int titles) {
    // Nothing is rebuilt when the lines are unchanged, so repeated Shows leave the list and its
    // scroll position untouched.
    if (lines == ShownLines)
        return;
    ShownLines = lines;
    List->clear();
    for (const QString& line : lines) {
        auto* item = new QListWidgetItem(line, List);
        // When titles are present, entries equal to a title are bolded and every other entry is
        // indented two spaces. With no titles (the empty or no-program message), lines show plain.
        if (titles > 0 && (line == LoopsTitle || line == CallsTitle)) {
            QFont bold = List->font();
            bold.setBold(true);
            item->setFont(bold);
        } else if (titles > 0) {
            item->setText(u"  "_s + line);
        }
    }
    // As tall as its lines, up to eight; more scroll.
    const int rows = std::min(int(lines.size()), 8);
    // Each row counts as 5/4 of the font height, plus both frames and 4 pixels. With a 16-pixel
    // font and 3 rows, that is 60 plus frames plus 4.
    List->setFixedHeight(rows * List->fontMetrics().height() * 5 / 4 + 2 * List->frameWidth() + 4);
}
