/*
 * Shows problems as a flat three-column list. Shown keeps a copy of the problems in row order, so
 * a clicked or activated row maps back to its problem and the block id for ProblemChosen.
 */
#include "app/ProblemsPanel.h"

#include "app/ProblemText.h"

#include <QHeaderView>

using namespace Qt::StringLiterals;

TProblemsPanel::TProblemsPanel(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(3);
    setHeaderLabels({u"级别"_s, u"模块"_s, u"说明"_s});
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    header()->setStretchLastSection(true);
    setColumnWidth(0, 48);
    setColumnWidth(1, 48);
    const auto choose = [this](QTreeWidgetItem* item) {
        const int row = indexOfTopLevelItem(item);
        // Ignores items whose row has no problem in Shown.
        if (row >= 0 && std::size_t(row) < Shown.size())
            emit ProblemChosen(Shown[std::size_t(row)].Id);
    };
    connect(this, &QTreeWidget::itemClicked, this, choose);
    connect(this, &QTreeWidget::itemActivated, this, choose);
}

void TProblemsPanel::ShowProblems(const std::vector<TProblem>& problems) {
    // Clears first so that rows and Shown stay aligned.
    clear();
    Shown = problems;
    QList<QTreeWidgetItem*> items;
    for (const TProblem& p : problems) {
        auto* item = new QTreeWidgetItem(
            {ProblemLevelText(p.Code), QString::number(qulonglong(p.Block) + 1), ProblemMessage(p)});
        const bool error = ProblemLevel(p.Code) == TProblemLevel::Error;
        item->setForeground(0, error ? QColor(0xC0, 0x00, 0x00) : QColor(0xC0, 0x60, 0x00));
        // The tooltip adds the stable code the message column leaves out.
        item->setToolTip(2, ProblemMessage(p) + u" ["_s + ProblemCodeText(p.Code) + u']');
        items.push_back(item);
    }
    addTopLevelItems(items);
}

void TProblemsPanel::Clear() {
    clear();
    Shown.clear();
}
