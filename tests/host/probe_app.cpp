// A stand-in for the application library, for tests of what the host hands its entry point:
// it writes each argument as one line of hex (an empty argument as an empty line) to the file
// PROBE_ARGUMENTS names, says hello on the error stream, and makes a view unless PROBE_NO_VIEW
// is set.
#include "app_entry.h"

#include <QFile>
#include <QLabel>

#include <cstdio>

extern "C" __attribute__((visibility("default"))) QWidget* cw_app_main(int argc, const char* const* argv,
                                                                        cw::PluginRegistry*) {
    QFile out(qEnvironmentVariable("PROBE_ARGUMENTS"));
    if (out.open(QIODevice::WriteOnly))
        for (int i = 0; i < argc; ++i) out.write(QByteArray(argv[i]).toHex() + '\n');
    std::fprintf(stderr, "probe: entry ran\n");
    if (qEnvironmentVariableIsSet("PROBE_NO_VIEW")) return nullptr;
    return new QLabel(QStringLiteral("probe"));
}
