// Starts the real larkhaven program, as a user would, and watches how it ends.
#include "asset_bundle.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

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

// A window of the probe bundle left running on a data folder, with its own runtime folder.
struct OpenWindow {
    const ProbeBundle& bundle;
    QString dataHome;
    QStringList environment;
    QProcess process;

    OpenWindow(const ProbeBundle& probe, const QString& home, const QString& runtime)
        : bundle(probe),
          dataHome(home),
          environment{"XDG_RUNTIME_DIR=" + runtime, "PROBE_HANDED=" + probe.folder.filePath("handed"),
                      "PROBE_ARGUMENTS=" + probe.argumentsFile} {
        auto all = QProcessEnvironment::systemEnvironment();
        all.insert("QT_QPA_PLATFORM", "offscreen");
        all.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        all.insert("XDG_DATA_HOME", dataHome);
        for (const auto& addition : environment) all.insert(addition.section('=', 0, 0), addition.section('=', 1));
        process.setProcessEnvironment(all);
        process.setReadChannel(QProcess::StandardError);
    }
    ~OpenWindow() {
        if (process.processId() > 0) ::kill(pid_t(process.processId()), SIGCONT);
        process.kill();
        process.waitForFinished();
    }
    // Starts it and waits until its application runs (it holds the folder from before then).
    bool open() {
        process.start(bundle.program, {});
        QByteArray errors;
        while (!errors.contains("probe: entry ran") && process.waitForReadyRead(20000)) errors += process.readAllStandardError();
        return errors.contains("probe: entry ran");
    }
    QList<QByteArray> handed() const {
        QFile in(bundle.folder.filePath("handed"));
        QList<QByteArray> files;
        if (in.open(QIODevice::ReadOnly))
            for (const auto& line : in.readAll().split('\n'))
                if (!line.isEmpty()) files.push_back(QByteArray::fromHex(line));
        return files;
    }
};

// A later start on the same data folder hands its files to the running window and ends; once
// that window is killed, its lock and socket no longer keep a new window from starting.
TEST(LarkhavenStart, ALaterStartHandsItsFilesToTheRunningWindow) {
    ProbeBundle bundle;
    QTemporaryDir runtime;  // the user's private runtime folder, where the window's socket lives
    ASSERT_TRUE(runtime.isValid());
    OpenWindow first(bundle, bundle.folder.filePath("data-home"), runtime.path());
    ASSERT_TRUE(first.open());
    const auto& dataHome = first.dataHome;
    const auto& environment = first.environment;

    QTemporaryDir workingFolder;
    const auto later = start(bundle.program, workingFolder.path(), dataHome, {"taxi.jpg", "", "/receipts/hotel.pdf"},
                             environment);
    EXPECT_EQ(later.exitCode, 0) << later.errors.toStdString();
    EXPECT_FALSE(later.errors.contains("probe: entry ran")) << "the later start made a window of its own";
    const QList<QByteArray> expected{QDir(workingFolder.path()).filePath("taxi.jpg").toUtf8(), "/receipts/hotel.pdf"};
    EXPECT_EQ(first.handed(), expected);
    EXPECT_EQ(first.process.state(), QProcess::Running);

    first.process.kill();  // no chance to put its lock and socket away
    first.process.waitForFinished();
    const auto next = start(bundle.program, QDir::tempPath(), dataHome, {}, environment);
    EXPECT_EQ(next.exitCode, 0) << next.errors.toStdString();
    EXPECT_TRUE(next.errors.contains("probe: entry ran")) << next.errors.toStdString();
    EXPECT_FALSE(next.errors.contains("larkhaven:")) << next.errors.toStdString();
}

