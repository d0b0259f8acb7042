// The preview's page pictures drawn by the PDF engine from real report PDFs.
#include <QSignalSpy>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <cmath>

#include "asset_bundle.h"
#include "numbering.h"
#include "pdf_fixtures.h"
#include "preview_pages.h"

namespace cw {
namespace {

// A4 height over width in points; every drawn page is expected to be this many times taller than
// it is wide.
constexpr double A4Aspect = 841.89 / 595.28;

class Preview : public testing::Test {
protected:
    static void SetUpTestSuite() { setAssetRoot(CW_TEST_ASSET_DIR); }

    // The sample report with receipt pictures for the first `receipts` expenses (two to a page).
    static QByteArray reportPdf(int receipts) {
        Report report = makeSample();
        std::map<std::string, QByteArray> pictures;
        // Copies the first expense until there are `receipts` items, giving each copy a fresh id
        // so that each picture is keyed to a distinct expense; with zero receipts nothing is added
        // or pictured.
        while (static_cast<int>(report.items.size()) < receipts) {
            report.items.push_back(report.items[0]);
            report.items.back().id = newExpenseId();
        }
        for (int i = 0; i < receipts; ++i) pictures[report.items[i].id] = test::picture(60, 80, "jpeg");
        const std::string pdf = test::buildPdf(report, pictures);
        return QByteArray(pdf.data(), static_cast<qsizetype>(pdf.size()));
    }

    PreviewPages pages;
    // Counts each pagesChanged from the fixture's `pages`; the tests wait on it for a drawing to
    // finish and check at the end how many drawings were published.
    QSignalSpy drawn{&pages, &PreviewPages::pagesChanged};
};

TEST_F(Preview, DrawsEveryPageOnWhiteAtTheDisplayWidth) {
    // Each pair is the screen's device pixel ratio and the scale the pages are expected to be
    // drawn at; a screen ratio of 3 is expected to draw at 2.
    const std::pair<double, double> ratios[] = {{1, 1}, {1.5, 1.5}, {3, 2}};  // screen, drawing
    const QByteArray pdf = reportPdf(2);  // a report page and a receipt page
    for (const auto& [screen, scale] : ratios) {
        PreviewPages view;
        QSignalSpy done(&view, &PreviewPages::pagesChanged);
        view.setDevicePixelRatio(screen);
        view.setViewWidth(900);
        view.setPdf(pdf);
        ASSERT_TRUE(done.wait(10000)) << screen;
        ASSERT_EQ(view.pages().size(), 2u);
        // The other tests expect the view width less 32 (500 gives 468), but a view width of 900
        // is expected to give 760.
        EXPECT_EQ(view.drawnWidth(), 760);
        EXPECT_NEAR(view.aspectRatio(), A4Aspect, 1e-6);  // the engine measures in floats
        for (const QImage& page : view.pages()) {
            EXPECT_EQ(page.width(), std::lround(760 * scale)) << screen;
            // Height is rounded from the already rounded width: at scale 1.5 the width is 1140,
            // and 1140 × 1.4143 is about 1612.3, so 1612.
            EXPECT_EQ(page.height(), std::lround(std::lround(760 * scale) * A4Aspect)) << screen;
            EXPECT_EQ(page.devicePixelRatio(), scale);
            // Pixel (1, 1) lies in the page margin, so it must be opaque white rather than
            // transparent.
            EXPECT_EQ(page.pixel(1, 1), qRgba(255, 255, 255, 255));
        }
    }
}

TEST_F(Preview, RedrawsOnlyWhenTheWidthMovesMoreThanTwenty) {
    pages.setViewWidth(500);
    pages.setPdf(reportPdf(0));
    ASSERT_TRUE(drawn.wait(10000));
    EXPECT_EQ(pages.drawnWidth(), 468);

    pages.setViewWidth(510);
    // 510 is only 10 past the drawn 500, so nothing is redrawn within 300 ms; 530 moves 30 and is
    // drawn at 530 − 32 = 498.
    EXPECT_FALSE(drawn.wait(300));
    pages.setViewWidth(530);
    ASSERT_TRUE(drawn.wait(10000));
    EXPECT_EQ(pages.drawnWidth(), 498);
    EXPECT_EQ(pages.pages()[0].width(), 498);
}

TEST_F(Preview, RefusedOrDamagedDocumentKeepsEarlierPages) {
    pages.setViewWidth(400);
    pages.setPdf(reportPdf(0));
    ASSERT_TRUE(drawn.wait(10000));
    const QImage shown = pages.pages().at(0);

    // Too many pages, a header with no body, and no bytes at all: each of these must leave the
    // earlier picture in place.
    const QByteArray refused[] = {
        reportPdf(120),  // a report page or more and 60 receipt pages: over 60 pages
        QByteArray("%PDF-1.5 nothing else"),
        QByteArray(),
    };
    for (const QByteArray& pdf : refused) {
        pages.setPdf(pdf);
        // Awaits the drawing itself rather than the spy, because a refused document emits nothing;
        // the count stays at the first drawing's single emission.
        QCoro::waitFor(pages.draw(368));
        ASSERT_EQ(pages.pages().size(), 1u);
        EXPECT_EQ(pages.pages()[0], shown);
    }
    EXPECT_EQ(drawn.count(), 1);
}

TEST_F(Preview, LaterDrawingWinsOverAnEarlierOneStillRunning) {
    pages.setPdf(reportPdf(0));
    // Both drawings start before either is awaited; only the later three-page result may land, and
    // pagesChanged fires just once.
    auto earlier = pages.draw(300);
    pages.setPdf(reportPdf(4));  // three pages
    auto later = pages.draw(300);
    QCoro::waitFor(std::move(earlier));
    QCoro::waitFor(std::move(later));
    EXPECT_EQ(pages.pages().size(), 3u);
    EXPECT_EQ(drawn.count(), 1);
}

}  // namespace
}  // namespace cw
