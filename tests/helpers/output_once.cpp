// Exports one small picture through the output flow, as a preview to PATH or through the save
// dialog (answered with PATH and PNG), for the tests that watch its system calls.
// Usage: output_once preview|save PATH
#include "TestSupport.h"
#include "core/wallpaper/OutputFlow.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    const QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3 ||
        (arguments[1] != QLatin1String("preview") && arguments[1] != QLatin1String("save"))) {
        std::fputs("usage: output_once preview|save PATH\n", stderr);
        return 2;
    }
    testing::FakeOutputServices services;
    services.saveAnswer = imaging::SaveDialogAnswer{arguments[2], 1};
    const QImage picture = testing::makeNoisyPicture(64, 40, 3);
    const bool preview = arguments[1] == QLatin1String("preview");
    return imaging::OutputWallpaper(services, picture, picture.width(), picture.height(),
                                    preview ? arguments[2] : QString()) == imaging::OutputResult::Written
               ? 0
               : 1;
}
