/*
 * Turns the program's arguments into a CommandLine and words the German answers to help, version
 * and errors. One table of options feeds both Qt's parser and refusal, which walks the arguments
 * again after a failed parse to name the cause. Nothing is printed and the program is not ended
 * here; the caller gets an action and texts to act on.
 */
#include "app/CommandLine.h"

#include "app/Version.h"

#include <QCommandLineParser>

namespace kelvo {

namespace {

struct Option {
    // Without dashes. The first name is the one parseCommandLine asks the parser for, whichever
    // spelling was typed.
    QStringList names;
    bool takesValue;
};

// The program's own options, then Qt's: those of QCoreApplication,
// QGuiApplication and QApplication, and of the X11 platform, each taken with
// one dash or two as Qt takes them.
const Option helpOption{{QStringLiteral("h"), QStringLiteral("help")}, false};
const Option versionOption{{QStringLiteral("v"), QStringLiteral("version")}, false};
const Option displayOption{{QStringLiteral("display")}, true};
const Option sessionOption{{QStringLiteral("session")}, true};
const Option platformOption{{QStringLiteral("platform")}, true};

const QList<Option>& options()
{
    // Built at the first call and unchanged afterwards, so the pointers that find hands out stay
    // valid.
    static const QList<Option> all = [] {
        QList<Option> list{helpOption, versionOption, displayOption, sessionOption, platformOption};
        for (const char* name : {"platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                                 "geometry", "qwindowtitle", "title", "qwindowicon", "icon",
                                 "style", "stylesheet", "qmljsdebugger", "name", "visual"})
            list.append({{QLatin1String(name)}, true});
        for (const char* name :
             {"reverse", "testability", "widgetcount", "qdevel", "qdebug", "nograb", "dograb"})
            list.append({{QLatin1String(name)}, false});
        return list;
    }();
    return all;
}

// Matches the whole name, case included, and gives null for an unknown one. The caller strips
// dashes and any "=value" first.
const Option* find(const QString& name)
{
    for (const Option& option : options()) {
        if (option.names.contains(name))
            return &option;
    }
    return nullptr;
}

QString quoted(const QString& text)
{
    return QStringLiteral("\u201e%1\u201c").arg(text);
}

// Why the parser refused the arguments: the first option it could not take.
QString refusal(const QStringList& arguments)
{
    // Starts behind the program's name. The body may advance i once more, to step over a value.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // What follows a bare "--" is positional, so no option can be at fault there.
        if (argument == QLatin1String("--"))
            break;
        if (!argument.startsWith(QLatin1Char('-')) || argument.size() == 1)
            continue;
        // From "--platform=xcb" this keeps "--platform" for the message, while the lookup drops
        // the dashes and searches for "platform".
        const QString typed = argument.section(QLatin1Char('='), 0, 0);
        const Option* option = find(typed.mid(typed.startsWith(QLatin1String("--")) ? 2 : 1));
        // The equals sign alone decides: "-style=" counts as having a value, though an empty one.
        const bool valueGiven = argument.contains(QLatin1Char('='));
        if (option == nullptr)
            return QStringLiteral("Unbekannte Option %1").arg(quoted(typed));
        if (!option->takesValue && valueGiven)
            return QStringLiteral("Die Option %1 nimmt keinen Wert").arg(quoted(typed));
        // The order of the tests matters: i moves on only when the value must be the next
        // argument. For "kelvo -style", i goes from 1 to 2, the number of arguments, so the value
        // is missing. In "kelvo -display :1 --foo" it skips ":1", and "--foo" is reported next.
        if (option->takesValue && !valueGiven && ++i == arguments.size())
            return QStringLiteral("Der Option %1 fehlt ihr Wert").arg(quoted(typed));
    }
    // Reached when the parser refused something this walk finds no fault with, so that an error
    // still has a text.
    return QStringLiteral("Die Befehlszeile ist nicht zu lesen");
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Qt's options are single words after one dash: -platform, not -p -l -a ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const Option& option : options()) {
        QCommandLineOption qtOption(option.names);
        // A value name is what makes Qt expect a value; without one the option is a mere switch.
        if (option.takesValue)
            qtOption.setValueName(QStringLiteral("Wert"));
        parser.addOption(qtOption);
    }

    CommandLine result;
    // Unlike process(), parse() neither prints nor exits, so the failure can be told in German.
    // Errors are settled before the requests: "kelvo --help extra" yields Error, not Help, and
    // with both -h and -v given, Help wins.
    if (!parser.parse(arguments)) {
        result.action = CommandLine::Action::Error;
        result.error = refusal(arguments);
    } else if (!parser.positionalArguments().isEmpty()) {
        result.action = CommandLine::Action::Error;
        result.error = QStringLiteral("Unerwartetes Argument %1")
                           .arg(quoted(parser.positionalArguments().constFirst()));
    } else if (parser.isSet(helpOption.names.constFirst())) {
        result.action = CommandLine::Action::Help;
    } else if (parser.isSet(versionOption.names.constFirst())) {
        result.action = CommandLine::Action::Version;
    }
    // Filled in whatever the action is; an option that was not given leaves an empty string.
    result.display = parser.value(displayOption.names.constFirst());
    result.platform = parser.value(platformOption.names.constFirst());
    // Only the presence of -session is kept, not the value that came with it.
    result.sessionRestore = parser.isSet(sessionOption.names.constFirst());
    return result;
}

QString usageText(const QString& alarmFile)
{
    return QStringLiteral(
               "Aufruf: kelvo [OPTION]\n"
               "Pegel-Blick zeigt im Infobereich, wie viel Arbeitsspeicher, Platz in der\n"
               "Prozesstabelle und Verbindungen zum X-Server frei sind, und holt sein\n"
               "Fenster nach vorn, wenn der Arbeitsspeicher unter eine Alarmschwelle fällt.\n"
               "\n"
               "Optionen:\n"
               "  -h, --help     diese Hilfe zeigen und beenden\n"
               "  -v, --version  Name, Version und Lizenz zeigen und beenden\n"
               "\n"
               "Dazu nimmt kelvo die Optionen von Qt an, etwa -platform NAME, -display :N,\n"
               "-style NAME und -qwindowgeometry BxH+X+Y.\n"
               "\n"
               "Läuft Pegel-Blick in dieser Sitzung schon, zeigt ein weiterer Start dessen\n"
               "Fenster und endet. Ohne Infobereich zeigt Pegel-Blick sein Fenster, wenn\n"
               "nach dem Start keiner erscheint; ausgeblendet holt es ein erneuter Start\n"
               "zurück.\n"
               "\n"
               "Alarmschwellen: %1\n")
        .arg(alarmFile);
}

QString versionText()
{
    // All three values go in with a single arg call, so a percent sign in one cannot be taken for
    // the place of another.
    return QStringLiteral("kelvo (Pegel-Blick) %1\n"
                          "Copyright \u00a9 %2 %3\n"
                          "Lizenz GPLv3+: GNU GPL Version 3 oder neuer "
                          "<https://gnu.org/licenses/gpl.html>.\n"
                          "Dies ist freie Software: Sie d\u00fcrfen sie \u00e4ndern und "
                          "weitergeben.\n"
                          "Es gibt KEINE GARANTIE, soweit gesetzlich zul\u00e4ssig.\n")
        .arg(QLatin1String(version::number), QLatin1String(version::copyrightYear),
             QLatin1String(version::maker));
}

QString usageHint()
{
    return QStringLiteral("Aufruf: kelvo [-h|--help] [-v|--version]; mehr mit %1")
        .arg(quoted(QStringLiteral("kelvo --help")));
}

} // namespace kelvo
