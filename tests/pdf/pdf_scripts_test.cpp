// Text typed in any script, read back from the PDF report: which faces are embedded, whether the
// text comes back in the order it was typed, where it stands and how evenly its lines run.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <set>

#include "asset_bundle.h"
#include "numbering.h"
#include "pdf_fixtures.h"

namespace cw {
namespace {

class PdfScripts : public testing::Test {
protected:
    static void SetUpTestSuite() { setAssetRoot(CW_TEST_ASSET_DIR); }
};

// A vendor name in each script the interface speaks, with no digits, whose order a reader of
// right-to-left text would place differently.
struct Typed {
    const char* language;
    const char* vendor;
};
constexpr Typed Vendors[] = {
    {"ar", "مطعم الريف"},       {"ur", "کراچی ہوٹل"},        {"hi", "दिल्ली होटल"},
    {"bn", "ঢাকা রেস্তোরাঁ"},    {"zh", "北京饭店"},          {"ja", "東京のホテル"},
    {"ko", "서울 호텔"},         {"ru", "Гостиница Москва"}, {"vi", "Nhà hàng Phở Hà Nội"},
};

Report typedReport() {
    Report report = makeEmpty();
    report.reportNumber = "EXP-0009";
    report.employee = "محمد العلي";
    report.approver = "राहुल शर्मा";
    report.purpose = "与客户共进晚餐";
    int day = 1;
    for (const Typed& typed : Vendors) {
        Expense expense = makeExpense("2026-02-0" + std::to_string(day++), "USD");
        expense.vendor = typed.vendor;
        expense.amount = "10";
        report.items.push_back(expense);
    }
    return report;
}

// pdftotext marks right-to-left runs with embedding controls; the typed text is what is between.
std::string withoutBidiMarks(std::string text) {
    for (const char* mark : {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E"})
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark))
            text.erase(at, std::string(mark).size());
    return text;
}

// pdffonts' list without the subset tags: the face names, types and encodings.
std::multiset<std::string> embeddedFaces(const std::string& list) {
    std::multiset<std::string> faces;
    static const std::regex line(R"([A-Z]{6}\+(\S+) +(.*\S) +(\S+) +(yes|no) +(yes|no) +(yes|no) +\d+ +\d+)");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), line); it != std::sregex_iterator(); ++it)
        faces.insert((*it)[1].str() + " " + (*it)[2].str() + " emb=" + (*it)[4].str());
    return faces;
}

TEST_F(PdfScripts, EveryScriptPrintsWithTheShippedFacesInTypedOrder) {
    const Report report = typedReport();
    std::map<std::string, QByteArray> pictures;
    pictures[report.items[0].id] = test::picture(60, 80, "jpeg");
    const test::PdfFile pdf(test::buildPdf(report, pictures));
    ASSERT_TRUE(pdf.qpdfCheck());

    const std::string text = withoutBidiMarks(pdf.text());
    for (const Typed& typed : Vendors) EXPECT_NE(text.find(typed.vendor), std::string::npos) << typed.language << "\n" << text;
    for (const char* value : {"محمد العلي", "राहुल शर्मा", "与客户共进晚餐"})
        EXPECT_NE(text.find(value), std::string::npos) << value;

    // Only the fixed faces, every one embedded; Han shapes follow the kana and hangul.
    static const std::regex shipped(
        "(PublicSans|NotoSans|NotoNaskhArabicUI|NotoSansDevanagariUI|NotoSansBengaliUI|NotoSansCJK(sc|jp|kr))-"
        "(Regular|SemiBold|Bold|ExtraBold) .* emb=yes");
    const auto faces = embeddedFaces(pdf.fonts());
    ASSERT_FALSE(faces.empty()) << pdf.fonts();
    std::set<std::string> families;
    for (const std::string& face : faces) {
        EXPECT_TRUE(std::regex_match(face, shipped)) << face;
        families.insert(face.substr(0, face.find('-')));
    }
    for (const char* family : {"NotoNaskhArabicUI", "NotoSansDevanagariUI", "NotoSansBengaliUI",
                               "NotoSansCJKsc", "NotoSansCJKjp", "NotoSansCJKkr", "NotoSans"})
        EXPECT_TRUE(families.contains(family)) << family << "\n" << pdf.fonts();

    // Left to right everywhere: every vendor starts at the left of its column, each row is as
    // tall as a row in Latin letters, and the caption of the Arabic receipt starts with its number.
    const auto words = pdf.words();
    const auto title = std::find_if(words.begin(), words.end(), [](const auto& w) { return w.text == "#"; });
    ASSERT_NE(title, words.end());
    std::vector<double> rowTops, vendorLeft;
    for (const auto& w : words) {
        if (w.page != 1 || w.xMax > 60 || w.yMin <= title->yMin || !std::isdigit(static_cast<unsigned char>(w.text[0])))
            continue;
        rowTops.push_back(w.yMin);
        double left = 1e9;  // the vendor column runs from about 132 to 313 points
        for (const auto& v : words)
            if (v.page == 1 && std::fabs(v.yMin - w.yMin) < 4 && v.xMin > 130 && v.xMin < 310) left = std::min(left, v.xMin);
        vendorLeft.push_back(left);
    }
    ASSERT_EQ(rowTops.size(), std::size(Vendors));
    for (std::size_t i = 1; i < rowTops.size(); ++i) {
        EXPECT_NEAR(rowTops[i] - rowTops[i - 1], rowTops[1] - rowTops[0], 0.01) << Vendors[i].language;
        EXPECT_NEAR(vendorLeft[i], vendorLeft[0], 0.5) << Vendors[i].language;
    }
    std::vector<test::Word> caption;
    for (const auto& w : words)
        if (w.page == 2 && w.yMin < 80 && w.text != "Receipts") caption.push_back(w);
    ASSERT_FALSE(caption.empty());
    const auto leftmost = std::min_element(caption.begin(), caption.end(),
                                           [](const auto& a, const auto& b) { return a.xMin < b.xMin; });
    EXPECT_EQ(leftmost->text, "1.");
}

