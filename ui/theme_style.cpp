/*
 * Draws the application in the current theme as a QProxyStyle over Qt's Fusion style. Widgets opt
 * in mostly by object name. polish gives them fonts, palettes and background attributes, and the
 * draw and geometry overrides pick shapes by the same names through buttonOf, drawPanel and
 * textLookOf; anything unmatched falls through to Fusion. Colours are read from
 * currentThemePalette at each call, so a theme change shows once widgets are polished again,
 * either under a new style or through setStyleFlag. The sizes returned here match the rects the
 * drawing uses; for example, a line edit's width allowance equals the inset of its text.
 */
#include "theme_style.h"

#include "theme.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolButton>

#include <algorithm>

namespace cw {
namespace {

// Corners of fields and buttons, of cards and sections, of the saved-reports sheet's top edge.
inline constexpr qreal FieldRadius = 8;
inline constexpr qreal CardRadius = 12;
inline constexpr qreal SheetRadius = 16;
// From a field's outline to its text.
inline constexpr int FieldPadding = 8;
// The room at a chooser's trailing end where its chevron stands.
inline constexpr int ChevronRoom = 32;
// From the edge of a button (its outline included) to its label; a notice's buttons are tighter.
inline constexpr int ButtonPadding = 16;
inline constexpr int NoticeButtonPadding = 12;
inline constexpr int MenuLeadingPadding = 16;
inline constexpr int MenuTrailingPadding = 24;
inline constexpr int MenuVerticalPadding = 4;
// The room before the labels of a menu with a check mark, and the mark's place in it.
inline constexpr int MenuCheckRoom = 14;
inline constexpr int MenuCheckInset = 3;
inline constexpr int MenuCheckSize = 10;
inline constexpr int ListRowHeight = 32;
inline constexpr int ListRowPadding = 12;
inline constexpr int ScrollBarWidth = 10;
inline constexpr int ScrollHandleLeast = 32;
inline constexpr int CalendarButtonHeight = 28;
inline constexpr int ScrimAlpha = 82;

// Read on every call rather than kept, so that after applyTheme the next polish or paint uses the
// new palette.
const ThemePalette& colours() { return currentThemePalette(); }

// Keeps the colour's red, green and blue and sets only its alpha. Share 0.10 gives qRound(25.5) =
// 26.
QColor withShare(QColor color, double share) {
    color.setAlpha(qRound(share * 255));
    return color;
}

// A share of a colour laid over a base, as one opaque colour.
QColor over(const QColor& color, double share, const QColor& base) {
    // The share is rounded to the same 1/255 step that withShare uses, so an opaque mix matches
    // the translucent tint painted over the same base. Share 0.14 gives alpha 36/255; a channel of
    // 255 over 0 then mixes to 36.
    const double alpha = qRound(share * 255) / 255.0;
    const auto mix = [alpha](int top, int bottom) { return qRound(top * alpha + bottom * (1 - alpha)); };
    return QColor(mix(color.red(), base.red()), mix(color.green(), base.green()), mix(color.blue(), base.blue()));
}

// Halfway between two colours: the background behind the preview's pages.
QColor between(const QColor& a, const QColor& b) {
    // Integer averages truncate: channels 255 and 0 give 127.
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

// The notice is drawn in the text colour, so its buttons take the other theme's colour.
QColor inverseAction() {
    // Under the dark theme this is the light theme's information colour, and under the light theme
    // the dark one's.
    return themePalette(colours().mode == ThemeMode::Dark ? ThemeMode::Light : ThemeMode::Dark).information;
}

bool isNamed(const QObject* object, const char* name) {
    // A null object counts as not named.
    return object && object->objectName() == QLatin1StringView(name);
}

// Field covers both "fieldButton" and "dateButton". Calendar is found by where a tool button sits,
// not by its name.
enum class Button { None, Filled, Outlined, Text, Danger, Update, Notice, Icon, Field, Calendar };

Button buttonOf(const QWidget* widget) {
    if (!widget) return Button::None;
    const QString name = widget->objectName();
    // The first matching name wins, so a named button never reaches the calendar test below.
    static const std::pair<const char*, Button> names[] = {
        {"filledButton", Button::Filled}, {"outlinedButton", Button::Outlined}, {"textButton", Button::Text},
        {"dangerButton", Button::Danger}, {"updateButton", Button::Update},     {"noticeAction", Button::Notice},
        {"iconButton", Button::Icon},     {"fieldButton", Button::Field},       {"dateButton", Button::Field},
    };
    for (const auto& [known, kind] : names)
        if (name == QLatin1StringView(known)) return kind;
    // Unnamed tool buttons whose grandparent is a QCalendarWidget are the calendar's own buttons.
    // A button without a parent passes null to the cast, which fails.
    if (qobject_cast<const QToolButton*>(widget) && qobject_cast<const QCalendarWidget*>(widget->parentWidget() ? widget->parentWidget()->parentWidget() : nullptr))
        return Button::Calendar;
    return Button::None;
}

// Size and weight of a widget's type, and the colour its text is read in, by its name.
struct TextLook {
    const char* name;
    int pixelSize;
    int weight;  // 0 keeps the inherited weight
    QColor ThemePalette::*colour;  // nullptr keeps the inherited colour
};

const TextLook* textLookOf(const QWidget* widget) {
    // Entries with size and weight 0 only set the text colour, which is how the banners keep the
    // font they inherit.
    static const TextLook looks[] = {
        {"productName", 16, QFont::Bold, nullptr},
        {"maker", 12, 0, &ThemePalette::mutedText},
        {"statusLine", 12, 0, &ThemePalette::mutedText},
        {"hint", 12, 0, &ThemePalette::mutedText},
        {"editorTitle", 24, QFont::ExtraBold, nullptr},
        {"sectionTitle", 15, QFont::DemiBold, nullptr},
        {"fieldLabel", 12, 0, &ThemePalette::text},
        {"previewWaiting", 14, 0, &ThemePalette::mutedText},
        {"sheetTitle", 18, QFont::Bold, nullptr},
        {"cardTitle", 15, QFont::Bold, nullptr},
        {"cardTotal", 15, QFont::Bold, nullptr},
        {"nothingSaved", 14, 0, &ThemePalette::mutedText},
        {"noticeText", 14, 0, &ThemePalette::background},
        {"dialogTitle", 18, QFont::Bold, nullptr},
        {"dialogBody", 14, 0, nullptr},
        {"expenseNumber", 15, QFont::Bold, nullptr},
        {"expenseSource", 15, 0, &ThemePalette::text},
        {"reviewWarning", 12, 0, &ThemePalette::warning},
        {"fieldError", 12, 0, &ThemePalette::danger},
        {"balanceRow", 16, QFont::ExtraBold, &ThemePalette::text},
        {"rateMissing", 12, QFont::DemiBold, &ThemePalette::warning},
        {"noRate", 12, QFont::DemiBold, &ThemePalette::warning},
        {"saveState", 12, QFont::Normal, &ThemePalette::mutedText},
        {"categoryRow", 14, 0, nullptr},
        {"dangerBanner", 0, 0, &ThemePalette::danger},
        {"warningBanner", 0, 0, &ThemePalette::warning},
        {"informationBanner", 0, 0, &ThemePalette::text},
    };
    const QString name = widget->objectName();
    // Unnamed widgets skip the search.
    if (name.isEmpty()) return nullptr;
    for (const auto& look : looks)
        if (name == QLatin1StringView(look.name)) return &look;
    return nullptr;
}

void setType(QWidget* widget, int pixelSize, int weight) {
    QFont font;  // only what is set here is the widget's own; the family follows the application
    if (pixelSize > 0) font.setPixelSize(pixelSize);
    if (weight > 0) font.setWeight(QFont::Weight(weight));
    widget->setFont(font);
}

// Sets a role's colour where the widget is enabled; disabled, it is read in the muted colour.
void setInk(QPalette& palette, QPalette::ColorRole role, const QColor& colour, bool mutedWhenDisabled = true) {
    // Active and Inactive share the colour, so the text looks the same when the window loses
    // focus. With mutedWhenDisabled false, the disabled group keeps the same colour.
    palette.setColor(QPalette::Active, role, colour);
    palette.setColor(QPalette::Inactive, role, colour);
    palette.setColor(QPalette::Disabled, role, mutedWhenDisabled ? colours().mutedText : colour);
}

int buttonPadding(Button kind) { return kind == Button::Notice ? NoticeButtonPadding : ButtonPadding; }

// Icon, Field, Calendar and None all fall through to the plain text colour.
QColor buttonInk(Button kind) {
    const auto& c = colours();
    switch (kind) {
    case Button::Filled: return c.onAccent;
    case Button::Outlined:
    case Button::Text: return c.accent;
    case Button::Danger: return c.danger;
    case Button::Update: return c.update;
    case Button::Notice: return inverseAction();
    case Button::Icon:
    case Button::Field:
    case Button::Calendar:
    case Button::None: break;
    }
    return c.text;
}

// A rounded shape filled and outlined inside its rectangle, as a border of `width` lies inside a box.
void drawBox(QPainter* painter, const QRectF& rect, qreal radius, const QColor& fill, const QColor& edge = {},
             qreal width = 1) {
    // save and restore keep the pen, brush and antialiasing from leaking into whatever the caller,
    // or Fusion, paints next.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    // Callers pass QColor() for "no fill"; an invalid or fully transparent fill draws nothing.
    if (fill.isValid() && fill.alpha() > 0) {
        painter->setBrush(fill);
        painter->drawRoundedRect(rect, radius, radius);
    }
    if (edge.isValid()) {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(edge, width));
        // A pen is centred on its path, so the path is inset by half the width to keep the whole
        // stroke inside rect, and the radius shrinks by the same amount to stay concentric. With
        // width 2 and radius 8, the outline is drawn 1 px in, with radius 7; the clamp keeps
        // square boxes at 0.
        const qreal half = width / 2;
        painter->drawRoundedRect(rect.adjusted(half, half, -half, -half), std::max<qreal>(0, radius - half),
                                 std::max<qreal>(0, radius - half));
    }
    painter->restore();
}

// A text field, a chooser or a field-like button: the surface in an outline that turns the
// brand's colour with the focus and the danger colour while a problem points at it.
void drawField(QPainter* painter, const QRect& rect, const QWidget* widget, bool focused) {
    const auto& c = colours();
    // widget may be null, in which case there is no problem state.
    const bool problem = widget && widget->property("problem").toBool();
    const bool thick = problem || focused;
    // A problem outranks focus: danger at 2 px, then brand at 2 px, otherwise fieldBorder at 1 px.
    drawBox(painter, rect, FieldRadius, c.surface, problem ? c.danger : focused ? c.brand : c.fieldBorder, thick ? 2 : 1);
}

void drawButtonPanel(QPainter* painter, const QRect& rect, Button kind, QStyle::State state, const QWidget* widget) {
    const auto& c = colours();
    const bool hovered = state & QStyle::State_MouseOver;
    const bool focused = state & QStyle::State_HasFocus;
    const bool enabled = state & QStyle::State_Enabled;
    const QColor hover = withShare(c.brand, HoverShare);
    switch (kind) {
    case Button::Filled:
        // A disabled filled button is filled with the border colour. Its only outline is a 2 px
        // focus ring in the text colour.
        drawBox(painter, rect, FieldRadius, enabled ? c.accent : c.border, focused ? c.text : QColor(), 2);
        return;
    case Button::Outlined:
        drawBox(painter, rect, FieldRadius, hovered ? hover : QColor(), focused ? c.brand : c.fieldBorder, focused ? 2 : 1);
        return;
    case Button::Text:
    case Button::Danger:
    case Button::Update:
        drawBox(painter, rect, FieldRadius, hovered ? hover : QColor(), focused ? c.brand : QColor(), 2);
        return;
    case Button::Notice:
        // A pill with no fill: the outline appears only when the button is hovered (1 px) or
        // focused (2 px).
        drawBox(painter, rect, rect.height() / 2.0, QColor(), focused || hovered ? inverseAction() : QColor(),
                focused ? 2 : 1);
        return;
    case Button::Icon:
        drawBox(painter, rect, rect.height() / 2.0, hovered ? hover : QColor(), focused ? c.brand : QColor(), 2);
        return;
    case Button::Field: drawField(painter, rect, widget, focused); return;
    // Only the hover tint; the default edge is an invalid QColor, so no outline is drawn.
    case Button::Calendar: drawBox(painter, rect, FieldRadius, hovered ? hover : QColor()); return;
    case Button::None: return;
    }
}

// The plain panels of the window, drawn behind their children.
bool drawPanel(QPainter* painter, const QRect& rect, const QWidget* widget) {
    const auto& c = colours();
    // Returns false for names it does not know, so the caller lets Fusion draw PE_Widget instead.
    const QString name = widget->objectName();
    const auto is = [&name](const char* known) { return name == QLatin1StringView(known); };
    if (is("mainWindow") || is("previewPane")) {
        painter->fillRect(rect, c.background);
    } else if (is("topBar")) {
        painter->fillRect(rect, c.surface);
        // rect.bottom() is the last pixel row of a QRect, so the one-pixel border lies inside the
        // bar.
        painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), c.border);
    } else if (is("badge")) {
        drawBox(painter, rect, FieldRadius, BadgeColor);
    } else if (is("section") || is("card") || is("receiptViewer")) {
        drawBox(painter, rect, CardRadius, c.surface, c.border);
    } else if (is("expenseCard")) {
        drawBox(painter, rect, CardRadius, c.background, c.border);
    } else if (is("divider")) {
        painter->fillRect(rect, c.border);
    } else if (is("dangerBanner")) {
        drawBox(painter, rect, FieldRadius, withShare(c.danger, BannerShare));
    } else if (is("warningBanner")) {
        drawBox(painter, rect, FieldRadius, withShare(c.warning, BannerShare));
    } else if (is("informationBanner")) {
        drawBox(painter, rect, FieldRadius, withShare(c.information, BannerShare));
    } else if (is("sheetScrim") || is("dialogScrim")) {
        // The same translucent black in both themes.
        painter->fillRect(rect, QColor(0, 0, 0, ScrimAlpha));
    } else if (is("dropHighlight")) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setBrush(withShare(c.brand, HoverShare));
        painter->setPen(QPen(c.brand, 2, Qt::DashLine));
        // Inset by 1 so that the 2 px dashed pen stays inside rect, with the radius reduced to
        // match.
        painter->drawRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), CardRadius - 1, CardRadius - 1);
        painter->restore();
    } else if (is("sheet")) {
        painter->save();
        painter->setClipRect(rect);
        // The box reaches SheetRadius below rect and is clipped at rect, so only its top corners
        // show rounded.
        drawBox(painter, rect.adjusted(0, 0, 0, int(SheetRadius)), SheetRadius, c.surface);
        painter->restore();
    } else if (is("notice")) {
        // Filled with the text colour, which is why noticeText is drawn in the background colour
        // and the notice's buttons in inverseAction.
        drawBox(painter, rect, FieldRadius, c.text);
    } else if (is("updateDialog")) {
        painter->fillRect(rect, c.surface);
    } else if (qobject_cast<const QCalendarWidget*>(widget)) {
        drawBox(painter, rect, 0, c.surface, c.border);
    } else {
        return false;
    }
    return true;
}

