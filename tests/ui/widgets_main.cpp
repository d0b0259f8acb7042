// Runs the screen tests inside a QApplication (offscreen when QT_QPA_PLATFORM says so).
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
