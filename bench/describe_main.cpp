// Describes each file named on the command line as the File Properties window does and prints
// one line per file; the describe benchmark times it against gst-discoverer-1.0.
#include "tools/mediadescription.h"

#include <gst/gst.h>

#include <cstdio>

int main(int argc, char **argv) {
    gst_init(&argc, &argv);
    for (int i = 1; i < argc; ++i) {
        const zuv::EnumVid description = zuv::DescribeMedia(QString::fromLocal8Bit(argv[i]));
        std::printf("%s: %s %s %s\n", argv[i], qPrintable(description[zuv::enumvid::VideoMajor]),
                    qPrintable(description[zuv::enumvid::AudioMajor]),
                    qPrintable(description[zuv::enumvid::Length]));
    }
    return 0;
}
