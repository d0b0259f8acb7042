#include "editor_fixture.h"
#include "export_delivery.h"
#include "languages.h"
#include "numbering.h"

#include <QLabel>

#include <qcoro/qcorotask.h>

namespace cw {
namespace {

using test::EditorTest;

class TypedNumbers : public EditorTest {
protected:
    TypedNumbers() {
        Report report = makeSample();
        report.items.resize(1);  // Emirates, 612.40 USD
        report.advance.clear();
        controller.setReport(report);
        settle();
    }
    ~TypedNumbers() override { QCoro::waitFor(applyLanguage("en")); }

    // Types into the field as a person does (a key per character, also beyond ASCII) and then
    // moves on to the vendor field.
    void typeAndLeave(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(edit, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        field("Vendor")->setFocus();
    }
    // The "Not a number" line under the field, when it is shown.
    static QString message(QLineEdit* edit) {
        for (auto* label : edit->parentWidget()->findChildren<QLabel*>("fieldError")) {
            if (label->isVisibleTo(edit->window())) return label->text();
        }
        return {};
    }
    QString balance() const {
        for (auto* label : editor->findChildren<QLabel*>("balanceRow")) {
            if (label->text().startsWith('$')) return label->text();
        }
        return {};
    }
};

const QString NotANumber = "Not a number. Use digits and one decimal mark, like 12.50.";

TEST_F(TypedNumbers, ADecimalCommaKeepsItsCentsWhenTheFieldIsLeft) {
    auto* amount = field("Amount");
    ASSERT_TRUE(amount);
    typeAndLeave(amount, "12,50");
    EXPECT_EQ(amount->text(), "12.50");
    EXPECT_EQ(controller.report.items[0].amount, "12.50");
    EXPECT_EQ(balance(), "$12.50");
    EXPECT_EQ(message(amount), "");
}

TEST_F(TypedNumbers, EveryNumberFieldRewritesByTheInterfaceLanguage) {
    controller.report.items[0].currency = "EUR";
    controller.markChanged();
    settle();
    const auto amountOf = [&] { return controller.report.items[0].amount; };
    const auto taxOf = [&] { return controller.report.items[0].tax; };
    const auto rateOf = [&] { return *findRate(controller.report, "EUR"); };
    const std::pair<const char*, std::function<std::string()>> readers[] = {
        {"Amount", amountOf}, {"of which tax", taxOf}, {"1 EUR = ? USD", rateOf},
        {"Advance already received (USD)", [&] { return controller.report.advance; }},
    };
    const std::tuple<const char*, const char*, const char*, QString> cases[] = {
        {"en", "1,234", "1234", ""},
        {"de", "1,234", "1.234", ""},
        {"en", "1.234", "1.234", ""},
        {"fr", "1.234", "1234", ""},
        {"en", "1 234,56", "1234.56", ""},
        {"tr", "1.234,56", "1234.56", ""},
        {"ja", "1,234.56", "1234.56", ""},
        {"en", "  ", "", ""},
        {"en", "12.5.3", "12.5.3", NotANumber},
        {"en", "€12,50", "€12,50", NotANumber},
        {"de", "12abc", "12abc", "Keine Zahl. Verwenden Sie Ziffern und ein Dezimalzeichen, etwa 12,50."},
    };
    for (const auto& [language, typed, stored, shown] : cases) {
        QCoro::waitFor(applyLanguage(language));
        for (const auto& [label, read] : readers) {
            auto* edit = field(label);
            ASSERT_TRUE(edit) << label;
            typeAndLeave(edit, typed);
            EXPECT_EQ(read(), stored) << label << " " << language << " " << typed;
            EXPECT_EQ(edit->text(), QString::fromUtf8(stored)) << label << " " << typed;
            EXPECT_EQ(message(edit), shown) << label << " " << language << " " << typed;
        }
    }
    // What does not read as a number is counted as parseAmount reads it, as before: 12 EUR at
    // a rate of 12, less an advance of 12.
    EXPECT_EQ(controller.report.advance, "12abc");
    EXPECT_EQ(balance(), "$132.00");
}

TEST_F(TypedNumbers, TheTotalsReadTheTextWithTheInterfacesDecimalMarkWhileItIsTyped) {
    const std::tuple<const char*, const char*, QString> cases[] = {
        {"en", "12,50", "$12.50"},
        {"de", "7,25", "$7.25"},
        {"tr", "1.234,5", "$1,234.50"},
        {"en", "12,5x", "$12.00"},  // not a number: counted as parseAmount reads it
    };
    for (const auto& [language, typed, total] : cases) {
        QCoro::waitFor(applyLanguage(language));
        auto* amount = field("Amount");
        amount->setFocus();
        amount->selectAll();
        QTest::keyClicks(amount, typed);
        ASSERT_TRUE(amount->hasFocus());
        EXPECT_EQ(amount->text(), typed) << language;
        EXPECT_EQ(balance(), total) << language << " " << typed;
    }
}

TEST_F(TypedNumbers, AStoredTextShowsTheMessageButIsRewrittenOnlyOnceEdited) {
    Report report = controller.report;
    report.items[0].amount = "12,50";
    report.advance = "12.5.3";
    controller.setReport(report);
    settle();
    auto* amount = field("Amount");
    auto* advance = field("Advance already received (USD)");
    EXPECT_EQ(message(amount), NotANumber);
    EXPECT_EQ(message(advance), NotANumber);
    EXPECT_EQ(amount->accessibleDescription(), NotANumber);
    EXPECT_EQ(message(field("of which tax")), "");  // empty: nothing to say

    // Passing through the field changes nothing.
    amount->setFocus();
    field("Vendor")->setFocus();
    EXPECT_EQ(controller.report.items[0].amount, "12,50");
    EXPECT_EQ(message(amount), NotANumber);

    // An edit does: the message goes as soon as the text reads as a number.
    amount->setFocus();
    amount->end(false);
    QTest::keyClick(amount, Qt::Key_Backspace);
    EXPECT_EQ(message(amount), "");
    field("Vendor")->setFocus();
    EXPECT_EQ(controller.report.items[0].amount, "12.5");
}

TEST_F(TypedNumbers, AnExportFinishesTheFieldStillBeingTyped) {
    auto* tax = field("of which tax");
    tax->setFocus();
    tax->selectAll();
    QTest::keyClicks(tax, "612,41");
    ASSERT_TRUE(tax->hasFocus());
    // Ctrl+E while still typing: the check reads 612.41, more than the amount of 612.40 (the text
    // as typed would read 612 and pass).
    editor->exportCsv();
    EXPECT_EQ(controller.report.items[0].tax, "612.41");
    EXPECT_EQ(controller.errorText, "The tax of expense 1 is larger than its amount.");
}

}  // namespace
}  // namespace cw
