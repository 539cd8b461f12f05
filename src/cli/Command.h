#pragma once

#include <QCommandLineParser>
#include <QString>

#include <optional>

namespace cli {

// What a command needs of Qt to run.
enum class Application {
    Core,      // reads and writes files only
    Offscreen, // draws texts, which takes a GUI application: on the offscreen platform, no display
    Desktop,   // the session's own display: its screens and its wallpaper
};

// One command of the program ("batch", "follow", …): its options, its help and its run. What every
// command shares (parsing, --help, saying a usage error, the application) is runCommandLine's.
class Command {
public:
    Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;
    virtual ~Command() = default;

    // The word that starts it ("batch"); empty for the program's own options (--hardware).
    virtual QString name() const = 0;
    // Its description, arguments and options, after the --help that every command has.
    virtual void describe(QCommandLineParser& parser) const = 0;
    // The parsed options' values, read before anything is tried (a display looked for, a file
    // read): the exit status of a usage error, or nothing when the command can run.
    virtual std::optional<int> readOptions(const QCommandLineParser& parser);
    virtual Application application(const QCommandLineParser& parser) const;
    // What --help shows: the parser's own help, with the program's name.
    virtual QString help(const QCommandLineParser& parser) const;
    // Does what the command line asks; the exit status.
    virtual int run(const QCommandLineParser& parser) = 0;

    // Says the usage is wrong and where the help is; the exit status for it, 2.
    int usageError(const QString& text) const;

protected:
    // "murello-wallpaper batch", as the user types it.
    QString commandLine() const;
};

} // namespace cli
