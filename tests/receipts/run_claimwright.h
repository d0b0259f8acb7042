// Runs the built claimwright tool as a user runs it: arguments in; exit code, standard output and
// standard error out.
#pragma once

#include <QProcess>
#include <QStringList>

#include <string>

namespace cw::test {

struct ToolOutcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// `input` is given on standard input; `variables` ("NAME=value") are added to the environment.
inline ToolOutcome runClaimwright(const QStringList& arguments, const QByteArray& input = {},
                                  const QStringList& variables = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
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