// Whatever the lock file says when a window starts (nothing, as a full disk leaves it, garbage,
// another host's name), the window takes it over, and a later start finds that window and hands
// its files over.
TEST(OneWindow, ALockFileLeftWithAnyTextIsTakenOver) {
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", ""},
        {"garbage", "\x01\xff not a lock\n"},
        {"another host", "4242\nlarkhaven\nanother-host\n"},
    };
    for (const auto& [name, text] : cases) {
        ProbeBundle bundle;
        QTemporaryDir runtime;
        OpenWindow window(bundle, bundle.folder.filePath("data-home"), runtime.path());
        ASSERT_TRUE(QDir().mkpath(window.dataHome + "/claimwright")) << name;
        QFile lock(window.dataHome + "/claimwright/window.lock");
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name;
        lock.write(text);
        lock.close();
        ASSERT_TRUE(window.open()) << name;

        const auto later = start(bundle.program, QDir::tempPath(), window.dataHome, {"/receipts/taxi.jpg"}, window.environment);
        EXPECT_EQ(later.exitCode, 0) << name << ": " << later.errors.toStdString();
        EXPECT_FALSE(later.errors.contains("probe: entry ran")) << name << ": a second window opened";
        EXPECT_EQ(window.handed(), QList<QByteArray>{"/receipts/taxi.jpg"}) << name;
    }
}

