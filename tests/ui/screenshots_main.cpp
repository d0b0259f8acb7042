// Pictures of the window for the README and for looking at by eye: light and dark, wide and
// narrow, right to left, and each of the 17 languages, with the sample report loaded. Run under
// an X server through scripts/screenshots, which also gives it an empty store of its own
// (XDG_DATA_HOME); writes <folder>/<name>.png.
#include "app_root.h"
#include "asset_bundle.h"
#include "languages.h"
#include "string_table.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Shot {
    const char* name;
    const char* scheme;
    const char* language;
    int width;
    bool savedReports = false;  // saved first, then the sheet opened over the window
    bool problem = false;       // a text that is not a number, and a failed export check
    bool receipt = false;       // a receipt photo opened with the program, beside its card
    bool typedDate = false;     // a date typed as no date reads
};

// A photo of a shop receipt as the program is opened with it.
QString receiptPhoto(const QString& folder) {
    QImage photo(900, 1400, QImage::Format_RGB32);
    photo.fill(QColor("#e9e4da"));
    QPainter painter(&photo);
    painter.fillRect(QRect(120, 60, 660, 1280), Qt::white);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(34);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const char* lines[] = {"CORNER BAKERY", "12 Harbour Street", "", "Date 2026-03-15", "", "Sourdough    4.20",
                           "Coffee       3.50", "Croissant    2.10", "", "TOTAL        9.80", "", "Thank you!"};
    int y = 160;
    for (const char* line : lines) {
        painter.drawText(180, y, QString::fromLatin1(line));
        y += 70;
    }
    painter.end();
    const QString path = folder + "/corner-bakery.png";
    photo.save(path);
    return path;
}

void press(const QWidget& root, const QString& namePrefix) {
    for (auto* button : root.findChildren<QAbstractButton*>())
        if (button->isVisible() && button->accessibleName().startsWith(namePrefix)) return button->click();
}

void take(const Shot& shot, const QString& folder) {
    qputenv("CW_COLOR_SCHEME", shot.scheme);
    QCoro::waitFor(cw::applyLanguage(shot.language));
    cw::PluginRegistry plugins;
    std::vector<std::string> opened;
    if (shot.receipt) opened.push_back(receiptPhoto(folder).toStdString());
    cw::AppRoot root(plugins, opened);
    root.resize(shot.width, 720);
    root.show();
    if (!QTest::qWaitForWindowExposed(&root)) std::fprintf(stderr, "%s: the window was never shown\n", shot.name);
    // "Sample" is the top bar's one text button.
    for (auto* button : root.findChildren<QAbstractButton*>("textButton"))
        if (button->isVisible() && button->parentWidget()->objectName() == "topBar") button->click();
    QTest::qWait(2500);  // the draft write and the preview's build and drawing
    if (shot.problem) {
        // The first expense's amount typed as no number reads, and a tax above the amount.
        const auto type = [&](const QString& label, const QString& text) {
            for (auto* edit : root.findChildren<QLineEdit*>()) {
                if (edit->accessibleName() != label) continue;
                edit->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, text);
                return;
            }
        };
        type("Amount", "12.5.3");
        type("of which tax", "700");
        press(root, "Save PDF report");
        QTest::qWait(300);
    }
    if (shot.receipt) {
        QTest::qWait(8000);  // read with OCR; the batch ends in its card
        // The focus follows only in an active window, which a bare X server may not give.
        press(root, cw::translate("Show receipt"));
        QTest::qWait(300);
    }
    if (shot.typedDate) {
        for (auto* edit : root.findChildren<QLineEdit*>()) {
            if (edit->accessibleName() != cw::translate("Date")) continue;
            if (auto* scroll = root.findChild<QScrollArea*>()) scroll->ensureWidgetVisible(edit, 0, 200);
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, "31.2.");
            QTest::keyClick(edit, Qt::Key_Return);
            break;
        }
        QTest::qWait(300);
    }
    if (shot.savedReports) {
        press(root, "Save (");
        QTest::qWait(500);
        press(root, "Saved (");
        QTest::qWait(300);
    }
    root.grab().save(folder + "/" + shot.name + ".png");
    std::printf("%s/%s.png\n", qPrintable(folder), shot.name);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: cw_screenshots FOLDER\n");
        return 2;
    }
    cw::setAssetRoot(CW_TEST_ASSET_DIR);
    const Shot shots[] = {
        {"light-wide", "light", "en", 1280}, {"dark-wide", "dark", "en", 1280},
        {"light-narrow", "light", "en", 900}, {"dark-narrow", "dark", "en", 900},
        {"rtl-wide", "light", "ar", 1280}, {"light-saved-reports", "light", "en", 1280, true},
        {"light-problem", "light", "en", 1280, false, true}, {"dark-problem", "dark", "en", 1280, false, true},
        {"light-receipt", "light", "en", 1280, false, false, true}, {"dark-receipt", "dark", "en", 1280, false, false, true},
        {"rtl-receipt", "light", "ar", 1280, false, false, true},
        {"light-typed-date", "light", "en", 1280, false, false, false, true},
        {"dark-typed-date", "dark", "de", 1280, false, false, false, true},
    };
    for (const auto& shot : shots) take(shot, QString::fromLocal8Bit(argv[1]));
    // Every language, light and wide, and once more just below the wide layout: to look for
    // missing glyphs and cut texts.
    for (const auto& language : cw::languageOptions()) {
        for (const int width : {1280, 979}) {
            const auto name = QStringLiteral("language-%1-%2").arg(language.code).arg(width).toUtf8();
            take({name.constData(), "light", qPrintable(language.code), width}, QString::fromLocal8Bit(argv[1]));
        }
    }
    return 0;
}
