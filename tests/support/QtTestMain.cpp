#include "support/TestScreens.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // These tests never need a display: the offscreen platform, with a screen as
    // large as the whole-program tests' one.
    QTemporaryDir dir;
    if (!kelvo::test::useScreens({{"Plain", 0, 0, 1024, 768, 96}},
                                 dir.filePath(QStringLiteral("screens.json"))))
        return 1;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
