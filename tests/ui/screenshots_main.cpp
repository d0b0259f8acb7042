// Pictures of the window for the README and for looking at by eye: light and dark, empty and with
// the sample report, at 900, 1280 and 1920 wide; right to left and Chinese; the saved-reports sheet,
// the receipt viewer, the update dialog, a problem, the notice of a saved export with its buttons
// (also right to left), and the open popups (Language menu, date picker,
// chooser list); and each of the 17 languages. Run under an X server through scripts/screenshots,
// which also gives it an empty store of its own (XDG_DATA_HOME); writes <folder>/<name>.png. The
// pictures are taken of the screen, so popups that open over the window are in them.
#include "app_root.h"
#include "asset_bundle.h"
#include "choice_field.h"
#include "date_field.h"
#include "languages.h"
#include "language_menu.h"
#include "main_window.h"
#include "report_editor.h"
#include "string_table.h"
#include "update_button.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <functional>

namespace {

struct Shot {
    QString name;
    const char* scheme;
    const char* language;
    int width;
    bool sample = true;
    // Run once the window has settled; it may open something over the window.
    std::function<void(QWidget&)> then = {};
    std::vector<std::string> openedFiles = {};
};

QAbstractButton* named(const QWidget& root, const QString& namePrefix) {
    for (auto* button : root.findChildren<QAbstractButton*>())
        if (button->isVisible() && button->accessibleName().startsWith(namePrefix)) return button;
    return nullptr;
}

void press(const QWidget& root, const QString& namePrefix) {
    if (auto* button = named(root, namePrefix)) button->click();
}

void showSavedNotice(QWidget& root) {
    root.findChild<cw::MainWindow*>()->showSaved("PDF saved.", "/home/sana/Documents/EXP-0007.pdf");
}

QImage screen(const QWidget& root) {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(root.geometry());
}

void take(const Shot& shot, const QString& folder) {
    qputenv("CW_COLOR_SCHEME", shot.scheme);
    // A store of its own for each picture: nothing saved or drafted by the one before.
    QTemporaryDir store;
    qputenv("XDG_DATA_HOME", QFile::encodeName(store.path()));
    QCoro::waitFor(cw::applyLanguage(shot.language));
    cw::PluginRegistry plugins;
    cw::AppRoot root(plugins, shot.openedFiles);
    root.move(0, 0);
    root.resize(shot.width, 720);
    root.show();
    if (!QTest::qWaitForWindowExposed(&root)) std::fprintf(stderr, "%s: the window was never shown\n", qPrintable(shot.name));
    // The "Sample" command, a button or a row of the "More" menu (its long label is never translated).
    if (shot.sample) {
        for (auto* action : root.findChildren<QAction*>())
            if (action->text() == QLatin1String("Load sample")) action->trigger();
    }
    QTest::qWait(shot.openedFiles.empty() ? 2500 : 6000);  // the draft write, the preview, any receipts read
    QImage picture;
    if (shot.then) {
        // A menu runs its own loop: the picture is taken from inside it.
        QTimer::singleShot(800, &root, [&] {
            picture = screen(root);
            if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) popup->close();
        });
        shot.then(root);
        QTest::qWait(1000);
        if (auto* popup = QApplication::activePopupWidget()) popup->close();
        for (auto* dialog : root.findChildren<QDialog*>()) dialog->close();
    } else {
        picture = root.grab().toImage();
    }
    picture.save(folder + "/" + shot.name + ".png");
    std::printf("%s/%s.png\n", qPrintable(folder), qPrintable(shot.name));
}

