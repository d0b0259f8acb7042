// Runs the screen tests inside a QApplication (offscreen when QT_QPA_PLATFORM says so), with the
// assets of the build's bundle.
#include "asset_bundle.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    cw::setAssetRoot(CW_TEST_ASSET_DIR);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
