/*
 * Connects scene files on disk to the scene reader and writer. ReadSceneFile loads the bytes
 * through the user-file reader with the scene size limit. It then parses them with ReadScene,
 * passing the file's folder and a Qt-based picture reader. The picture reader refuses missing,
 * non-regular or oversized images, flattens alpha onto white and packs the pixels as 0xRRGGBB
 * rows. WriteSceneFile serialises with WriteScene and hands the text to the user-file writer.
 */
#include "simwindow/SceneFile.h"

#include "files/UserFile.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

using namespace Qt::StringLiterals;

QString SceneFileWhat() {
    return u"场景文件"_s;
}

TScenePictureReader QtScenePictureReader() {
    return [](const std::string& path, TSceneImage& image, std::string& reason) {
        const QString file = QString::fromStdString(path);
        const QFileInfo info(file);
        if (!info.exists()) {
            reason = "找不到图片文件";
            return false;
        }
        if (!info.isFile()) {
            reason = "不是普通文件";
            return false;
        }
        QImageReader reader(file);
        // The size from the header, known before decoding, so an oversized picture is refused
        // without decoding its pixels; an invalid size (unknown before reading) falls through to
        // the check after decoding.
        const QSize size = reader.size();
        if (size.isValid() &&
            (size.width() > ScenePictureMaxSide || size.height() > ScenePictureMaxSide)) {
            reason = u"图片有 %1×%2 像素，最大为 %3×%3"_s.arg(size.width())
                         .arg(size.height())
                         .arg(ScenePictureMaxSide)
                         .toStdString();
            return false;
        }
        QImage decoded;
        if (!reader.read(&decoded)) {
            reason = u"无法读取图片：%1"_s.arg(reader.errorString()).toStdString();
            return false;
        }
        // Checked again on the decoded image, for formats whose header gave no valid size.
        if (decoded.width() > ScenePictureMaxSide || decoded.height() > ScenePictureMaxSide) {
            reason = u"图片有 %1×%2 像素，最大为 %3×%3"_s.arg(decoded.width())
                         .arg(decoded.height())
                         .arg(ScenePictureMaxSide)
                         .toStdString();
            return false;
        }
        // Transparent parts show the floor's white, as on a printed mat.
        QImage rgb(decoded.size(), QImage::Format_RGB32);
        rgb.fill(Qt::white);
        {
            // Premultiplied, each channel already holds colour × alpha, so adding 255 − a blends
            // onto white without overflow: a pure red pixel at alpha 128 is (128, 0, 0), giving
            // (255, 127, 127).
            QImage argb = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < argb.height(); ++y) {
                const auto* from = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
                auto* to = reinterpret_cast<QRgb*>(rgb.scanLine(y));
                for (int x = 0; x < argb.width(); ++x) {
                    const QRgb p = from[x];
                    const int a = qAlpha(p);
                    // Premultiplied: colour + white × (1 − alpha).
                    to[x] = qRgb(qRed(p) + 255 - a, qGreen(p) + 255 - a, qBlue(p) + 255 - a);
                }
            }
        }
        image.Width = rgb.width();
        image.Height = rgb.height();
        // Row-major, index y × Width + x; the product is taken in size_t so large sides do not
        // overflow int.
        image.Pixels.resize(std::size_t(image.Width) * std::size_t(image.Height));
        for (int y = 0; y < rgb.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            // Masking drops the top byte, leaving each pixel as 0xRRGGBB.
            for (int x = 0; x < rgb.width(); ++x)
                image.Pixels[std::size_t(y) * std::size_t(image.Width) + std::size_t(x)] =
                    row[x] & 0xFFFFFFu;
        }
        return true;
    };
}

std::optional<TScene> ReadSceneFile(const QString& path, QString& error) {
    QByteArray bytes;
    try {
        // A refusal by the user-file reader arrives as EUserFileError, whose message is passed on
        // unchanged.
        bytes = ReadUserFile(path, SceneFileWhat(), qint64(SceneFileMaxBytes));
    } catch (const EUserFileError& e) {
        error = e.Message();
        return std::nullopt;
    }
    std::string reason;
    // The folder holding the scene file, handed to ReadScene together with the picture reader.
    const QString folder = QFileInfo(path).absolutePath();
    std::optional<TScene> scene =
        ReadScene(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                  folder.toStdString(), QtScenePictureReader(), reason);
    // The reason from ReadScene is prefixed with the file's path in the platform's native
    // separators.
    if (!scene)
        error = u"场景文件 %1 不能使用：%2"_s.arg(QDir::toNativeSeparators(path),
                                                QString::fromStdString(reason));
    return scene;
}

void WriteSceneFile(const QString& path, const TScene& scene) {
    const std::string text = WriteScene(scene);
    // Nothing is caught here, so any EUserFileError from the writer reaches the caller.
    WriteUserFile(path, QByteArrayView(text.data(), qsizetype(text.size())), SceneFileWhat());
}