bool isPanel(const QWidget* widget) {
    // These names must match the ones drawPanel draws: polish gives them WA_StyledBackground so
    // that Qt asks the style to paint PE_Widget behind them. QCalendarWidget gets the attribute in
    // polishCalendar.
    static const char* const panels[] = {
        "mainWindow",  "previewPane", "topBar", "badge",       "section",       "card",
        "receiptViewer", "expenseCard", "divider", "dangerBanner", "warningBanner", "informationBanner",
        "sheetScrim",  "dialogScrim", "dropHighlight", "sheet", "notice",        "updateDialog",
    };
    const QString name = widget->objectName();
    if (name.isEmpty()) return false;
    for (const char* panel : panels)
        if (name == QLatin1StringView(panel)) return true;
    return false;
}

bool inComboList(const QWidget* widget) {
    // Walks up every ancestor. Qt's popup container around a chooser's list is not a public class,
    // so it is matched by class name.
    for (const QWidget* up = widget; up; up = up->parentWidget())
        if (up->inherits("QComboBoxPrivateContainer")) return true;
    return false;
}

// A list of choices, a menu: the surface, the text colour and the brand's tint behind the current
// row, laid over the surface as one opaque colour.
QPalette listPalette(const QPalette& base) {
    const auto& c = colours();
    QPalette palette = base;
    const QColor selection = over(c.brand, SelectionShare, c.surface);
    // Only the Active and Inactive groups get the selection colours; the Disabled group keeps the
    // base palette's.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, selection);
        palette.setColor(group, QPalette::HighlightedText, c.text);
    }
    palette.setColor(QPalette::Base, c.surface);
    palette.setColor(QPalette::Window, c.surface);
    palette.setColor(QPalette::Text, c.text);
    palette.setColor(QPalette::WindowText, c.text);
    return palette;
}

