// Runs the built claimwright tool as a user runs it: arguments in; exit code, standard output and
// standard error out.
#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

namespace cw::test {

struct ToolOutcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// `input` is given on standard input; `variables` ("NAME=value") are added to the environment.
// The tool's per-user data folder is one of the test program's own, so what a person taught the
// reader on this machine never reaches a test.
inline ToolOutcome runClaimwright(const QStringList& arguments, const QByteArray& input = {},
                                  const QStringList& variables = {}) {
    static const QTemporaryDir dataHome;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome.path());
    for (const QString& variable : variables)
        environment.insert(variable.section('=', 0, 0), variable.section('=', 1));
    process.setProcessEnvironment(environment);
    process.start(CW_CLAIMWRIGHT, arguments);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(120'000);
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

}  // namespace cw::test
