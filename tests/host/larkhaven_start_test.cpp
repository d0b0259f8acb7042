// Starts the real larkhaven program, as a user would, and watches how it ends.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Run {
    int exitCode = -1;
    QString errors;
};

// Runs the program from the given working folder until it has drawn its first frame (it quits
// then, as LARKHAVEN_EXIT_AFTER_FIRST_FRAME asks) or has given up.
Run start(const QString& program, const QString& workingFolder, const QString& dataHome) {
    QProcess process;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    environment.insert("XDG_DATA_HOME", dataHome);
    environment.insert("LARKHAVEN_EXIT_AFTER_FIRST_FRAME", "1");
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingFolder);
    process.start(program, {});
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError())};
}

TEST(LarkhavenStart, LoadsTheAppBesideItselfFromAnyWorkingFolder) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const auto run = start(CW_LARKHAVEN, elsewhere.path(), elsewhere.filePath("data-home"));
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_FALSE(run.errors.contains("larkhaven:")) << run.errors.toStdString();
}

TEST(LarkhavenStart, EndsWithOneWhenTheAppCannotBeStarted) {
    const std::pair<const char*, QByteArray> cases[] = {
        {"no data folder", {}},
        {"app.so is not a library", "not a shared library"},
    };
    for (const auto& [name, appBytes] : cases) {
        QTemporaryDir bundle;
        ASSERT_TRUE(bundle.isValid());
        const auto program = bundle.filePath("larkhaven");
        ASSERT_TRUE(QFile::copy(CW_LARKHAVEN, program));
        if (!appBytes.isEmpty()) {
            ASSERT_TRUE(QDir(bundle.path()).mkdir("data"));
            QFile app(bundle.filePath("data/app.so"));
            ASSERT_TRUE(app.open(QIODevice::WriteOnly));
            app.write(appBytes);
        }
        const auto run = start(program, QDir::tempPath(), bundle.filePath("data-home"));
        EXPECT_EQ(run.exitCode, 1) << name;
        EXPECT_TRUE(run.errors.contains("data/app.so")) << name << ": " << run.errors.toStdString();
    }
}

}  // namespace
