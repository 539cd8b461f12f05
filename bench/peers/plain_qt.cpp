// plain_qt: the wallpaper as a plain Qt 6 program would compose it. QImage decodes, QPainter
// draws the texts with the two font files registered as application fonts, QImageWriter encodes
// into memory, and the bytes are written atomically with POSIX calls as the program does.
//
//   QT_QPA_PLATFORM=offscreen plain_qt BACKGROUND.png OUT.(png|jpg|bmp) BOLD_FONT[:INDEX]
//       REGULAR_FONT[:INDEX] [REPEAT]
//
// Build:
//   g++ -std=c++20 -O2 -Wall -Wextra -fPIC -o plain_qt plain_qt.cpp $(pkg-config --cflags --libs Qt6Gui)

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QString>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

enum Face { Bold, Regular };

struct Text {
    Face face;
    int size, x, top;
    const char* utf8;
};

constexpr std::array texts{
    Text{Bold, 30, 1140, 145, "Murello 家悦 S7 Pro"},
    Text{Bold, 40, 1150, 725, "价格"},
    Text{Bold, 40, 1270, 725, "5999元"},
    Text{Regular, 30, 1330, 205, "英特尔 酷睿 i7-14700 二十核"},
    Text{Regular, 30, 1330, 288, "27英寸 2K 高清护眼屏"},
    Text{Regular, 30, 1330, 371, "RTX 4060 8GB 独立显卡"},
    Text{Regular, 30, 1330, 454, "1TB PCIe 固态硬盘"},
    Text{Regular, 30, 1330, 537, "32GB DDR5 5600MHz"},
    Text{Regular, 30, 1330, 620, "Windows 11 家庭中文版"},
};

struct Prepared {
    QFont font;
    QString text;
    QPointF baseline;
};

bool fail(const QString& message)
{
    std::fprintf(stderr, "plain_qt: %s\n", qPrintable(message));
    return false;
}

// "file.ttc:2" names face 2 of a collection. Qt registers every face of the file and lists their
// families in face order, so the index picks the family; for Noto Sans CJK, 2 is "... SC".
QString registerFamily(const QString& argument)
{
    QString path = argument;
    int index = 0;
    const qsizetype colon = argument.lastIndexOf(u':');
    if (colon > 0) {
        bool isNumber = false;
        const int value = argument.mid(colon + 1).toInt(&isNumber);
        if (isNumber) {
            index = value;
            path = argument.left(colon);
        }
    }
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (id < 0 || index < 0 || index >= families.size()) {
        fail(QStringLiteral("cannot load face %1 of %2").arg(index).arg(path));
        return {};
    }
    return families.at(index);
}

bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Beside the target, flushed, renamed over it, and the folder flushed. QSaveFile would flush the
// file but not the folder, so the same POSIX steps as the program are taken here instead.
bool writeAtomically(const QString& target, const QByteArray& bytes)
{
    const std::string path = QFile::encodeName(target).toStdString();
    const std::string dir = QFile::encodeName(QFileInfo(target).absolutePath()).toStdString();
    const std::string tmp = path + "." + std::to_string(::getpid()) + ".tmp";
    auto error = [](const std::string& what, const std::string& file) {
        return fail(QStringLiteral("%1 %2: %3")
                        .arg(QString::fromStdString(what), QString::fromStdString(file),
                             QString::fromLocal8Bit(std::strerror(errno))));
    };

    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return error("cannot create", tmp);
    if (!writeAll(fd, bytes.constData(), bytes.size()) || ::fsync(fd) != 0) {
        error("cannot write", tmp);
        ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    }
    if (::close(fd) != 0 || ::rename(tmp.c_str(), path.c_str()) != 0) {
        error("cannot replace", path);
        ::unlink(tmp.c_str());
        return false;
    }
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0 || ::fsync(dirFd) != 0) {
        error("cannot flush", dir);
        if (dirFd >= 0)
            ::close(dirFd);
        return false;
    }
    ::close(dirFd);
    return true;
}

bool job(const QString& background, const QString& target, const QByteArray& format,
         const std::array<Prepared, texts.size()>& prepared)
{
    QImage image = QImage(background).convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return fail(QStringLiteral("cannot read %1").arg(background));

    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(Qt::white);
        for (const Prepared& p : prepared) {
            painter.setFont(p.font);
            painter.drawText(p.baseline, p.text);
        }
    }

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (format == "png") {
        // Qt's PNG handler takes 0-100 and maps it to zlib's 0-9 by n * 9 / 91, so 1 would be
        // level 0 (stored, 6 MB); 11 to 20 give level 1.
        writer.setCompression(11);
    } else if (format == "jpeg") {
        writer.setQuality(75); // libjpeg's defaults otherwise: baseline, 4:2:0
    }
    // BMP: Qt writes RGB32 without alpha as 24 bits a pixel with a BITMAPINFOHEADER.
    if (!writer.write(image))
        return fail(QStringLiteral("cannot encode: %1").arg(writer.errorString()));
    return writeAtomically(target, bytes);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5 || args.size() > 6) {
        std::fprintf(stderr,
                     "usage: %s BACKGROUND.png OUT.(png|jpg|bmp) BOLD_FONT[:INDEX] "
                     "REGULAR_FONT[:INDEX] [REPEAT]\n",
                     argv[0]);
        return 2;
    }
    const QString& target = args.at(2);
    QByteArray format;
    if (target.endsWith(u".png"))
        format = "png";
    else if (target.endsWith(u".jpg"))
        format = "jpeg";
    else if (target.endsWith(u".bmp"))
        format = "bmp";
    else {
        fail(QStringLiteral("the output must end in .png, .jpg or .bmp"));
        return 2;
    }
    int repeat = 1;
    if (args.size() == 6) {
        bool ok = false;
        repeat = args.at(5).toInt(&ok);
        if (!ok || repeat < 1) {
            fail(QStringLiteral("REPEAT must be a positive number"));
            return 2;
        }
    }

    // Fonts and texts are set up once, as a running program has them before its first save.
    const std::array families{registerFamily(args.at(3)), registerFamily(args.at(4))};
    if (families[Bold].isEmpty() || families[Regular].isEmpty())
        return 1;
    std::array<Prepared, texts.size()> prepared;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const Text& t = texts[i];
        QFont font(families[t.face]);
        font.setPixelSize(t.size);
        font.setWeight(t.face == Bold ? QFont::Bold : QFont::Normal);
        font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
        // The baseline sits where the program's layout puts it: the top plus its ascent.
        const int baseline = t.top + (t.size * 2167 + 1024) / 2048;
        prepared[i] = {font, QString::fromUtf8(t.utf8), QPointF(t.x, baseline)};
    }

    for (int i = 0; i < repeat; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!job(args.at(1), target, format, prepared))
            return 1;
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        if (i > 0)
            std::printf("%.1f\n", elapsed.count());
    }
    return 0;
}
