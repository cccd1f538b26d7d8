/*
 * Reads and writes task files through the user-file helpers. Scene pictures are resolved against
 * the task file's absolute folder.
 */
#include "simwindow/TaskFile.h"

#include "files/UserFile.h"
#include "simwindow/SceneFile.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

QString TaskFileWhat() {
    return u"任务文件"_s;
}

std::optional<TTask> ReadTaskFile(const QString& path, QString& error) {
    QByteArray bytes;
    // ReadUserFile reports a failure by throwing EUserFileError. Here it becomes the error text
    // and an empty result.
    try {
        bytes = ReadUserFile(path, TaskFileWhat(), qint64(TaskFileMaxBytes));
    } catch (const EUserFileError& e) {
        error = e.Message();
        return std::nullopt;
    }
    std::string reason;
    const QString folder = QFileInfo(path).absolutePath();
    std::optional<TTask> task =
        ReadTask(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                 folder.toStdString(), QtScenePictureReader(), reason);
    // On a refusal the empty optional passes through, and the error names the path in native
    // separators.
    if (!task)
        error = u"任务文件 %1 不能使用：%2"_s.arg(QDir::toNativeSeparators(path),
                                                QString::fromStdString(reason));
    return task;
}

void WriteTaskFile(const QString& path, const TTask& task) {
    const std::string text = WriteTask(task);
    WriteUserFile(path, QByteArrayView(text.data(), qsizetype(text.size())), TaskFileWhat());
}
