#include "main_window.h"

#include "report_editor.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace cw {
namespace {

// The brand badge and the product's name; neither text is translated.
QWidget* topBar() {
    auto* bar = new QFrame;
    bar->setObjectName("topBar");
    auto* badge = new QLabel(QStringLiteral("$"));
    badge->setObjectName("badge");
    badge->setFixedSize(32, 32);
    badge->setAlignment(Qt::AlignCenter);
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

// The light theme's colours for the parts of the window built so far.
constexpr auto kStyle = R"css(
    #mainWindow { background: #F4F9FB; }
    #topBar { background: #FFFFFF; border-bottom: 1px solid #DCE6EA; }
    #badge { background: #0681AE; color: #FFFFFF; border-radius: 8px; font-weight: 700; font-size: 16px; }
    #productName { font-weight: 700; font-size: 16px; }
    #maker { color: #5B6B73; font-size: 12px; }
    #editorTitle { font-weight: 800; font-size: 24px; }
    #statusLine { color: #5B6B73; }
    #section { background: #FFFFFF; border: 1px solid #DCE6EA; border-radius: 12px; margin-top: 28px;
               padding: 12px; font-weight: 600; font-size: 15px; }
    #section::title { subcontrol-origin: margin; left: 12px; top: 4px; }
    #fieldLabel { font-weight: 400; font-size: 12px; color: #3A4A52; }
    QLineEdit { font-weight: 400; font-size: 14px; padding: 6px 8px; border: 1px solid #B9C7CD; border-radius: 6px;
                background: #FFFFFF; }
    QLineEdit:focus { border: 2px solid #0681AE; }
    QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }
)css";

}  // namespace

MainWindow::MainWindow(ReportController& controller, const PluginRegistry& plugins, QWidget* parent)
    : QWidget(parent), plugins_(plugins) {
    auto* scroller = new QScrollArea;
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidget(new ReportEditor(controller));

    setObjectName("mainWindow");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString::fromUtf8(kStyle));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(topBar());
    layout->addWidget(scroller);
}

}  // namespace cw