// A lock file that is not a file cannot be locked: the start says which and ends, at once (a
// pipe under the name must not hold it up), and never opens a window without the lock.
TEST(OneWindow, ALockFileThatIsNotAFileIsRefusedWithAMessage) {
    const std::pair<const char*, std::function<void(const std::string&)>> cases[] = {
        {"folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
        {"pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"dangling link", [](const std::string& path) { std::filesystem::create_symlink(path + ".gone", path); }},
    };
    for (const auto& [name, make] : cases) {
        ProbeBundle bundle;
        QTemporaryDir runtime;
        const auto dataHome = bundle.folder.filePath("data-home");
        std::filesystem::create_directories(dataHome.toStdString() + "/claimwright");
        make(dataHome.toStdString() + "/claimwright/window.lock");
        const auto run = start(bundle.program, QDir::tempPath(), dataHome, {}, {"XDG_RUNTIME_DIR=" + runtime.path()});
        EXPECT_EQ(run.exitCode, 1) << name << ": " << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains("/claimwright/window.lock")) << name << ": " << run.errors.toStdString();
        EXPECT_FALSE(run.errors.contains("probe: entry ran")) << name;
    }
}

// When the window holding the folder cannot take the files (its socket gone or replaced by a
// file, or the window stopped), a later start says so and ends rather than open a second window
// beside it; the starts run at once, each waiting out the hand-over. A stopped window that
// resumes does not take the files of the start that gave up on it.
TEST(OneWindow, AStartThatCannotReachTheWindowEndsWithAMessage) {
    const std::pair<const char*, std::function<void(OpenWindow&, const QString& socket)>> cases[] = {
        {"socket gone", [](OpenWindow&, const QString& socket) { QFile::remove(socket); }},
        {"socket is a file",
         [](OpenWindow&, const QString& socket) {
             QFile::remove(socket);
             QFile file(socket);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         }},
        {"window stopped", [](OpenWindow& window, const QString&) { ::kill(pid_t(window.process.processId()), SIGSTOP); }},
    };
    std::vector<std::unique_ptr<ProbeBundle>> bundles;
    std::vector<std::unique_ptr<QTemporaryDir>> runtimes;
    std::vector<std::unique_ptr<OpenWindow>> windows;
    std::vector<std::unique_ptr<QProcess>> laters;
    for (const auto& [name, act] : cases) {
        bundles.push_back(std::make_unique<ProbeBundle>());
        runtimes.push_back(std::make_unique<QTemporaryDir>());
        windows.push_back(std::make_unique<OpenWindow>(*bundles.back(), bundles.back()->folder.filePath("data-home"),
                                                       runtimes.back()->path()));
        ASSERT_TRUE(windows.back()->open()) << name;
        const auto sockets = QDir(runtimes.back()->path()).entryList({"claimwright-window-*"}, QDir::System);
        ASSERT_EQ(sockets.size(), 1) << name;
        act(*windows.back(), runtimes.back()->filePath(sockets[0]));
        laters.push_back(std::make_unique<QProcess>());
        auto environment = windows.back()->process.processEnvironment();
        environment.insert("LARKHAVEN_EXIT_AFTER_FIRST_FRAME", "1");
        laters.back()->setProcessEnvironment(environment);
        laters.back()->start(bundles.back()->program, {"/receipts/taxi.jpg"});
    }
    for (std::size_t i = 0; i < laters.size(); ++i) {
        const char* name = cases[i].first;
        ASSERT_TRUE(laters[i]->waitForFinished(30000)) << name;
        const auto errors = QString::fromUtf8(laters[i]->readAllStandardError());
        EXPECT_EQ(laters[i]->exitCode(), 1) << name << ": " << errors.toStdString();
        EXPECT_TRUE(errors.contains(windows[i]->dataHome + "/claimwright")) << name << ": " << errors.toStdString();
        EXPECT_FALSE(errors.contains("probe: entry ran")) << name << ": a second window opened";
    }
    OpenWindow& stopped = *windows.back();
    ::kill(pid_t(stopped.process.processId()), SIGCONT);
    const auto next = start(stopped.bundle.program, QDir::tempPath(), stopped.dataHome, {"/receipts/hotel.pdf"},
                            stopped.environment);
    EXPECT_EQ(next.exitCode, 0) << next.errors.toStdString();
    EXPECT_EQ(stopped.handed(), QList<QByteArray>{"/receipts/hotel.pdf"});
}

// The folder is known by where it really is: a start that reaches it through a linked home
// finds the window that reached it directly.
TEST(OneWindow, AFolderReachedThroughALinkFindsItsWindow) {
    ProbeBundle bundle;
    QTemporaryDir runtime;
    const auto dataHome = bundle.folder.filePath("data-home");
    ASSERT_TRUE(QDir().mkpath(dataHome));
    const auto linked = bundle.folder.filePath("linked-home");
    ASSERT_TRUE(QFile::link(dataHome, linked));
    OpenWindow window(bundle, dataHome, runtime.path());
    ASSERT_TRUE(window.open());
    const auto later = start(bundle.program, QDir::tempPath(), linked, {"/receipts/taxi.jpg"}, window.environment);
    EXPECT_EQ(later.exitCode, 0) << later.errors.toStdString();
    EXPECT_FALSE(later.errors.contains("probe: entry ran")) << "a second window opened";
    EXPECT_EQ(window.handed(), QList<QByteArray>{"/receipts/taxi.jpg"});
}

// Without a runtime folder the socket goes into a folder of this user's own that nobody else can
// enter; when someone else made that folder first, no socket is made at all, never one under a
// name others can foresee in the shared temporary folder.
TEST(OneWindow, WithoutARuntimeFolderTheSocketStaysPrivate) {
    for (const bool notPrivate : {false, true}) {
        ProbeBundle bundle;
        QTemporaryDir temporary;
        // Qt's own fallback runtime folder cannot be made: a file stands under its name.
        QFile blocker(temporary.filePath("runtime-" + qEnvironmentVariable("USER", "root")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        const auto own = temporary.filePath(QStringLiteral("claimwright-%1").arg(::getuid()));
        if (notPrivate) {  // as another user's folder would be
            ASSERT_TRUE(QDir().mkdir(own));
            ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0755), 0);
        }
        OpenWindow window(bundle, bundle.folder.filePath("data-home"), {});
        auto environment = window.process.processEnvironment();
        environment.remove("XDG_RUNTIME_DIR");
        environment.insert("TMPDIR", temporary.path());
        window.process.setProcessEnvironment(environment);
        ASSERT_TRUE(window.open());

        EXPECT_TRUE(QDir(temporary.path()).entryList({"claimwright-window-*"}, QDir::System | QDir::AllEntries).isEmpty());
        const auto sockets = QDir(own).entryList({"claimwright-window-*"}, QDir::System);
        EXPECT_EQ(sockets.size(), notPrivate ? 0 : 1) << notPrivate;
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(own).constData(), &status), 0);
        if (!notPrivate) {
            EXPECT_EQ(status.st_mode & 077, 0u);
        }
    }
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