// A picture of a receipt for the viewer: dark lines of text on white.
std::string receiptPicture(const QString& folder) {
    QImage image(600, 900, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font("DejaVu Sans Mono", 22);
    painter.setFont(font);
    int y = 80;
    for (const char* line : {"BLUE DOOR CAFE", "2026-03-14", "", "Latte          4.50", "Croissant      3.20", "",
                             "TOTAL          7.70 USD"}) {
        painter.drawText(60, y, QString::fromLatin1(line));
        y += 60;
    }
    painter.end();
    const QString path = QDir(folder).filePath("cafe-receipt.png");
    image.save(path);
    return path.toStdString();
}

// A receipt PDF of three pages, each numbered, for the page buttons of the receipt panes.
std::string pagedReceipt(const QString& folder) {
    const QString path = QDir(folder).filePath("hotel-folio.pdf");
    QPdfWriter pdf(path);
    pdf.setResolution(72);
    QPainter painter(&pdf);
    painter.setFont(QFont("DejaVu Sans Mono", 14));
    for (int page = 1; page <= 3; ++page) {
        if (page > 1) pdf.newPage();
        int y = 60;
        for (const QString& line : {QStringLiteral("HARBOUR HOTEL"), QStringLiteral("Folio 4471, page %1 of 3").arg(page),
                                    QStringLiteral("2026-03-14"), QStringLiteral("TOTAL 312.00 EUR")}) {
            painter.drawText(50, y, line);
            y += 30;
        }
    }
    painter.end();
    return path.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: cw_screenshots FOLDER\n");
        return 2;
    }
    cw::setAssetRoot(CW_TEST_ASSET_DIR);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir files;
    const std::string receipt = receiptPicture(files.path());
    const std::string folio = pagedReceipt(files.path());

    std::vector<Shot> shots;
    for (const char* scheme : {"light", "dark"}) {
        for (const int width : {900, 1280, 1920}) {
            shots.push_back({QStringLiteral("%1-%2").arg(scheme).arg(width), scheme, "en", width});
            shots.push_back({QStringLiteral("%1-empty-%2").arg(scheme).arg(width), scheme, "en", width, false});
        }
        const QString s = QString::fromLatin1(scheme);
        shots.push_back({s + "-saved-reports-1920", scheme, "en", 1920, true, [](QWidget& root) {
                             press(root, "Save (");
                             QTest::qWait(500);
                             press(root, "Saved (");
                         }});
        shots.push_back({s + "-update-dialog", scheme, "en", 1280, true, [](QWidget& root) {
                             auto* update = root.findChild<cw::UpdateButton*>();
                             update->showVersion(QStringLiteral("1.1.0"));
                             update->openDialog();
                         }});
        shots.push_back({s + "-problem", scheme, "en", 1280, false, [](QWidget& root) { press(root, "Export PDF"); }});
        shots.push_back({s + "-date-picker", scheme, "en", 1280, true,
                         [](QWidget& root) { root.findChildren<cw::DateField*>().front()->button()->click(); }});
        shots.push_back({s + "-chooser", scheme, "en", 1280, true,
                         [](QWidget& root) { root.findChildren<cw::ChoiceField*>().front()->combo()->showPopup(); }});
        shots.push_back({s + "-saved-notice", scheme, "en", 1280, true, showSavedNotice});
        shots.push_back({"ar-" + s + "-saved-notice", scheme, "ar", 1280, true, showSavedNotice});
        shots.push_back({s + "-receipt-viewer", scheme, "en", 1280, false,
                         [](QWidget& root) { press(root, "Show receipt"); }, {receipt}});
        shots.push_back({s + "-receipt-above-900", scheme, "en", 900, false,
                         [](QWidget& root) { press(root, "Show receipt"); }, {receipt}});
        shots.push_back({"ar-" + s + "-receipt-card", scheme, "ar", 1280, false, nullptr, {receipt}});
        for (const char* language : {"en", "ar"}) {
            for (const int width : {900, 1280}) {
                shots.push_back({QStringLiteral("%1-%2-receipt-pages-%3").arg(language, s).arg(width), scheme, language,
                                 width, false,
                                 [](QWidget& root) {
                                     press(root, cw::translate("Show receipt"));
                                     QTest::qWait(300);
                                     press(root, cw::translate("Next page"));
                                 },
                                 {folio}});
            }
        }
        shots.push_back({s + "-shortcuts", scheme, "en", 1280, true,
                         [](QWidget& root) {
                             // The F1 action: a key sent to a window no window manager made active reaches none.
                             for (auto* action : root.findChildren<QAction*>())
                                 if (action->shortcuts().contains(QKeySequence(Qt::Key_F1))) return action->trigger();
                         }});
        shots.push_back({s + "-export-warning", scheme, "en", 1280, true, [](QWidget& root) {
                             root.findChild<cw::MainWindow*>()->showSaved(
                                 "PDF saved.", "/home/sana/Documents/EXP-0007.pdf",
                                 {QStringLiteral("2 expenses not checked."), QStringLiteral("Go to expense"), [] {}});
                         }});
    }
    for (const char* language : {"ar", "zh", "en"}) {
        const QString l = QString::fromLatin1(language);
        shots.push_back({"language-menu-" + l, "light", language, 1280, true,
                         [](QWidget& root) {
                             for (auto* button : root.findChildren<cw::LanguageMenu*>())
                                 if (button->isVisible()) return button->click();
                         }});
    }
    for (const char* scheme : {"light", "dark"}) {
        for (const char* language : {"ar", "zh"}) {
            for (const int width : {900, 1280}) {
                shots.push_back({QStringLiteral("%1-%2-%3").arg(language, scheme).arg(width), scheme, language, width});
            }
        }
        for (const char* language : {"ar", "en"}) {
            // The expense cards in the middle of the form; the totals, the rates and the export
            // buttons at its end.
            for (const auto& [part, share] : {std::pair{"cards", 0.3}, std::pair{"end", 1.0}}) {
                shots.push_back({QStringLiteral("%1-%2-%3").arg(language, scheme, part), scheme, language, 1280, true,
                                 [share = share](QWidget& root) {
                                     auto* bar = root.findChild<cw::ReportEditor*>()->scrollArea()->verticalScrollBar();
                                     bar->setValue(int(bar->maximum() * share));
                                 }});
            }
        }
        shots.push_back({QStringLiteral("ar-%1-date-picker").arg(scheme), scheme, "ar", 1280, true,
                         [](QWidget& root) { root.findChildren<cw::DateField*>().front()->button()->click(); }});
        for (const char* language : {"en", "ar"}) {
            shots.push_back({QStringLiteral("%1-%2-more-menu-900").arg(language, scheme), scheme, language, 900, true,
                             [](QWidget& root) {
                                 for (auto* button : root.findChildren<QToolButton*>())
                                     if (button->menu() && button->menu()->objectName() == QLatin1String("moreMenu")) return button->showMenu();
                             }});
        }
    }
    for (const char* language : {"hi", "ja"})
        shots.push_back({QStringLiteral("%1-light-1280").arg(language), "light", language, 1280});
    for (const auto& shot : shots) take(shot, folder);
    // Every language, light and wide, and once more just below the wide layout: to look for
    // missing glyphs and cut texts.
    if (qEnvironmentVariable("CW_ALL_LANGUAGES") == "1") {
        for (const auto& language : cw::languageOptions()) {
            for (const int width : {1280, 979}) {
                take({QStringLiteral("language-%1-%2").arg(language.code).arg(width), "light", qPrintable(language.code), width},
                     folder);
            }
        }
    }
    return 0;
}
