#pragma once

// The words the user reads about a download: the stage while it runs, the
// reason when it failed with what to try, and the listing lines it skipped.
// Shared by the download window and the command line.

#include "download/TransferResult.h"

#include <QString>

#include <cstddef>
#include <vector>

// "正在连接机器人…", "正在发送第 3/64 个数据包…" and the like.
QString TransferStatusText(const TTransferProgress& progress);

// Where the transfer was: "连接机器人时", "发送第 3 个数据包（共 64 个）时".
QString TransferStageText(const TTransferProgress& progress);

// Why a transfer failed, in plain words with what to try; empty when it
// succeeded.
QString TransferReasonText(const TTransferResult& result);

// "原因: MESSAGE [code]", the command line's line after a failure.
QString TransferReasonLine(const TTransferResult& result);

// "第3、7行不是程序行，已跳过"; empty for no rows. Long lists name the
// first rows and the count.
QString SkippedLinesText(const std::vector<std::size_t>& rows);

// What the user is told when DEDEVAV_ANSWER_WAIT_MS holds a value that is
// not taken (not an integer from 100 to 60000): its value, what is accepted
// and the wait used instead; empty when the variable is unset or fine.
QString AnswerWaitNote();