void polishCalendar(QCalendarWidget* calendar) {
    const auto& c = colours();
    calendar->setAttribute(Qt::WA_StyledBackground);
    calendar->setContentsMargins(1, 1, 1, 1);  // its outline shows around the days
    // The theme's palette, with the calendar's own surface behind its days and navigation.
    QPalette palette = qtPalette(c);
    palette.setColor(QPalette::Window, c.surface);
    palette.setColor(QPalette::AlternateBase, c.surface);
    calendar->setPalette(palette);
    // 14 px in the inherited weight.
    setType(calendar, 14, 0);
}

}  // namespace

// QProxyStyle takes ownership of the Fusion style it is given.
ThemeStyle::ThemeStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void ThemeStyle::polish(QWidget* widget) {
    // Fusion polishes first, so everything set below overrides it.
    QProxyStyle::polish(widget);
    const auto& c = colours();
    // No return here: a panel such as a banner also has a TextLook further down.
    if (isPanel(widget)) widget->setAttribute(Qt::WA_StyledBackground);

    // WA_Hover makes Qt send State_MouseOver, which the hover tint depends on. Only filled,
    // outlined and text buttons turn muted when disabled; the others keep their colour. The early
    // return keeps a button's name away from textLookOf.
    if (const Button kind = buttonOf(widget); kind != Button::None) {
        widget->setAttribute(Qt::WA_Hover);
        QPalette palette = widget->palette();
        setInk(palette, QPalette::ButtonText, buttonInk(kind), kind == Button::Filled || kind == Button::Outlined ||
                                                                   kind == Button::Text);
        widget->setPalette(palette);
        if (kind == Button::Notice) setType(widget, 14, QFont::Bold);
        else if (kind == Button::Field) setType(widget, 14, 0);
        else if (kind == Button::Calendar || kind != Button::Icon) setType(widget, 14, QFont::DemiBold);
        return;
    }
    if (auto* calendar = qobject_cast<QCalendarWidget*>(widget)) {
        polishCalendar(calendar);
        return;
    }
    // Qt's name for the calendar's navigation bar. Its Window role was set to the surface in
    // polishCalendar.
    if (isNamed(widget, "qt_calendar_navigationbar")) {
        widget->setBackgroundRole(QPalette::Window);
        widget->setContentsMargins(4, 4, 4, 4);
        return;
    }
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
        qobject_cast<QAbstractSpinBox*>(widget)) {
        // A line edit inside a spin box keeps the font it inherits from the spin box, which gets
        // the same type in this branch.
        if (!qobject_cast<QAbstractSpinBox*>(widget->parentWidget())) setType(widget, 14, 0);
        // Setting the frame style again makes the frame recompute its width from
        // PM_DefaultFrameWidth, which pixelMetric answers with 5 for plain text edits.
        if (auto* notes = qobject_cast<QPlainTextEdit*>(widget)) notes->setFrameStyle(notes->frameStyle());
        return;
    }
    if (auto* menu = qobject_cast<QMenu*>(widget)) {
        menu->setPalette(listPalette(menu->palette()));
        setType(menu, 14, 0);
        return;
    }
    // Only the list inside a chooser's popup is recoloured; other item views keep their palette.
    if (auto* list = qobject_cast<QAbstractItemView*>(widget); list && inComboList(list)) {
        list->setPalette(listPalette(list->palette()));
        return;
    }
    // Qt's tooltip label, matched by class name. It is inverted, with the text colour behind and
    // the background colour as ink, to match the fill in PE_PanelTipLabel.
    if (widget->inherits("QTipLabel")) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::ToolTipBase, c.text);
        palette.setColor(QPalette::ToolTipText, c.background);
        palette.setColor(QPalette::WindowText, c.background);
        widget->setPalette(palette);
        return;
    }
    if (auto* area = qobject_cast<QScrollArea*>(widget)) {
        // The preview's viewport fills itself with the colour midway between background and
        // border. Every other area leaves its viewport and contents unfilled, so the panel behind
        // it shows through.
        if (isNamed(area, "pdfPreview")) {
            QPalette palette = area->palette();
            palette.setColor(QPalette::Window, between(c.background, c.border));
            area->setPalette(palette);
            area->viewport()->setBackgroundRole(QPalette::Window);
            area->viewport()->setAutoFillBackground(true);
        } else {
            area->viewport()->setAutoFillBackground(false);
            if (area->widget()) area->widget()->setAutoFillBackground(false);
        }
        return;
    }
    // The contents of a scrolling area show what lies behind the area, when they are set later.
    if (const QWidget* viewport = widget->parentWidget()) {
        // The path is contents, then viewport, then area. This catches contents set after the area
        // was polished, which the area's own branch above never saw.
        const auto* area = qobject_cast<const QScrollArea*>(viewport->parentWidget());
        if (area && area->widget() == widget && !isNamed(area, "pdfPreview")) widget->setAutoFillBackground(false);
    }

    if (const TextLook* look = textLookOf(widget)) {
        int weight = look->weight;
        QColor ink = look->colour ? c.*look->colour : QColor();
        // Set through setStyleFlag, which repolishes, so this branch runs again whenever the
        // property changes.
        if (isNamed(widget, "balanceRow") && widget->property("warning").toBool()) ink = c.warning;
        if (isNamed(widget, "saveState") && widget->property("failed").toBool()) {
            ink = c.danger;
            // The table gives saveState QFont::Normal rather than 0, so when "failed" turns off,
            // polishing sets Normal again and replaces this DemiBold. balanceRow likewise has a
            // table colour to return to.
            weight = QFont::DemiBold;
        }
        // Banners, with size and weight 0, keep their font.
        if (look->pixelSize > 0 || weight > 0) setType(widget, look->pixelSize, weight);
        if (ink.isValid()) {
            QPalette palette = widget->palette();
            // false: these texts keep their colour when disabled.
            setInk(palette, QPalette::WindowText, ink, false);
            widget->setPalette(palette);
        }
        if (isNamed(widget, "noticeText")) widget->setContentsMargins(0, 6, 0, 6);
        else if (isNamed(widget, "saveState")) widget->setContentsMargins(8, 0, 8, 0);
    }
}

void ThemeStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    const auto& c = colours();
    switch (element) {
    case PE_Widget:
        if (widget && drawPanel(painter, option->rect, widget)) return;
        break;
    case PE_PanelLineEdit:
        // A line edit inside a spin box draws nothing here; CC_SpinBox draws the outline around
        // the whole spin box.
        if (qobject_cast<const QAbstractSpinBox*>(widget ? widget->parentWidget() : nullptr)) return;
        // A line edit without a frame reports lineWidth 0 and gets no outline.
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option); frame && frame->lineWidth > 0)
            drawField(painter, option->rect, widget, option->state & State_HasFocus);
        return;
    // The outline is already drawn in PE_PanelLineEdit; drawing a frame here would add a second
    // one.
    case PE_FrameLineEdit: return;
    case PE_FrameFocusRect:
        // Themed buttons show focus in their outline, and choosers and their list rows show no
        // focus rectangle at all.
        if (buttonOf(widget) != Button::None || qobject_cast<const QComboBox*>(widget) || (widget && inComboList(widget)))
            return;
        break;
    case PE_PanelMenu:
    case PE_FrameMenu:
        drawBox(painter, option->rect, 0, c.surface, c.border);
        return;
    case PE_PanelTipLabel: painter->fillRect(option->rect, c.text); return;
    // Rows of a chooser's list get no row background; PE_PanelItemViewItem paints their tint.
    case PE_PanelItemViewRow:
        if (widget && inComboList(widget)) return;
        break;
    case PE_PanelItemViewItem:
        if (widget && inComboList(widget)) {
            // Selected and hovered rows get the same opaque tint.
            if (option->state & (State_Selected | State_MouseOver))
                painter->fillRect(option->rect, over(c.brand, SelectionShare, c.surface));
            return;
        }
        break;
    default: break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ThemeStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    const auto& c = colours();
    switch (element) {
    case CE_PushButton:
    case CE_PushButtonBevel:
        // For named buttons Fusion's bevel is never drawn. CE_PushButton also draws the label,
        // inside SE_PushButtonContents, which subElementRect shrinks by the button's padding.
        if (const Button kind = buttonOf(widget); kind != Button::None) {
            drawButtonPanel(painter, option->rect, kind, option->state, widget);
            if (element == CE_PushButton) {
                if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
                    QStyleOptionButton label = *button;
                    label.rect = subElementRect(SE_PushButtonContents, button, widget);
                    proxy()->drawControl(CE_PushButtonLabel, &label, painter, widget);
                }
            }
            return;
        }
        break;
    case CE_ShapedFrame:
        if (qobject_cast<const QPlainTextEdit*>(widget)) {
            // The focus is read from the widget itself.
            drawField(painter, option->rect, widget, widget->hasFocus());
            return;
        }
        break;
    case CE_MenuItem:
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            // A one-pixel line at the middle of the 9 px separator row that sizeFromContents
            // gives.
            if (item->menuItemType == QStyleOptionMenuItem::Separator) {
                painter->fillRect(QRect(item->rect.left(), item->rect.center().y(), item->rect.width(), 1), c.border);
                return;
            }
            if (item->state & State_Selected) painter->fillRect(item->rect, over(c.brand, SelectionShare, c.surface));
            QFont font = item->font;
            // The same 14 px font that sizeFromContents measures with, so the text fits the row it
            // sized.
            font.setPixelSize(14);
            painter->save();
            painter->setFont(font);
            painter->setPen(item->state & State_Enabled ? c.text : c.mutedText);
            // When any item can be checked, every label moves past the check room, so checked and
            // unchecked labels line up.
            const int leading = MenuLeadingPadding + (item->menuHasCheckableItems ? MenuCheckRoom : 0);
            const QRect text = item->rect.adjusted(leading, 0, -MenuTrailingPadding, 0);
            // Text after a tab is the shortcut. For "Open\tCtrl+O" the label is "Open", and
            // "Ctrl+O" is drawn muted at the trailing end of the same rect.
            const qsizetype tab = item->text.indexOf(QLatin1Char('\t'));
            const QString label = tab < 0 ? item->text : item->text.left(tab);
            const int flags = Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine;
            if (item->checked) {
                // A 10 px square 3 px from the leading edge, centred vertically; visualRect
                // mirrors it for right-to-left menus.
                const QRect mark(item->rect.left() + MenuCheckInset, item->rect.center().y() - MenuCheckSize / 2,
                                 MenuCheckSize, MenuCheckSize);
                QStyleOptionMenuItem check = *item;
                check.rect = visualRect(item->direction, item->rect, mark);
                proxy()->drawPrimitive(PE_IndicatorMenuCheckMark, &check, painter, widget);
            }
            painter->drawText(visualRect(item->direction, item->rect, text), flags | Qt::AlignLeading, label);
            if (tab >= 0) {
                painter->setPen(c.mutedText);
                painter->drawText(visualRect(item->direction, item->rect, text), flags | Qt::AlignTrailing,
                                  item->text.mid(tab + 1));
            }
            painter->restore();
            return;
        }
        break;
    case CE_MenuEmptyArea:
    case CE_MenuScroller: painter->fillRect(option->rect, c.surface); return;
    default: break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void ThemeStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                    const QWidget* widget) const {
    const auto& c = colours();
    switch (control) {
    case CC_ComboBox:
        // The whole chooser is drawn only as a field; nothing else of the combo box control is
        // drawn in this call.
        drawField(painter, option->rect, widget, option->state & State_HasFocus);
        return;
    case CC_ToolButton:
        if (const Button kind = buttonOf(widget); kind != Button::None) {
            if (const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option)) {
                drawButtonPanel(painter, option->rect, kind, option->state, widget);
                QStyleOptionToolButton label = *tool;
                // Menu features are removed so that the label takes the whole button, and Sunken
                // and On are removed so that it is not shifted as pressed.
                label.features &= ~(QStyleOptionToolButton::HasMenu | QStyleOptionToolButton::MenuButtonPopup);
                label.state &= ~(State_Sunken | State_On);
                // Qt's calendar gives its month and year the colour of a selection; the theme's text
                // colour reads on the calendar's surface.
                if (kind == Button::Calendar) label.palette.setColor(QPalette::ButtonText, c.text);
                proxy()->drawControl(CE_ToolButtonLabel, &label, painter, widget);
                return;
            }
        }
        break;
    case CC_SpinBox:
        if (const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option)) {
            // Only the field is drawn, never with a focus outline, and no up or down arrows.
            drawField(painter, spin->rect, widget, false);
            return;
        }
        break;
    case CC_ScrollBar:
        // Vertical bars draw only a rounded handle in the border colour, with no groove or arrows.
        // Horizontal bars fall through to Fusion.
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option); bar && bar->orientation == Qt::Vertical) {
            const QRect handle = subControlRect(control, option, SC_ScrollBarSlider, widget);
            if (handle.isValid()) drawBox(painter, handle, ScrollBarWidth / 2.0, c.border);
            return;
        }
        break;
    default: break;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect ThemeStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                                 const QWidget* widget) const {
    const QRect rect = option->rect;
    if (control == CC_ComboBox) {
        switch (part) {
        case SC_ComboBoxFrame:
        case SC_ComboBoxListBoxPopup: return rect;
        case SC_ComboBoxEditField:
            // The text stands 1 px of outline plus FieldPadding from the leading edge and clears
            // ChevronRoom at the trailing end; visualRect mirrors both for right-to-left.
            return visualRect(option->direction, rect,
                              rect.adjusted(1 + FieldPadding, 1, -(1 + ChevronRoom), -1));
        case SC_ComboBoxArrow:
            return visualRect(option->direction, rect,
                              QRect(rect.right() - ChevronRoom, rect.top() + 1, ChevronRoom, rect.height() - 2));
        default: break;
        }
    }
    if (control == CC_ScrollBar) {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (bar && bar->orientation == Qt::Vertical) {
            const int range = bar->maximum - bar->minimum;
            const int length = rect.height();
            // The handle's share of the length is pageStep out of range plus pageStep, at least 32
            // px, and the whole length when there is nothing to scroll. Length 400, range 600,
            // pageStep 200 gives 400*200/800 = 100; range 10000 gives 7, raised to 32. The qint64
            // product avoids int overflow.
            const int handle = range <= 0 ? length
                                          : std::max(ScrollHandleLeast, int(qint64(length) * bar->pageStep /
                                                                            std::max(1, range + bar->pageStep)));
            // sliderPositionFromValue maps the position onto 0 to length - handle, so the handle
            // never leaves the bar.
            const int top = rect.top() + sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                                 length - handle, bar->upsideDown);
            switch (part) {
            case SC_ScrollBarGroove: return rect;
            case SC_ScrollBarSlider: return QRect(rect.left(), top, rect.width(), handle);
            case SC_ScrollBarSubPage: return QRect(rect.left(), rect.top(), rect.width(), top - rect.top());
            case SC_ScrollBarAddPage: return QRect(rect.left(), top + handle, rect.width(), rect.bottom() + 1 - top - handle);
            // The arrow parts return empty rects, so there are no arrow buttons to click; clicks
            // above or below the handle page.
            case SC_ScrollBarAddLine:
            case SC_ScrollBarSubLine:
            case SC_ScrollBarFirst:
            case SC_ScrollBarLast: return {};
            default: break;
            }
        }
    }
    return QProxyStyle::subControlRect(control, option, part, widget);
}