TEST_F(PdfScripts, EmojiAndCharactersNoFaceHasPrintAsOneReplacementEach) {
    Report report = typedReport();
    report.items.resize(1);
    // A thumb with a skin tone, a family joined by zero-width joiners, a flag, a private-use
    // character: four clusters, four replacements. The star and the text around them print.
    report.items[0].vendor = "Cafe 👍🏽 and 👨‍👩‍👧 at 🇺🇸 \uE000 ★ end";
    const test::PdfFile pdf(test::buildPdf(report));
    const std::string text = test::squeezed(pdf.text());
    EXPECT_NE(text.find("Cafe \uFFFD and \uFFFD at \uFFFD \uFFFD ★ end"), std::string::npos) << text;
}

// The claimwright tool in a process of its own, with the machine's fonts changed through
// fontconfig's environment: one more font folder and rules that prefer another family, or no
// fonts at all. The embedded faces stay the same.
TEST_F(PdfScripts, EmbeddedFacesDoNotDependOnTheMachinesFonts) {
    const QTemporaryDir folder;
    const std::string dir = folder.path().toStdString();
    std::ofstream(dir + "/report.json") << toJson(typedReport()).dump();
    std::filesystem::create_directory(dir + "/extra");
    std::filesystem::copy_file(assetPath("packages/corvale_core/fonts/PublicSans-Regular.ttf"),
                               dir + "/extra/PublicSans-Regular.ttf");
    std::ofstream(dir + "/more.conf") << R"(<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><include ignore_missing="yes">/etc/fonts/fonts.conf</include><dir>)" << dir << R"(/extra</dir>
<alias binding="strong"><family>Public Sans</family><prefer><family>DejaVu Serif</family></prefer></alias>
<match><edit name="embolden" mode="assign"><bool>true</bool></edit></match></fontconfig>)";
    std::ofstream(dir + "/none.conf") << R"(<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><cachedir>)" << dir << R"(/cache</cachedir></fontconfig>)";

    std::vector<std::multiset<std::string>> lists;
    for (const std::string& environment : {std::string(), "FONTCONFIG_FILE='" + dir + "/more.conf' ",
                                          "FONTCONFIG_FILE='" + dir + "/none.conf' "}) {
        const std::string out = dir + "/out" + std::to_string(lists.size()) + ".pdf";
        int status = -1;
        test::run(environment + CW_CLAIMWRIGHT + " pdf --no-check '" + dir + "/report.json' -o '" + out + "' 2>&1", &status);
        ASSERT_EQ(status, 0) << environment;
        lists.push_back(embeddedFaces(test::run("pdffonts '" + out + "'")));
        ASSERT_GE(lists.back().size(), 7u) << environment;
    }
    EXPECT_EQ(lists[1], lists[0]);
    EXPECT_EQ(lists[2], lists[0]);
}

}  // namespace
}  // namespace cw
