// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/remotecommand.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

namespace {

using Verb = RemoteCommand::Verb;

// argv as the program gets it, with the program's name first.
ProgramArguments take(const QStringList &arguments, QStringList *left = nullptr)
{
    // Owns the bytes that argv points into. The pointers are gathered only after the last argument
    // is stored, and the storage must last until the remaining arguments are copied out.
    std::vector<QByteArray> storage{QByteArray("sonolume")};
    for (const QString &argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &argument : storage)
        argv.push_back(argument.data());
    // Ends the array as C's argv ends; argc, taken from the storage, does not count it.
    argv.push_back(nullptr);
    int argc = int(storage.size());
    // The call changes argc and argv in place, leaving what it did not take. With "-platform xcb
    // --mode bars" argc goes in as 5 and should come back as 3: the name, "-platform" and "xcb".
    const ProgramArguments result = takeProgramArguments(argc, argv.data());
    if (left) {
        for (int i = 1; i < argc; ++i)
            *left << QString::fromLocal8Bit(argv[std::size_t(i)]);
    }
    return result;
}

TEST(RemoteCommandTest, EachCommandIsTakenAndTravelsAsOneLine)
{
    // The line carries the settled form, not what was typed: "Echo" becomes doubleScope, "LINE"
    // becomes lineWave, and the spaces around " Purple Rain " go while the one inside stays. No
    // argument at all means activate.
    const struct {
        QStringList arguments;
        Verb verb;
        const char *line;
    } table[] = {
        {{}, Verb::activate, "activate\n"},
        {{QStringLiteral("--show")}, Verb::show, "show\n"},
        {{QStringLiteral("--hide")}, Verb::hide, "hide\n"},
        {{QStringLiteral("--toggle")}, Verb::toggle, "toggle\n"},
        {{QStringLiteral("--mode"), QStringLiteral("Echo")}, Verb::mode, "mode doubleScope\n"},
        {{QStringLiteral("--mode=LINE")}, Verb::mode, "mode lineWave\n"},
        {{QStringLiteral("--next-mode")}, Verb::nextMode, "next-mode\n"},
        {{QStringLiteral("--preset"), QStringLiteral(" Purple Rain ")}, Verb::preset, "preset Purple Rain\n"},
        {{QStringLiteral("--preset=3")}, Verb::preset, "preset 3\n"},
        {{QStringLiteral("--preferences")}, Verb::preferences, "preferences\n"},
        {{QStringLiteral("--quit")}, Verb::quit, "quit\n"},
        {{QStringLiteral("--status")}, Verb::status, "status\n"},
    };
    for (const auto &entry : table) {
        SCOPED_TRACE(entry.line);
        const ProgramArguments taken = take(entry.arguments);
        EXPECT_TRUE(taken.error.isEmpty()) << taken.error.toStdString();
        EXPECT_EQ(taken.command.verb, entry.verb);
        EXPECT_EQ(taken.command.line(), entry.line);
        // fromLine takes the line without its end, so "show\n" is passed as "show".
        const std::optional<RemoteCommand> back = RemoteCommand::fromLine(QByteArray(entry.line).chopped(1));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->verb, entry.verb);
        EXPECT_EQ(back->argument, taken.command.argument);
    }
}

TEST(RemoteCommandTest, MistakesAreOneLineNamingTheChoices)
{
    // Each text is only a part of the message, so lists of choices may grow at their end.
    // "--activate" is refused although the verb exists: it is reached by giving no option.
    const struct {
        QStringList arguments;
        const char *mentions;
    } table[] = {
        {{QStringLiteral("--mode"), QStringLiteral("nosuch")}, "unknown style 'nosuch' (styles: bars, mirrorBars (Mirror),"},
        {{QStringLiteral("--mode")}, "--mode wants a style (styles: bars,"},
        {{QStringLiteral("--preset")}, "--preset wants a preset's name or number (presets: 0 Classic, 1 Ocean,"},
        {{QStringLiteral("--preset"), QString(300, u'x')}, "at most 200 characters"},
        {{QStringLiteral("--preset"), QStringLiteral("a\nb")}, "on one line"},
        {{QStringLiteral("--show"), QStringLiteral("--hide")}, "one command at a time, not --show and --hide"},
        {{QStringLiteral("--hide=now")}, "--hide takes no value"},
        {{QStringLiteral("--shwo")}, "unknown option '--shwo' (commands: --show, --hide, --toggle, --mode,"},
        {{QStringLiteral("--activate")}, "unknown option '--activate'"},
    };
    for (const auto &entry : table) {
        SCOPED_TRACE(entry.mentions);
        const QString error = take(entry.arguments).error;
        EXPECT_TRUE(error.contains(QLatin1String(entry.mentions))) << error.toStdString();
        // Matters most for the preset "a\nb", whose own line break must not be repeated in the
        // message.
        EXPECT_FALSE(error.contains(u'\n'));
    }
}

TEST(RemoteCommandTest, QtsOwnOptionsStayForQt)
{
    QStringList left;
    const ProgramArguments taken =
        take({QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--mode"), QStringLiteral("bars")}, &left);
    EXPECT_TRUE(taken.error.isEmpty());
    EXPECT_EQ(taken.command.verb, Verb::mode);
    // Both the option and its value stay, in their order, though a command follows them.
    EXPECT_EQ(left, (QStringList{QStringLiteral("-platform"), QStringLiteral("xcb")}));
}

TEST(RemoteCommandTest, ALineNoCommandSaysIsRefused)
{
    // These fail for different reasons: nothing at all, an unknown word, a missing argument
    // ("mode", "preset"), an argument where none belongs ("show now"), and a capital letter. Style
    // names may be typed in any case as options, but a command on the line may not.
    for (const char *line : {"", "dance", "mode", "show now", "Show", "preset"})
        EXPECT_FALSE(RemoteCommand::fromLine(line).has_value()) << '"' << line << '"';
}

TEST(RemoteCommandTest, OnlyHideQuitAndStatusStartNoCopy)
{
    // The argument is empty even for mode and preset, so the answer must rest on the verb alone. A
    // new verb is not tested until it is added to one of the two lists.
    for (Verb verb : {Verb::activate, Verb::show, Verb::toggle, Verb::mode, Verb::nextMode, Verb::preset,
                      Verb::preferences})
        EXPECT_TRUE((RemoteCommand{verb, QString()}.startsCopy()));
    for (Verb verb : {Verb::hide, Verb::quit, Verb::status})
        EXPECT_FALSE((RemoteCommand{verb, QString()}.startsCopy()));
}

} // namespace
