/*
 * Writes command-line text to a stream, puts the command's name in place of the program path in a
 * parser's help, reports a wrong usage with exit status 2, and routes Qt's log so that only
 * critical and fatal messages reach stderr.
 */
#include "cli/Print.h"

#include <QCoreApplication>

namespace cli {

void print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

QString helpText(const QString& parserHelp, const QString& command)
{
    const QString started = QCoreApplication::arguments().value(0);
    const qsizetype lineEnd = parserHelp.indexOf(QLatin1Char('\n'));
    const qsizetype at = started.isEmpty() ? -1 : parserHelp.indexOf(started);
    // The started path is replaced only where it first appears within the help's first line. If it
    // is absent, lies later, or the program was started with no argument zero, the help comes back
    // unchanged.
    if (at < 0 || (lineEnd >= 0 && at > lineEnd)) {
        return parserHelp;
    }
    return QString(parserHelp).replace(at, started.size(), command);
}

namespace {

void criticalOnly(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fputs((message + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    }
}

} // namespace

void keepQtNotesOffTheOutput()
{
    qInstallMessageHandler(&criticalOnly);
}

int usageError(const QString& command, const QString& text)
{
    print(stderr, QStringLiteral("murello-wallpaper %1：%2\n请用 murello-wallpaper %1 --help 查看用法。\n")
                      .arg(command, text));
    return 2;
}

} // namespace cli
