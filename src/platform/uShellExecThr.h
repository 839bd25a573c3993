#pragma once

#include <QString>

#include <functional>

class IPrompt;

enum class TShellExecuteMode {
    // A web address, mailto: address, document, folder or file link, opened
    // with the desktop's default handler.
    Open,
    // The whole text is one file name: an executable file is started, anything
    // else is opened as in Open.
    ExecProgram,
};

// What a request turns into once its text has been looked at. Worked out
// without starting anything, so the rules can be tried on their own.
struct TShellTarget
{
    enum class Kind {
        Ignore, // a scheme we do not hand on: nothing happens, nothing is shown
        OpenWithHandler, // argument goes to xdg-open as its one argument
        StartProgram, // argument is an executable file, started without a shell
        NotFound, // nothing there: "File execution error"
        LinkedFileNotFound, // a file link whose file and folder are both gone
    };
    Kind kind = Kind::Ignore;
    QString argument;
};

// The shell-open worker: opens programs, documents, folders and links off the
// user-interface thread. One short-lived thread per request, owned by the
// worker's list of requests; stopAll() ends them as the program ends.
//
// The text never passes through a shell: a target is handed to xdg-open as
// its single argument, and a program is started by its file name with no
// arguments, so "http://x.example/$(rm -rf ~)" is just an address.
class TShellExecuteThread
{
public:
    // Marker after the full path in the target of a link to a file.
    static constexpr auto FileLinkMarker = "|LINK_TO_FILE|";

    // Starts the request with the busy cursor while it runs; failures are
    // reported on the user-interface thread through prompt (message boxes
    // when null), which must outlive the request. Callable from any thread.
    static void start(const QString &target, TShellExecuteMode mode, IPrompt *prompt = nullptr);

    // Test seam: when set, every request is handed to it unchanged instead of
    // being started. An empty function restores normal work.
    static void setRecorder(std::function<void(const QString &target, TShellExecuteMode)> recorder);

    // Ends every request under way and waits for them: a handler that is
    // still running goes on without us. Called once the event loop is over.
    static void stopAll();

    static TShellTarget resolve(const QString &target, TShellExecuteMode mode);

    // The address prefixes that are opened (lower case, in the order they are
    // tested); any other scheme is ignored.
    static const QStringList &openedPrefixes();
};
