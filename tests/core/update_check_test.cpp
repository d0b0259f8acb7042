#include "update_check.h"

#include "download_server.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace cw {
namespace {

using namespace std::chrono_literals;

TEST(IsNewerVersion, ComparesTheFirstThreeNumbers) {
    const std::pair<const char*, bool> cases[] = {
        {"1.0.5", true}, {"1.1", true}, {"2", true}, {"2.0.0-beta", true}, {"1.0.10", true},
        {"1.0.4", false}, {"1.0.4+7", false}, {"1.0", false}, {"0.9.9", false},
        {"v2.0.0", false}, {"", false}, {"1.0.4.9", false},
    };
    for (const auto& [candidate, newer] : cases) EXPECT_EQ(isNewerVersion(QString(candidate)), newer) << candidate;
    EXPECT_EQ(runningVersion(), "1.0.4");
}

TEST(DownloadUrl, OffersTheInstallerOnWindowsAndTheDownloadPageOnLinux) {
    const QString base = "https://downloads.example";
    EXPECT_EQ(downloadUrl(base, "claimwright", HostSystem::Windows),
              QUrl("https://downloads.example/downloads/claimwright-setup.exe"));
    EXPECT_EQ(downloadUrl(base, "claimwright", HostSystem::Linux), QUrl("https://downloads.example/downloads/"));
}

TEST(CheckForUpdate, NamesANewerVersionOnlyWhenTheServerAnswersOneInTime) {
    DownloadServer server({
        {"/downloads/fresh.version", {"200 OK", "1.0.5\n", 0ms}},
        {"/downloads/same-build.version", {"200 OK", "1.0.4+7", 0ms}},
        {"/downloads/not-text.version", {"200 OK", "1.0.\xff", 0ms}},
        {"/downloads/error.version", {"500 Internal Server Error", "1.0.5", 0ms}},
    });
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const auto closedBase = "http://127.0.0.1:" + QString::number(closed.serverPort());
    closed.close();

    struct Case {
        QString slug;
        QString base;
        std::optional<QString> answer;
    } const cases[] = {
        {"fresh", server.base(), "1.0.5"},
        {"same-build", server.base(), std::nullopt},
        {"not-text", server.base(), std::nullopt},
        {"missing", server.base(), std::nullopt},  // 404
        {"error", server.base(), std::nullopt},
        {"closed-port", closedBase, std::nullopt},
        {"no-server-configured", "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(QCoro::waitFor(checkForUpdate(c.slug, c.base)), c.answer) << c.slug.toStdString();

}

// The answer and the time it took, measured from the call.
QCoro::Task<std::pair<std::optional<QString>, qint64>> timedCheck(QString slug, QString base) {
    QElapsedTimer clock;
    clock.start();
    auto check = checkForUpdate(slug, base);
    const auto answer = co_await std::move(check);
    co_return std::pair{answer, clock.elapsed()};
}

// A server that answers just inside the limit is heard; one that answers just after it is given
// up exactly at the limit. The requests run side by side, as a check and the rest of the
// program do.
TEST(CheckForUpdate, WaitsSixSecondsExactly) {
    DownloadServer server({
        {"/downloads/fast.version", {"200 OK", "1.0.5", 0ms}},
        {"/downloads/just-in-time.version", {"200 OK", "1.0.5", 5900ms}},
        {"/downloads/just-late.version", {"200 OK", "1.0.5", 6100ms}},
    });
    auto fast = timedCheck("fast", server.base());
    auto inTime = timedCheck("just-in-time", server.base());
    auto late = timedCheck("just-late", server.base());

    const auto [fastAnswer, fastMs] = QCoro::waitFor(std::move(fast));
    EXPECT_EQ(fastAnswer, "1.0.5");
    EXPECT_LT(fastMs, 2000);
    const auto [inTimeAnswer, inTimeMs] = QCoro::waitFor(std::move(inTime));
    EXPECT_EQ(inTimeAnswer, "1.0.5");
    EXPECT_GE(inTimeMs, 5900);
    const auto [lateAnswer, lateMs] = QCoro::waitFor(std::move(late));
    EXPECT_EQ(lateAnswer, std::nullopt);
    EXPECT_GE(lateMs, 6000);
    EXPECT_LT(lateMs, 6100);
}

// A server that never answers, and one whose answer meets the limit, are given up at the limit;
// the requests are put away on the event loop afterwards, never inside their own signals. The
// sanitizer and valgrind runs of this program watch the memory.
TEST(CheckForUpdate, GivesUpOnASilentServerWithoutTouchingFreedMemory) {
    DownloadServer server({
        {"/downloads/silent.version", {"200 OK", "1.0.5", std::chrono::duration_cast<std::chrono::milliseconds>(1h)}},
        {"/downloads/at-the-limit.version", {"200 OK", "1.0.5", 6000ms}},
    });
    auto silent = timedCheck("silent", server.base());
    auto atLimit = timedCheck("at-the-limit", server.base());
    const auto [silentAnswer, silentMs] = QCoro::waitFor(std::move(silent));
    EXPECT_EQ(silentAnswer, std::nullopt);
    EXPECT_GE(silentMs, 6000);
    EXPECT_LT(silentMs, 8000);
    QCoro::waitFor(std::move(atLimit));  // either answer; it must end, and cleanly
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(server.requests("/downloads/silent.version"), 1);
}

TEST(CheckForUpdate, KnownResultIsThereAtOnceWithoutAskingAgain) {
    DownloadServer server({{"/downloads/known.version", {"200 OK", "1.0.6", 200ms}},
                           {"/downloads/known-none.version", {"200 OK", "1.0.4", 0ms}}});
    EXPECT_EQ(knownUpdate("known"), std::nullopt);  // never asked
    auto running = checkForUpdate("known", server.base());
    EXPECT_EQ(knownUpdate("known"), std::nullopt);  // still running
    EXPECT_EQ(QCoro::waitFor(std::move(running)), "1.0.6");
    EXPECT_EQ(knownUpdate("known"), "1.0.6");
    EXPECT_EQ(QCoro::waitFor(checkForUpdate("known-none", server.base())), std::nullopt);
    EXPECT_EQ(knownUpdate("known-none"), std::nullopt);
    EXPECT_EQ(server.requests("/downloads/known.version"), 1);
}

TEST(CheckForUpdate, AsksOncePerRunAndSlug) {
    DownloadServer server({{"/downloads/once.version", {"200 OK", " 1.2.0 ", 0ms}}});
    auto first = checkForUpdate("once", server.base());
    auto second = checkForUpdate("once", server.base());  // while the first still waits
    EXPECT_EQ(QCoro::waitFor(std::move(first)), "1.2.0");
    EXPECT_EQ(QCoro::waitFor(std::move(second)), "1.2.0");
    EXPECT_EQ(QCoro::waitFor(checkForUpdate("once", server.base())), "1.2.0");
    EXPECT_EQ(server.requests("/downloads/once.version"), 1);
}

}  // namespace
}  // namespace cw
