// Starts the real larkhaven program, as a user would, and watches how it ends.
#include "asset_bundle.h"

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
Run start(const QString& program, const QString& workingFolder, const QString& dataHome,
          const QStringList& arguments = {}, const QStringList& environmentAdditions = {}) {
    QProcess process;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    environment.insert("XDG_DATA_HOME", dataHome);
    environment.insert("LARKHAVEN_EXIT_AFTER_FIRST_FRAME", "1");
    for (const auto& addition : environmentAdditions) environment.insert(addition.section('=', 0, 0), addition.section('=', 1));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingFolder);
    process.start(program, arguments);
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

// A bundle of a copy of larkhaven with the probe library as its data/app.so.
struct ProbeBundle {
    QTemporaryDir folder;
    QString program = folder.filePath("larkhaven");
    QString argumentsFile = folder.filePath("arguments");

    ProbeBundle() {
        QDir(folder.path()).mkdir("data");
        QFile::copy(CW_LARKHAVEN, program);
        QFile::copy(CW_PROBE_APP, folder.filePath("data/app.so"));
    }
    QList<QByteArray> receivedArguments() const {
        QFile in(argumentsFile);
        if (!in.open(QIODevice::ReadOnly)) return {};
        QList<QByteArray> arguments;
        for (const auto& line : in.readAll().split('\n')) arguments.push_back(QByteArray::fromHex(line));
        arguments.removeLast();  // after the last line break
        return arguments;
    }
};

TEST(LarkhavenStart, HandsTheEntryEveryArgumentInOrderAsUtf8) {
    ProbeBundle bundle;
    const QStringList arguments{"Zürich taxi.jpg", "", "領収書.pdf", "--not-an-option", " two  spaces "};
    const auto run = start(bundle.program, QDir::tempPath(), bundle.folder.filePath("data-home"), arguments,
                           {"PROBE_ARGUMENTS=" + bundle.argumentsFile});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    QList<QByteArray> expected;
    for (const auto& argument : arguments) expected.push_back(argument.toUtf8());
    EXPECT_EQ(bundle.receivedArguments(), expected);
    // The entry's own messages reach the stream the program was started with.
    EXPECT_TRUE(run.errors.contains("probe: entry ran")) << run.errors.toStdString();
}

TEST(LarkhavenStart, EndsWithOneAndTheReasonWhenTheEntryMakesNoView) {
    ProbeBundle bundle;
    const auto run = start(bundle.program, QDir::tempPath(), bundle.folder.filePath("data-home"), {},
                           {"PROBE_NO_VIEW=1", "PROBE_ARGUMENTS=" + bundle.argumentsFile});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains("larkhaven: the application made no view")) << run.errors.toStdString();
}

// The version is answered without a display: no window, no toolkit, no hand-over.
TEST(LarkhavenStart, PrintsItsVersionWithoutADisplay) {
    QProcess process;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    process.setProcessEnvironment(environment);
    process.start(CW_LARKHAVEN, {"--version"});
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.readAllStandardOutput().toStdString(), "larkhaven " CW_VERSION "\n");
}

// A later start on the same data folder hands its files to the running window and ends; once
// that window is killed, its lock and socket no longer keep a new window from starting.
TEST(LarkhavenStart, ALaterStartHandsItsFilesToTheRunningWindow) {
    ProbeBundle bundle;
    QTemporaryDir runtime;  // the user's private runtime folder, where the window's socket lives
    ASSERT_TRUE(runtime.isValid());
    const auto dataHome = bundle.folder.filePath("data-home");
    const auto handedFile = bundle.folder.filePath("handed");
    const QStringList environment{"XDG_RUNTIME_DIR=" + runtime.path(), "PROBE_HANDED=" + handedFile,
                                  "PROBE_ARGUMENTS=" + bundle.argumentsFile};

    QProcess first;
    auto firstEnvironment = QProcessEnvironment::systemEnvironment();
    firstEnvironment.insert("QT_QPA_PLATFORM", "offscreen");
    firstEnvironment.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    firstEnvironment.insert("XDG_DATA_HOME", dataHome);
    for (const auto& addition : environment) firstEnvironment.insert(addition.section('=', 0, 0), addition.section('=', 1));
    first.setProcessEnvironment(firstEnvironment);
    first.setReadChannel(QProcess::StandardError);
    first.start(bundle.program, {});
    QByteArray firstErrors;
    while (!firstErrors.contains("probe: entry ran") && first.waitForReadyRead(20000)) firstErrors += first.readAllStandardError();
    ASSERT_TRUE(firstErrors.contains("probe: entry ran")) << firstErrors.toStdString();

    QTemporaryDir workingFolder;
    const auto later = start(bundle.program, workingFolder.path(), dataHome, {"taxi.jpg", "", "/receipts/hotel.pdf"},
                             environment);
    EXPECT_EQ(later.exitCode, 0) << later.errors.toStdString();
    EXPECT_FALSE(later.errors.contains("probe: entry ran")) << "the later start made a window of its own";
    const QList<QByteArray> expected{QDir(workingFolder.path()).filePath("taxi.jpg").toUtf8(), "/receipts/hotel.pdf"};
    QList<QByteArray> handed;
    for (int wait = 0; wait < 100 && handed != expected; ++wait) {
        first.waitForFinished(50);
        QFile in(handedFile);
        handed.clear();
        if (in.open(QIODevice::ReadOnly))
            for (const auto& line : in.readAll().split('\n'))
                if (!line.isEmpty()) handed.push_back(QByteArray::fromHex(line));
    }
    EXPECT_EQ(handed, expected);
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();  // no chance to put its lock and socket away
    first.waitForFinished();
    const auto next = start(bundle.program, QDir::tempPath(), dataHome, {}, environment);
    EXPECT_EQ(next.exitCode, 0) << next.errors.toStdString();
    EXPECT_TRUE(next.errors.contains("probe: entry ran")) << next.errors.toStdString();
    EXPECT_FALSE(next.errors.contains("larkhaven:")) << next.errors.toStdString();
}

TEST(DataFolder, IsFoundFromTheFolderOfTheProgramOrLibrary) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const std::filesystem::path base = root.path().toStdString();
    // A bundle unpacked into a folder that happens to be called bin.
    std::filesystem::create_directories(base / "home/bin/data");
    const std::pair<std::filesystem::path, std::filesystem::path> cases[] = {
        {base / "build/bundle", base / "build/bundle/data"},                 // bundle program
        {base / "build/bundle/data", base / "build/bundle/data"},            // bundle app.so
        {base / "usr/bin", base / "usr/lib/claimwright"},                    // installed program
        {base / "usr/lib/claimwright", base / "usr/lib/claimwright"},        // installed app.so
        {base / "opt/cw/bin", base / "opt/cw/lib/claimwright"},              // another prefix
        {base / "home/bin", base / "home/bin/data"},
        {base / "lonely", base / "lonely/data"},                             // program without its data
    };
    for (const auto& [moduleFolder, dataFolder] : cases)
        EXPECT_EQ(cw::dataFolderFor(moduleFolder), dataFolder) << moduleFolder;
}

}  // namespace