QRect ThemeStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const {
    if (element == SE_LineEditContents && !qobject_cast<const QAbstractSpinBox*>(widget ? widget->parentWidget() : nullptr))
        // Qt keeps two more pixels of its own before the text.
        return option->rect.adjusted(FieldPadding - 1, 1, -(FieldPadding - 1), -1);
    if (element == SE_PushButtonContents && buttonOf(widget) != Button::None) {
        // 16 px on each side, or 12 for a notice's buttons.
        const int padding = buttonPadding(buttonOf(widget));
        return option->rect.adjusted(padding, 0, -padding, 0);
    }
    if ((element == SE_ItemViewItemText || element == SE_ItemViewItemDecoration) && widget && inComboList(widget)) {
        const QRect rect = QProxyStyle::subElementRect(element, option, widget);
        // The inner visualRect turns Fusion's rect into left-to-right terms, the shift moves it
        // away from the leading edge, and the outer one mirrors it back, so the padding follows
        // the text direction.
        return visualRect(option->direction, option->rect,
                          visualRect(option->direction, option->rect, rect).translated(ListRowPadding, 0));
    }
    return QProxyStyle::subElementRect(element, option, widget);
}

QSize ThemeStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                                   const QWidget* widget) const {
    switch (type) {
    case CT_LineEdit:
        if (!qobject_cast<const QAbstractSpinBox*>(widget ? widget->parentWidget() : nullptr))
            return {contents.width() + 2 * (FieldPadding + 1), std::max(contents.height() + 2, ControlHeight)};
        break;
    case CT_ComboBox:
        // As a line edit, plus the room for the chevron.
        return {contents.width() + 2 * (FieldPadding + 1) + ChevronRoom, std::max(contents.height() + 2, ControlHeight)};
    case CT_PushButton:
        if (const Button kind = buttonOf(widget); kind != Button::None)
            return {contents.width() + 2 * buttonPadding(kind), ControlHeight};
        break;
    case CT_ToolButton:
        switch (buttonOf(widget)) {
        case Button::Icon:
        // At least ControlHeight square, larger only if the contents need it.
        case Button::Field: return contents.expandedTo({ControlHeight, ControlHeight});
        case Button::Text: return {contents.width() + 2 * ButtonPadding, ControlHeight};
        // 16 px wider and 8 px taller than the contents, and at least CalendarButtonHeight.
        case Button::Calendar: return {contents.width() + 16, std::max(contents.height() + 8, CalendarButtonHeight)};
        default: break;
        }
        break;
    case CT_MenuItem:
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            if (item->menuItemType == QStyleOptionMenuItem::Separator) return {contents.width(), 9};
            QFont font = item->font;
            font.setPixelSize(14);
            const QFontMetrics metrics(font);
            const qsizetype tab = item->text.indexOf(QLatin1Char('\t'));
            int width = metrics.horizontalAdvance(tab < 0 ? item->text : item->text.left(tab));
            // A shortcut adds its width plus a 32 px gap after the label.
            if (tab >= 0) width += 2 * MenuLeadingPadding + metrics.horizontalAdvance(item->text.mid(tab + 1));
            const int leading = MenuLeadingPadding + (item->menuHasCheckableItems ? MenuCheckRoom : 0);
            // Every item row is MenuRowHeight high, whatever its font.
            return {width + leading + MenuTrailingPadding, MenuRowHeight};
        }
        break;
    case CT_ItemViewItem:
        if (widget && inComboList(widget)) {
            const QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
            // Fusion's size with ListRowPadding on each side, matching the text shift in
            // subElementRect, and at least ListRowHeight high.
            return {size.width() + 2 * ListRowPadding, std::max(size.height(), ListRowHeight)};
        }
        break;
    default: break;
    }
    return QProxyStyle::sizeFromContents(type, option, contents, widget);
}

int ThemeStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
    case PM_ScrollBarExtent: {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        const auto* barWidget = qobject_cast<const QScrollBar*>(widget);
        // Both the option and the widget are checked, since either may be missing; horizontal bars
        // keep Fusion's extent.
        if ((bar && bar->orientation == Qt::Vertical) || (barWidget && barWidget->orientation() == Qt::Vertical))
            return ScrollBarWidth;
        break;
    }
    case PM_ScrollBarSliderMin: return ScrollHandleLeast;
    case PM_DefaultFrameWidth:
        // The notes' text stands where a text field's does: inside the outline and a small padding.
        if (qobject_cast<const QPlainTextEdit*>(widget)) return 5;
        break;
    case PM_MenuVMargin: return MenuVerticalPadding;
    case PM_MenuHMargin: return 0;
    // 1 px, the width of the outline that PE_FrameMenu draws.
    case PM_MenuPanelWidth: return 1;
    case PM_MenuScrollerHeight: return 16;
    case PM_ToolTipLabelFrameWidth: return 4;
    default: break;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int ThemeStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* returned) const {
    switch (hint) {
    // A chooser opens a list below itself, not a menu over its current choice.
    case SH_ComboBox_Popup: return 0;
    // Long menus scroll; their scrollers are 16 px high and filled with the surface in
    // CE_MenuScroller.
    case SH_Menu_Scrollable: return 1;
    default: break;
    }
    return QProxyStyle::styleHint(hint, option, widget, returned);
}

}  // namespace cw
