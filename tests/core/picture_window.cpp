// A window's controller that reads three receipts (three lines with their pictures) into the
// report, writes the draft, says so with one byte on its standard output and then waits to be
// killed, as a window the system ends at once would be.
#include <unistd.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include "app_controller.h"
#include "report_settings.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    cw::AppController<cw::Report> controller(cw::reportSettings(), argv[1]);
    QCoro::waitFor(controller.restore());
    for (int i = 0; i < 3; ++i) {
        auto line = cw::makeExpense("2026-11-0" + std::to_string(i + 1), "USD");
        line.amount = std::to_string(10 * (i + 1));
        QImage image(40 + i, 60, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 100, 180, 230));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        controller.receiptPictures[line.id] = bytes;
        controller.report.items.push_back(line);
    }
    controller.markChanged();
    QCoro::waitFor(controller.saveDraft());
    if (::write(STDOUT_FILENO, "s", 1) != 1) return 1;
    return app.exec();
}
