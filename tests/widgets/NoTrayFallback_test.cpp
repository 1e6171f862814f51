// Without a tray the window comes up by itself once the grace is over, and while
// there is none "&OK" and the close box say how to have it back.
#include "app/NoTrayFallback.h"
#include "app/WindowWithTray.h"
#include "system/tray/TrayPresence.h"
#include "widgets/report/ErrorReport.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kelvo {
namespace {

using namespace std::chrono_literals;

TEST(TrayPresence, TellsTheFirstAnswerAndEachChangeOnce)
{
    std::optional<bool> tray;
    std::vector<std::string> said;
    TrayPresence presence([&] { return tray; },
                          [&](const std::string& line) { said.push_back(line); });
    std::vector<bool> told;
    QObject::connect(&presence, &TrayPresence::presenceChanged,
                     [&](bool present) { told.push_back(present); });
    // Not known yet, then none, none again, one, one again, gone.
    for (const std::optional<bool> answer :
         {std::optional<bool>(), std::optional<bool>(false), std::optional<bool>(false),
          std::optional<bool>(true), std::optional<bool>(true), std::optional<bool>(false)}) {
        tray = answer;
        presence.check();
    }
    EXPECT_EQ(told, (std::vector<bool>{false, true, false}));
    ASSERT_EQ(said.size(), 3u);
    EXPECT_EQ(said[0].rfind("Kein Infobereich", 0), 0u);
    EXPECT_EQ(said[1].rfind("Infobereich gefunden", 0), 0u);

    // A tray there from the first look is told, but nothing is said.
    TrayPresence withTray([] { return std::optional<bool>(true); },
                          [&](const std::string& line) { said.push_back(line); });
    bool present = false;
    QObject::connect(&withTray, &TrayPresence::presenceChanged, [&](bool p) { present = p; });
    withTray.check();
    EXPECT_TRUE(present);
    EXPECT_EQ(said.size(), 3u);
}

class NullSource : public ReadingsSource {
public:
    std::string freeSysRes() override { return "100 %"; }
    std::string freeUsrRes() override { return "100 %"; }
    std::string freeGdiRes() override { return "100 %"; }
};

class NoTrayFallbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FormSetup setup;
        setup.sysinfo = std::make_unique<NullSource>();
        setup.applicationTitle = QStringLiteral("Pegel-Blick test");
        setup.alarmFilePath = [this] {
            return dir.filePath(QStringLiteral("Alarm.dat")).toStdString();
        };
        form = makeWindowWithTray(std::move(setup), report);
        okDescription = ok().accessibleDescription();
        // The grace is over as soon as the event loop runs.
        new NoTrayFallback(*form, presence, 0ms);
    }

    QPushButton& ok() const { return controlOf<QPushButton>(*form, "BBOk"); }
    QString closeBoxTip() const { return controlOf(*form, "MSOfficeCaption1").toolTip(); }
    void look(bool present)
    {
        tray = present;
        presence.check();
    }

    QTemporaryDir dir;
    ErrorReport report{QStringLiteral("Pegel-Blick test")};
    std::unique_ptr<TForm1> form;
    QString okDescription;
    std::optional<bool> tray;
    TrayPresence presence{[this] { return tray; }, [](const std::string&) {}};
};

TEST_F(NoTrayFallbackTest, WithoutATrayTheWindowComesUpAndSaysHowToHaveItBack)
{
    look(false);
    for (const QString& tip : {ok().toolTip(), closeBoxTip(), ok().accessibleDescription()})
        EXPECT_TRUE(tip.contains(QStringLiteral("erneuter Start von Pegel-Blick")))
            << tip.toStdString();
    EXPECT_FALSE(form->WindowVisible());
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->WindowVisible());

    // A tray that comes later takes the program; the tips go.
    look(true);
    EXPECT_EQ(ok().toolTip(), QString());
    EXPECT_EQ(closeBoxTip(), QString());
    EXPECT_EQ(ok().accessibleDescription(), okDescription);
}

TEST_F(NoTrayFallbackTest, ATrayFoundInTimeKeepsTheWindowHidden)
{
    look(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->WindowVisible());
    EXPECT_EQ(ok().toolTip(), QString());

    // One that goes later leaves it hidden, with the tips.
    look(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->WindowVisible());
    EXPECT_TRUE(ok().toolTip().contains(QStringLiteral("erneuter Start")));
}

} // namespace
} // namespace kelvo
