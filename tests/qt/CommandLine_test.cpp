/*
 * Feeds argument lists to parseCommandLine and checks the action, the error text and the values it
 * keeps. The program's own options choose an action, Qt's options are let through together with
 * their values, and whatever is left over becomes an error in German. The last test checks the
 * help and version texts by the parts they must contain.
 */
#include "app/CommandLine.h"
#include "app/Version.h"

#include <gtest/gtest.h>
#include <vector>

namespace kelvo {
namespace {

using Action = CommandLine::Action;

// Puts the program name first, as argv has it, so parsed({}) stands for a start without arguments.
CommandLine parsed(std::vector<const char*> arguments)
{
    QStringList list{QStringLiteral("kelvo")};
    for (const char* argument : arguments)
        list.append(QString::fromUtf8(argument));
    return parseCommandLine(list);
}

TEST(CommandLine, TheProgramsOwnOptions)
{
    // Help wins although --version comes first, and a lone "--" ends the options with nothing
    // after it, which is a normal start.
    const std::pair<std::vector<const char*>, Action> cases[] = {
        {{}, Action::Run},
        {{"--help"}, Action::Help},
        {{"-h"}, Action::Help},
        {{"-help"}, Action::Help},
        {{"--version"}, Action::Version},
        {{"-v"}, Action::Version},
        {{"--version", "--help"}, Action::Help},
        {{"--"}, Action::Run},
    };
    for (const auto& [arguments, action] : cases) {
        const CommandLine line = parsed(arguments);
        EXPECT_EQ(line.action, action) << arguments.size();
        EXPECT_EQ(line.error, QString());
    }
}

// Qt takes these out of the arguments when the application object is made: they
// must reach it, with their values, and nothing of them taken for an argument.
TEST(CommandLine, QtsOwnOptionsPassWithTheirValues)
{
    // Qt's options are taken with one dash or two, and -style and -stylesheet with the value as
    // the next argument or after "=". A value not claimed by its option, such as "offscreen",
    // would be reported as an unexpected argument and fail the case.
    const std::vector<const char*> cases[] = {
        {"-platform", "offscreen"},
        {"--platform", "xcb"},
        {"-platformpluginpath", "/nowhere"},
        {"-platformtheme", "gtk3"},
        {"-plugin", "evdevmouse"},
        {"-qwindowgeometry", "383x123+0+0"},
        {"-geometry", "383x123+0+0"},
        {"-qwindowtitle", "Titel"},
        {"-title", "Titel"},
        {"-qwindowicon", "kelvo"},
        {"-icon", "kelvo"},
        {"-style", "fusion"},
        {"-style=fusion"},
        {"-stylesheet", "look.qss"},
        {"-stylesheet=look.qss"},
        {"-qmljsdebugger=port:3768"},
        {"-name", "kelvo"},
        {"-visual", "0x21"},
        {"-reverse", "-testability", "-widgetcount", "-qdevel", "-qdebug"},
        {"-nograb", "-dograb"},
        {"-platform", "xcb", "-display", ":5", "-style=fusion", "-reverse"},
    };
    for (const auto& arguments : cases) {
        const CommandLine line = parsed(arguments);
        EXPECT_EQ(line.action, Action::Run) << line.error.toStdString();
    }
    // The display is not only let through but also kept, whichever number of dashes was typed;
    // without the option it stays empty.
    EXPECT_EQ(parsed({"-display", ":5"}).display, QStringLiteral(":5"));
    EXPECT_EQ(parsed({"--display", "host:1.0"}).display, QStringLiteral("host:1.0"));
    EXPECT_EQ(parsed({}).display, QString());
    // Only the presence of -session is checked here; its value must merely not count as an
    // argument.
    EXPECT_TRUE(parsed({"-session", "10abc_1234"}).sessionRestore);
    EXPECT_FALSE(parsed({}).sessionRestore);
}

TEST(CommandLine, WhatItCannotTakeIsNamedInGerman)
{
    // The message quotes the option as typed, dashes included, but without "=" and what follows:
    // --frobnicate=3 is named as --frobnicate. Short options are not split, so -hv is unknown
    // rather than -h and -v. A lone "-" is an argument, and so is --help once "--" has ended the
    // options. In the case with -style=fusion the value is already attached, so --display is the
    // one left without a value.
    const std::pair<std::vector<const char*>, const char*> cases[] = {
        {{"--hepl"}, "Unbekannte Option „--hepl“"},
        {{"-x"}, "Unbekannte Option „-x“"},
        {{"-hv"}, "Unbekannte Option „-hv“"},
        {{"--frobnicate=3"}, "Unbekannte Option „--frobnicate“"},
        {{"Alarm.dat"}, "Unerwartetes Argument „Alarm.dat“"},
        {{"-"}, "Unerwartetes Argument „-“"},
        {{"--", "--help"}, "Unerwartetes Argument „--help“"},
        {{"-platform"}, "Der Option „-platform“ fehlt ihr Wert"},
        {{"-style=fusion", "--display"}, "Der Option „--display“ fehlt ihr Wert"},
        {{"--help=yes"}, "Die Option „--help“ nimmt keinen Wert"},
        {{"-reverse=1"}, "Die Option „-reverse“ nimmt keinen Wert"},
        // An error wins over a request for help, which would start nothing either.
        {{"--help", "--hepl"}, "Unbekannte Option „--hepl“"},
    };
    for (const auto& [arguments, error] : cases) {
        const CommandLine line = parsed(arguments);
        EXPECT_EQ(line.action, Action::Error) << error;
        EXPECT_EQ(line.error, QString::fromUtf8(error));
    }
}

TEST(CommandLine, HelpAndVersionSayWhatTheyShould)
{
    // The path passed in must appear in the text on a line of its own, which the line breaks
    // around the last expected part check.
    const QString usage = usageText(QStringLiteral("/home/anna/.config/kelvo/Alarm.dat"));
    EXPECT_TRUE(usage.startsWith(QStringLiteral("Aufruf: kelvo [OPTION]\n")));
    for (const char* part :
         {"-h, --help", "-v, --version", "-platform", "-display", "erneuter Start",
          "\nAlarmschwellen: /home/anna/.config/kelvo/Alarm.dat\n"})
        EXPECT_TRUE(usage.contains(QString::fromUtf8(part))) << part;
    const QString version = versionText();
    // The line break right after the number makes the whole first line fixed: a longer number with
    // the same beginning would fail.
    EXPECT_TRUE(version.startsWith(QStringLiteral("kelvo (Pegel-Blick) ") +
                                   QLatin1String(version::number) + QLatin1Char('\n')));
    EXPECT_TRUE(version.contains(QLatin1String(version::maker)));
    EXPECT_TRUE(version.contains(QStringLiteral("GPL Version 3 oder neuer")));
    EXPECT_TRUE(usageHint().contains(QStringLiteral("kelvo --help")));
}

} // namespace
} // namespace kelvo
