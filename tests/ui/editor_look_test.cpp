// The editor with the sample report drawn offscreen in both themes, narrow and beside the preview:
// the window's background and the cards' surface come from the theme. With CW_SCREENSHOT_DIR set
// the pictures are saved there to be looked at.
#include "asset_bundle.h"
#include "editor_fixture.h"
#include "expense_editor.h"
#include "theme.h"

#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>

namespace cw {
namespace {

using test::EditorTest;

TEST_F(EditorTest, DrawsTheSampleInBothThemesNarrowAndBesideThePreview) {
    for (const char* weight : {"Regular", "SemiBold", "Bold", "ExtraBold"})
        QFontDatabase::addApplicationFont(QString::fromStdString(
            assetPath(std::string("packages/corvale_core/fonts/PublicSans-") + weight + ".ttf").string()));
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Public Sans")});
    QApplication::setFont(font);
    controller.loadSample();
    controller.report.items[1].needsReview = true;
    controller.report.items[2].currency = "GBP";
    controller.markChanged();
    const QString folder = qEnvironmentVariable("CW_SCREENSHOT_DIR");

    for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
        const ThemePalette& palette = themePalette(mode);
        for (const int width : {540, 979}) {
            QWidget window;
            window.setObjectName("mainWindow");
            window.setAttribute(Qt::WA_StyledBackground);
            applyTheme(mode);
            window.setPalette(qtPalette(palette));
            // 540 is the editor's column in a wide window; 979 is a narrow window of its own.
            window.resize(width == 540 ? 980 : width, 1400);
            editor->setParent(&window);
            editor->setGeometry(0, 0, width, 1400);
            window.show();
            settle();
            for (const int scrolled : {0, 1}) {
                auto* bar = editor->scrollArea()->verticalScrollBar();
                bar->setValue(scrolled ? bar->maximum() : 0);
                settle();
                const QImage picture = window.grab(editor->geometry()).toImage();
                EXPECT_EQ(picture.pixelColor(2, picture.height() / 2), palette.background);
                auto* card = editor->findChildren<ExpenseCard*>().front();
                EXPECT_EQ(card->grab().toImage().pixelColor(card->width() / 2, 2), palette.background);
                if (!folder.isEmpty())
                    picture.save(QDir(folder).filePath(QStringLiteral("editor-%1-%2-%3.png")
                                                           .arg(mode == ThemeMode::Dark ? "dark" : "light")
                                                           .arg(width)
                                                           .arg(scrolled ? "end" : "top")));
            }
            editor->setParent(nullptr);
        }
    }
}

}  // namespace
}  // namespace cw
