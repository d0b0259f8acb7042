// A stand-in for the application library, for tests of what the host hands its entry point:
// it writes each argument as one line of hex (an empty argument as an empty line) to the file
// PROBE_ARGUMENTS names, and each batch of files the host hands over later the same way to the
// file PROBE_HANDED names, says hello on the error stream, and makes a view unless PROBE_NO_VIEW
// is set.
#include "app_entry.h"
#include "plugin_registry.h"

#include <QFile>
#include <QLabel>

#include <cstdio>

extern "C" __attribute__((visibility("default"))) QWidget* cw_app_main(int argc, const char* const* argv,
                                                                        cw::PluginRegistry* plugins) {
    QFile out(qEnvironmentVariable("PROBE_ARGUMENTS"));
    if (out.open(QIODevice::WriteOnly))
        for (int i = 0; i < argc; ++i) out.write(QByteArray(argv[i]).toHex() + '\n');
    plugins->setFileReceiver([](std::vector<std::string> paths) {
        QFile handed(qEnvironmentVariable("PROBE_HANDED"));
        if (!handed.open(QIODevice::Append)) return;
        for (const auto& path : paths) handed.write(QByteArray::fromStdString(path).toHex() + '\n');
    });
    std::fprintf(stderr, "probe: entry ran\n");
    if (qEnvironmentVariableIsSet("PROBE_NO_VIEW")) return nullptr;
    return new QLabel(QStringLiteral("probe"));
}
