// The peer of larkhaven's start: the smallest Qt Widgets program that shows a window of the same
// size. Like larkhaven under LARKHAVEN_EXIT_AFTER_FIRST_FRAME, it prints the moment its first
// frame has been drawn and handed to the display, on the monotonic clock, and quits; with
// --stay it stays open, the peer of an idle window's memory.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {

class FirstFrame : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // On screen once this paint pass has been flushed, on the next turn of the loop.
            QTimer::singleShot(0, [] {
                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                std::printf("first frame %lld\n", static_cast<long long>(std::chrono::nanoseconds(now).count()));
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QLabel window(QStringLiteral("Expense report"));
    window.setWindowTitle(QStringLiteral("Minimal window"));
    window.move(10, 10);
    window.resize(1280, 720);
    FirstFrame firstFrame;
    if (!application.arguments().contains(QStringLiteral("--stay"))) window.installEventFilter(&firstFrame);
    window.show();
    return application.exec();
}
