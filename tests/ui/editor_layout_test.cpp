// The editor's geometry as a person sees it: every row reads from its leading edge in both
// directions (right to left the label stands right of its value, whatever script the label is
// in), and every control of the form is one height with its label the same gap above it.
#include "action_button.h"
#include "editor_fixture.h"
#include "text_field.h"
#include "theme.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace cw {
namespace {

using test::EditorTest;

// A widget's rectangle in the coordinates of `root`.
QRect placed(const QWidget& widget, const QWidget& root) {
    return QRect(widget.mapTo(&root, QPoint(0, 0)), widget.size());
}

class EditorLayoutTest : public EditorTest {
protected:
    void SetUp() override {
        controller.loadSample();
        controller.report.items[2].currency = "GBP";  // a rate field
        controller.report.advance = "2000";           // "To return"
        controller.markChanged();
        applyTheme(ThemeMode::Light);
        window.resize(540, 2400);
        editor->setParent(&window);
        editor->setGeometry(0, 0, 540, 2400);
        window.show();
        settle();
    }
    void TearDown() override {
        QApplication::setLayoutDirection(Qt::LeftToRight);
        editor->setParent(nullptr);
    }

    QWidget window;
};

TEST_F(EditorLayoutTest, EveryLabelStandsAtTheLeadingEdgeAndItsValueAtTheTrailingOne) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QApplication::setLayoutDirection(direction);
        settle();
        const bool rtl = direction == Qt::RightToLeft;
        const char* where = rtl ? "right to left: " : "left to right: ";
        // Leading: the side a line starts from; `first` must stand before `second` in reading order.
        const auto readsBefore = [rtl](const QRect& first, const QRect& second) {
            return rtl ? first.left() > second.right() : first.right() < second.left();
        };

        // The category totals and the balance: label, then amount at the far side.
        std::vector<std::pair<QLabel*, QLabel*>> rows;
        for (auto* row : window.findChildren<QWidget*>("categoryRow")) {
            const auto labels = row->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
            ASSERT_EQ(labels.size(), 2);
            rows.emplace_back(labels[0], labels[1]);
        }
        ASSERT_GE(rows.size(), 2u);
        const auto balance = window.findChildren<QLabel*>("balanceRow");
        ASSERT_EQ(balance.size(), 2);
        rows.emplace_back(balance[0], balance[1]);
        const QRect column = placed(*rows.front().first->parentWidget(), window);
        for (const auto& [label, value] : rows) {
            const QRect name = placed(*label, window);
            const QRect amount = placed(*value, window);
            EXPECT_TRUE(readsBefore(name, amount)) << where << label->text().toStdString();
            // Each sits at its own edge, with its text's width (so its text is drawn there too).
            EXPECT_EQ(rtl ? name.right() : name.left(), rtl ? column.right() : column.left()) << where << label->text().toStdString();
            EXPECT_EQ(rtl ? amount.left() : amount.right(), rtl ? column.left() : column.right()) << where << value->text().toStdString();
            EXPECT_EQ(name.width(), label->sizeHint().width()) << where << label->text().toStdString();
        }

        // Every field's label starts where its field starts: the rate's "1 GBP = ? USD" included.
        int captions = 0;
        for (auto* caption : window.findChildren<QLabel*>("fieldLabel")) {
            if (!caption->isVisible() || !caption->buddy()) continue;
            const QRect label = placed(*caption, window);
            const QRect field = placed(*caption->buddy(), window);
            EXPECT_EQ(rtl ? label.right() : label.left(), rtl ? field.right() : field.left())
                << where << caption->text().toStdString();
            ++captions;
        }
        EXPECT_GE(captions, 20);

        // Buttons with a symbol: the symbol first, then the label, together in the middle (or at
        // the leading edge for a date field).
        int buttons = 0;
        for (auto* button : window.findChildren<ActionButton*>()) {
            if (!button->isVisible() || button->icon().isNull()) continue;
            const QRect symbol = button->symbolRect();
            const QRect label = button->labelRect();
            EXPECT_TRUE(readsBefore(symbol, label)) << where << button->accessibleName().toStdString();
            EXPECT_EQ(rtl ? symbol.left() - label.right() - 1 : label.left() - symbol.right() - 1, 8)
                << where << button->accessibleName().toStdString();
            if (button->objectName() != QLatin1String("fieldButton")) {
                const int before = rtl ? button->width() - symbol.right() : symbol.left();
                const int after = rtl ? label.left() : button->width() - label.right();
                EXPECT_LE(std::abs(before - after), 2) << where << button->accessibleName().toStdString();
            }
            ++buttons;
        }
        EXPECT_GE(buttons, 5);  // add and type in, logo, save PDF and CSV
    }
}

TEST_F(EditorLayoutTest, ACardsNumberAndReceiptNameShareOneBaseline) {
    controller.report.items[0].receipt = "a receipt whose file name is long enough to take a second line of the header.png";
    controller.markChanged();
    settle();
    for (auto* card : window.findChildren<QFrame*>("expenseCard")) {
        auto* number = card->findChild<QLabel*>("expenseNumber");
        auto* source = card->findChild<QLabel*>("expenseSource");
        const auto baseline = [this](const QLabel& label) {
            return label.mapTo(&window, label.contentsRect().topLeft()).y() + label.fontMetrics().ascent();
        };
        EXPECT_EQ(baseline(*number), baseline(*source)) << source->text().toStdString();
    }
}

TEST_F(EditorLayoutTest, EveryControlIsOneHeightWithItsLabelOneGapAbove) {
    QList<QWidget*> controls;
    for (auto* edit : window.findChildren<QLineEdit*>()) controls << edit;
    for (auto* chooser : window.findChildren<QComboBox*>()) controls << chooser;
    for (auto* button : window.findChildren<ActionButton*>()) controls << button;
    int shown = 0;
    for (auto* control : controls) {
        if (!control->isVisible()) continue;
        EXPECT_EQ(control->height(), ControlHeight) << control->accessibleName().toStdString();
        ++shown;
    }
    EXPECT_GE(shown, 30);
    for (auto* caption : window.findChildren<QLabel*>("fieldLabel")) {
        if (!caption->isVisible() || !caption->buddy()) continue;
        EXPECT_EQ(placed(*caption->buddy(), window).top() - placed(*caption, window).bottom() - 1, LabelGap)
            << caption->text().toStdString();
    }
}

}  // namespace
}  // namespace cw
