#include "main_window.h"

#include "icons.h"
#include "report_editor.h"
#include "system_file_dialogs.h"
#include "theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace cw {
namespace {

// The brand badge and the product's name; neither text is translated.
QWidget* topBar() {
    auto* bar = new QFrame;
    bar->setObjectName("topBar");
    auto* badge = new QLabel;
    badge->setObjectName("badge");
    badge->setFixedSize(32, 32);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(themedIcon("request_quote", Qt::white).pixmap(20, 20));
    auto* name = new QLabel(QStringLiteral("Claimwright"));
    name->setObjectName("productName");
    auto* maker = new QLabel(QStringLiteral("by Corvale"));
    maker->setObjectName("maker");
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(name);
    names->addWidget(maker);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(16, 10, 8, 10);
    layout->setSpacing(12);
    layout->addWidget(badge);
    layout->addLayout(names);
    layout->addStretch();
    return bar;
}


}  // namespace

MainWindow::MainWindow(ReportController& controller, const PluginRegistry& plugins, QWidget* parent)
    : QWidget(parent), plugins_(plugins) {
    static SystemFileDialogs dialogs;
    auto* editor = new ReportEditor(controller, dialogs, [](const std::string&) {});

    setObjectName("mainWindow");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(cw::styleSheet(currentThemePalette()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(topBar());
    layout->addWidget(editor);
}

}  // namespace cw
