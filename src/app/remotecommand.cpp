// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/remotecommand.h"

#include "settings/colormanager.h"
#include "settings/visualizermode.h"

#include <QStringList>

#include <array>

namespace {

using Verb = RemoteCommand::Verb;

// One row serves the option parser, the request line and the help text, so a verb's spelling
// cannot differ between them. A non-null value means that an argument is required, both on the
// command line and in a request.
struct VerbName {
    Verb verb;
    const char *name;  // the option without its dashes, and the word on the socket
    const char *value; // what the option takes, or nullptr
    const char *help;  // nullptr: not an option (a plain launch's request)
};

// The order is the order of the help text and of the list in error messages. The first row is also
// what nameOf() falls back to, so activate has to stay in front.
constexpr std::array verbs{
    VerbName{Verb::activate, "activate", nullptr, nullptr},
    VerbName{Verb::show, "show", nullptr, "Start the visualizer and show the strip."},
    VerbName{Verb::hide, "hide", nullptr, "Stop the visualizer: no strip, no capture."},
    VerbName{Verb::toggle, "toggle", nullptr, "Hide the strip if it shows, show it if not."},
    VerbName{Verb::mode, "mode", "NAME", "Draw this style (see Styles)."},
    VerbName{Verb::nextMode, "next-mode", nullptr, "Draw the next style in the preferences window's order."},
    VerbName{Verb::preset, "preset", "NAME|NUMBER", "Colour with this preset (see Presets)."},
    VerbName{Verb::preferences, "preferences", nullptr, "Open the preferences window."},
    VerbName{Verb::quit, "quit", nullptr, "End the running copy; returns once it has ended."},
    VerbName{Verb::status, "status", nullptr, "Print the running copy's state as one JSON object."},
};

// Longer names do not fit the copy's short request line.
constexpr int maxArgumentLength = 200;

// Returns a reference into the table, so a verb without a row gets the first one rather than
// nothing.
const VerbName &nameOf(Verb verb)
{
    for (const VerbName &entry : verbs) {
        if (entry.verb == verb)
            return entry;
    }
    return verbs.front();
}

// The match is exact, including case. It finds activate as well, which a request may name though
// the command line may not.
const VerbName *verbNamed(QStringView name)
{
    for (const VerbName &entry : verbs) {
        if (name == QLatin1String(entry.name))
            return &entry;
    }
    return nullptr;
}

// Rows without help count as unknown here, so "--activate" is refused like a misspelt option.
const VerbName *optionNamed(QStringView name)
{
    const VerbName *entry = verbNamed(name);
    return entry && entry->help ? entry : nullptr;
}

QString optionList()
{
    QStringList options;
    for (const VerbName &entry : verbs) {
        if (entry.help)
            options << QStringLiteral("--%1").arg(QLatin1String(entry.name));
    }
    return options.join(QStringLiteral(", "));
}

// Lists the built-in presets only: no store is consulted, so presets that the user added do not
// appear.
QString builtInPresetList()
{
    return preset_name::list(ColorManager::builtInPresets());
}

// A command's argument as the running copy takes it, or why it cannot be.
QString checkArgument(RemoteCommand &command)
{
    // Only mode and preset are checked; for the other verbs the argument is left as it came, which
    // is empty.
    const QString given = command.argument.trimmed();
    if (command.verb == Verb::mode) {
        if (given.isEmpty())
            return QStringLiteral("--mode wants a style (styles: %1)").arg(visualizer_mode::nameList());
        // The style is resolved in this process and replaced by its raw value, so the request
        // carries one spelling whichever accepted name was typed.
        const std::optional<VisualizerMode> mode = visualizer_mode::fromName(given);
        if (!mode)
            return visualizer_mode::unknownNameError(given);
        command.argument = visualizer_mode::rawValue(*mode);
    } else if (command.verb == Verb::preset) {
        if (given.isEmpty())
            return QStringLiteral("--preset wants a preset's name or number (presets: %1)").arg(builtInPresetList());
        // Only the form is checked, not whether such a preset exists, since that depends on the
        // stored list. A newline has to be refused because it ends the request line. The length
        // counts UTF-16 units, before the conversion to UTF-8.
        if (given.size() > maxArgumentLength || given.contains(u'\n'))
            return QStringLiteral("--preset wants a name on one line of at most %1 characters").arg(maxArgumentLength);
        command.argument = given;
    }
    return QString();
}

// "a, b, c" broken after commas into lines of at most width characters, each indented.
QString wrapped(const QString &list, int indent, int width = 79)
{
    const QString margin(indent, u' ');
    QString text = margin;
    qsizetype lineLength = indent;
    const QStringList items = list.split(QStringLiteral(", "));
    for (qsizetype i = 0; i < items.size(); ++i) {
        // The comma belongs to its item, so it counts towards the width and never starts a line.
        const QString item = items[i] + (i + 1 < items.size() ? QStringLiteral(",") : QString());
        // The 1 is the space before the item. At width 79, a line of 6 characters takes an item of
        // 72 (6 + 1 + 72 = 79), while one of 73 moves to the next line. The first condition keeps
        // an item longer than the width from leaving an empty line before it.
        if (lineLength > indent && lineLength + 1 + item.size() > width) {
            text += u'\n' + margin;
            lineLength = indent;
        } else if (lineLength > indent) {
            text += u' ';
            ++lineLength;
        }
        text += item;
        lineLength += item.size();
    }
    return text + u'\n';
}

} // namespace

