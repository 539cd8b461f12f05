// Saves two pictures in turn to one path until it is killed: the other end of the tests that kill a
// save at random points. Usage: save_forever PATH MIME-TYPE
#include "TestSupport.h"
#include "core/imaging/ImageExport.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    const QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fputs("usage: save_forever PATH MIME-TYPE\n", stderr);
        return 2;
    }
    // Noise, so that each save takes as long as a photograph's.
    const QImage pictures[] = {testing::makeNoisyPicture(1920, 1080, 1),
                               testing::makeNoisyPicture(1920, 1080, 2)};
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (unsigned i = 0;; ++i) {
        if (imaging::SaveBitmapAs(pictures[i % 2], arguments.at(1), arguments.at(2)) != imaging::SaveOk) {
            return 1;
        }
    }
}
