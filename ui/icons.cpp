#include "icons.h"

#include "asset_bundle.h"
#include "string_table.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QToolButton>
#include <QTransform>

#include <map>
#include <string>
#include <utility>

namespace cw {

QIcon themedIcon(std::string_view name, const QColor& color) {
    // Drawn once per symbol and colour: every expense card shows the same few symbols, and
    // drawing an SVG at seven sizes costs more than the rest of a card.
    static std::map<std::pair<std::string, QRgb>, QIcon> drawn;
    const auto key = std::make_pair(std::string(name), color.rgba());
    if (const auto known = drawn.find(key); known != drawn.end()) return known->second;
    const auto svg = readAsset("assets/icons/" + std::string(name) + ".svg");
    if (!svg) return {};
    QSvgRenderer renderer(QByteArray::fromStdString(*svg));
    if (!renderer.isValid()) return {};
    QIcon& icon = drawn[key];
    // Rendered at the sizes the screens use, twice over for high-density screens.
    for (const int size : {16, 20, 24, 32, 40, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), color);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon chevronIcon(Qt::ArrowType direction, const QColor& color) {
    const QIcon down = themedIcon("keyboard_arrow_down", color);
    if (direction == Qt::DownArrow || down.isNull()) return down;
    // The set's one chevron, turned: a quarter clockwise points it left.
    QTransform turn;
    turn.rotate(direction == Qt::LeftArrow ? 90 : direction == Qt::RightArrow ? -90 : 180);
    QIcon turned;
    for (const QSize& size : down.availableSizes()) turned.addPixmap(down.pixmap(size).transformed(turn));
    return turned;
}

QToolButton* iconButton(std::string_view symbol, const QString& tip, const QColor& color) {
    auto* button = new QToolButton;
    button->setIcon(themedIcon(symbol, color));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(translate(tip));
    button->setAccessibleName(translate(tip));
    button->setAutoRaise(true);
    return button;
}

}  // namespace cw
