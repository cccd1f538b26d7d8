/*
 * Turns progress and results into the Chinese texts the user reads. It covers a status line per
 * stage and a stage phrase reused inside failure reasons. It also builds the reason with its
 * advice, and the command-line line that adds the stable code. The notice of skipped listing rows
 * and the note on a refused answer-wait value come last.
 */
#include "download/TransferText.h"

#include "download/TransferProtocol.h"

#include <QStringList>

using namespace Qt::StringLiterals;

QString TransferStatusText(const TTransferProgress& progress) {
    switch (progress.Stage) {
    case TTransferStage::Opening:
        return u"正在连接机器人…"_s;
    case TTransferStage::Header:
        return u"正在发送程序头…"_s;
    case TTransferStage::Data:
        // Packet and DataPackets both count from 1, giving "第 3/64 个".
        return u"正在发送第 %1/%2 个数据包…"_s.arg(progress.Packet).arg(progress.DataPackets());
    case TTransferStage::Closing:
        return u"正在结束…"_s;
    }
    return QString();
}

QString TransferStageText(const TTransferProgress& progress) {
    switch (progress.Stage) {
    case TTransferStage::Opening:
        return u"连接机器人时"_s;
    case TTransferStage::Header:
        return u"发送程序头时"_s;
    case TTransferStage::Data:
        return u"发送第 %1 个数据包（共 %2 个）时"_s.arg(progress.Packet).arg(
            progress.DataPackets());
    case TTransferStage::Closing:
        return u"发送完最后一个数据包后"_s;
    }
    return QString();
}

QString TransferReasonText(const TTransferResult& result) {
    // The stage phrase leads the NoAnswer, Rejected, DeviceGone and Stopped texts; BadReply and
    // CannotOpen do not use it.
    const QString where = TransferStageText(result.Progress);
    const QString detail = QString::fromStdString(result.Detail);
    switch (result.Reason) {
    case TTransferReason::None:
        return QString();
    case TTransferReason::NoAnswer:
        return u"%1机器人没有应答。请检查：机器人已打开电源并处于下载状态，数据线两端已插好，"
               u"选择的串口正是连接机器人的那一个。"_s.arg(where);
    case TTransferReason::Rejected:
        // Run's details "first reply rejected" and "header reply rejected" end this way, telling
        // the robot's replies apart from packets the robot refused.
        if (detail.endsWith(u"reply rejected"_s))
            return u"%1机器人的回复连续 %2 次校验不对。通信受到了干扰：请检查数据线是否插牢，"
                   u"然后重新下载。"_s.arg(where).arg(PacketAttempts);
        return u"%1机器人连续 %2 次拒收同一个数据包。通信受到了干扰：请检查数据线是否插牢，"
               u"然后重新下载。"_s.arg(where).arg(PacketAttempts);
    case TTransferReason::BadReply:
        return u"机器人对程序头的回复不对（收到 %1，应为 AA AA）。请确认机器人处于下载状态，"
               u"然后重新下载。"_s.arg(detail.isEmpty() ? u"空回复"_s : detail);
    case TTransferReason::DeviceGone:
        return u"%1串口断开了（数据线或 USB 转串口线被拔出，或串口被关闭）。请插好数据线，"
               u"关闭再打开串口后重新下载。"_s.arg(where);
    case TTransferReason::CannotOpen:
        // The detail is shown as it stands, with no stage phrase or advice added.
        return detail;
    case TTransferReason::Stopped:
        return u"下载在%1被停止了。机器人中的程序可能不完整，请重新下载。"_s.arg(where);
    }
    return QString();
}

QString TransferReasonLine(const TTransferResult& result) {
    // The stable code follows in brackets, such as "[no-answer]".
    return u"原因: %1 [%2]"_s.arg(TransferReasonText(result),
                                  QString::fromLatin1(ReasonCode(result.Reason)));
}

QString SkippedLinesText(const std::vector<std::size_t>& rows) {
    if (rows.empty())
        return QString();
    // At most ten row numbers are named. Twelve rows name the first ten and then give the count
    // 12.
    constexpr std::size_t Named = 10;
    QStringList numbers;
    for (std::size_t i = 0; i < rows.size() && i < Named; ++i)
        numbers << QString::number(rows[i]);
    if (rows.size() <= Named)
        return u"第%1行不是程序行，已跳过"_s.arg(numbers.join(u'、'));
    return u"第%1行等 %2 行不是程序行，已跳过"_s.arg(numbers.join(u'、')).arg(rows.size());
}

QString AnswerWaitNote() {
    const TAnswerWait wait = ReadAnswerWait();
    if (!wait.Refused)
        return QString();
    // The refused value is decoded as local 8-bit text, as the environment gave it. The wait shown
    // is the one actually used, GetCharWait.
    return u"环境变量 %1 的值“%2”无效：应为 %3 到 %4 的整数（毫秒）。每次等待机器人应答仍为 %5 毫秒。"_s
        .arg(QString::fromLatin1(AnswerWaitVariable),
             QString::fromLocal8Bit(wait.Refused->data(), qsizetype(wait.Refused->size())))
        .arg(GetCharWait.count())
        .arg(MaxAnswerWait.count())
        .arg(wait.Wait.count());
}
