#pragma once

// The problems list under the chart: what the last compile's check found,
// one row per problem with its level, block number and message. Choosing a
// row asks for its block.

#include "codegen/ProgramCheck.h"

#include <QTreeWidget>

#include <vector>

class TProblemsPanel : public QTreeWidget {
    Q_OBJECT
public:
    explicit TProblemsPanel(QWidget* parent = nullptr);

    void ShowProblems(const std::vector<TProblem>& problems);
    void Clear();
    const std::vector<TProblem>& Problems() const { return Shown; }

signals:
    void ProblemChosen(TBlockId block);

private:
    std::vector<TProblem> Shown;
};