// Gives "show\n" for a verb alone and "preset 3\n" with an argument. The newline ends the request,
// which is why checkArgument() lets none into a preset name.
QByteArray RemoteCommand::line() const
{
    QByteArray text(nameOf(verb).name);
    if (!argument.isEmpty())
        text += ' ' + argument.toUtf8();
    return text + '\n';
}

// Reverses line(), but expects the newline to be gone already: "show\n" would match no verb.
std::optional<RemoteCommand> RemoteCommand::fromLine(const QByteArray &line)
{
    const QString text = QString::fromUtf8(line);
    const qsizetype space = text.indexOf(u' ');
    // Without a space the index is -1, and left() then returns the whole text.
    const VerbName *entry = verbNamed(QStringView(text).left(space));
    if (!entry)
        return std::nullopt;
    // Only the first space separates, so a preset name may itself contain spaces.
    const QString argument = space < 0 ? QString() : text.mid(space + 1);
    // Refuses both mismatches: "mode" lacks the argument it needs, and "show x" has one that show
    // does not take.
    if ((entry->value != nullptr) == argument.isEmpty())
        return std::nullopt;
    return RemoteCommand{entry->verb, argument};
}

// Tells what to do when no copy runs: these three have nothing to act on then, and every other
// verb goes on to launch one.
bool RemoteCommand::startsCopy() const
{
    return verb != Verb::hide && verb != Verb::quit && verb != Verb::status;
}

// For these verbs a launch that becomes the running copy changes its store before the delegate
// starts.
bool RemoteCommand::changesSetting() const
{
    return verb == Verb::mode || verb == Verb::nextMode || verb == Verb::preset;
}

// Takes the commands out of argv and moves the other words down in place, so that argc and argv
// can go on to Qt. The first error ends the scan and drops the words not yet read.
ProgramArguments takeProgramArguments(int &argc, char *argv[])
{
    ProgramArguments result;
    std::optional<RemoteCommand> found;
    int kept = 1;
    for (int i = 1; i < argc && result.error.isEmpty(); ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (!argument.startsWith(QLatin1String("--"))) {
            // Words without two dashes, such as "-platform" and its value, stay for Qt. kept never
            // passes i, so the slot overwritten has already been read.
            argv[kept++] = argv[i];
            continue;
        }
        const qsizetype equals = argument.indexOf(u'=');
        // For "--mode=x" the equals sign is at 6, so 4 characters after the dashes are taken:
        // "mode". Without one, -1 takes the rest.
        const VerbName *entry = optionNamed(QStringView(argument).mid(2, equals < 0 ? -1 : equals - 2));
        if (!entry) {
            result.error = QStringLiteral("unknown option '%1' (commands: %2)").arg(argument, optionList());
        } else if (found) {
            result.error = QStringLiteral("one command at a time, not --%1 and --%2")
                               .arg(QLatin1String(nameOf(found->verb).name), QLatin1String(entry->name));
        } else if (!entry->value && equals >= 0) {
            result.error = QStringLiteral("--%1 takes no value").arg(QLatin1String(entry->name));
        } else {
            RemoteCommand command{entry->verb, QString()};
            // "--mode=" and a final "--mode" both leave the argument empty, which checkArgument()
            // turns into an error. Otherwise the next word is the value, even one that begins with
            // dashes.
            if (equals >= 0)
                command.argument = argument.mid(equals + 1);
            else if (entry->value && i + 1 < argc)
                command.argument = QString::fromLocal8Bit(argv[++i]);
            result.error = checkArgument(command);
            found = command;
        }
    }
    // Words were only removed, so the terminating null goes no further than the one argv already
    // had.
    argc = kept;
    argv[argc] = nullptr;
    if (found)
        result.command = *found;
    return result;
}

QString programHelp()
{
    QString text = QStringLiteral(
        "Usage: sonolume [COMMAND]\n\n"
        "Draws what the computer plays (or the microphone) into a thin strip at the\n"
        "bottom of the screen. The tray icon, or a right click on the strip, starts and\n"
        "stops it and opens the preferences, where every setting lives.\n\n"
        "Started again while it runs, sonolume brings the strip back and opens the\n"
        "preferences. Started with a command, it hands the command to the copy that\n"
        "runs, and exits once that copy has carried it out: bind commands to keys, or\n"
        "use them in scripts. A change made so is stored as one made in the preferences.\n\n"
        "Commands:\n");
    for (const VerbName &entry : verbs) {
        if (!entry.help)
            continue;
        QString option = QStringLiteral("--%1").arg(QLatin1String(entry.name));
        if (entry.value)
            option += QStringLiteral(" %1").arg(QLatin1String(entry.value));
        // The negative width pads on the right to 20 columns. "--preset NAME|NUMBER" fills them
        // exactly; a longer option would push its help text out of line.
        text += QStringLiteral("  %1 %2\n").arg(option, -20).arg(QLatin1String(entry.help));
    }
    text += QStringLiteral(
        "With no copy running, --hide and --quit start nothing, --status prints\n"
        "{\"running\": false} and exits with status 3, and the other commands start one\n"
        "(with the change made).\n\n"
        "Styles, by name or by the label the preferences window shows, in any case:\n");
    text += wrapped(visualizer_mode::nameList(), 2);
    text += QStringLiteral("Presets, by name in any case or by number:\n");
    text += wrapped(builtInPresetList(), 2);
    text += QStringLiteral(
        "\nExit status: 0 done; 1 the running copy did not answer; 2 a mistake in the\n"
        "command, such as an unknown style or preset; 3 no copy runs (--status).\n\n"
        "  -h, --help     Show this help and exit.\n"
        "  -v, --version  Show the version and exit.\n");
    return text;
}
