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
#include <QLineEdit>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <cstdio>

namespace {

struct Shot {
    const char* name;
    const char* scheme;
    const char* language;
    int width;
    bool savedReports = false;  // saved first, then the sheet opened over the window
    bool problem = false;       // a text that is not a number, and a failed export check
};

void press(const QWidget& root, const QString& namePrefix) {
    for (auto* button : root.findChildren<QAbstractButton*>())
        if (button->isVisible() && button->accessibleName().startsWith(namePrefix)) return button->click();
}

void take(const Shot& shot, const QString& folder) {
    qputenv("CW_COLOR_SCHEME", shot.scheme);
    QCoro::waitFor(cw::applyLanguage(shot.language));
    cw::PluginRegistry plugins;
    cw::AppRoot root(plugins);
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
                if (edit->accessibleName() != cw::translate(label)) continue;
                edit->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, text);
                return;
            }
        };
        type("Amount", "12.5.3");
        type("of which tax", "700");
        press(root, cw::translate("Save PDF report"));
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
        {"rtl-problem", "light", "ar", 1280, false, true},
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
