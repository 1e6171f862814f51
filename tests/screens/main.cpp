#include "support/TestScreens.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Screens of several sizes and scales, apart from each other so that no window
    // near the edge of one reaches into another. Kept from the other Qt tests:
    // the highest scale of any screen becomes the application's own.
    QTemporaryDir dir;
    if (!kelvo::test::useScreens({{"Plain", 0, 0, 1024, 768, 96},
                                  {"Small", 0, 1000, 640, 480, 96},
                                  {"Laptop", 1000, 1000, 1024, 768, 192},
                                  {"Scale3", 2100, 1000, 1280, 1024, 288},
                                  {"Tiny", 3400, 1000, 640, 480, 192}},
                                 dir.filePath(QStringLiteral("screens.json"))))
        return 1;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
