/*
 * Carries out the sync options of the command line in a short-lived process and turns each outcome
 * into an exit code. run() picks the command. The instance lock decides who acts: when
 * tryBecomeFirstInstance() succeeds no other copy is running, so setup() writes the settings
 * itself and syncNow() gives up; otherwise the request goes to the running copy through
 * sendCommand(). applySetup() serves both routes of a setup, and encodeSetup() and decodeSetup()
 * must agree on the form used between the processes. Whoever wins the lock has to release it on
 * each way out.
 */
#include "shell/uSyncCommandLine.h"

#include "files/uFilesAndPaths.h"
#include "files/uKeyring.h"
#include "files/uSettings.h"
#include "files/uSyncSetup.h"
#include "platform/uSecretInput.h"

#include <QDir>
#include <QFileInfo>

namespace SyncCommandLine {

namespace {
// A running copy's reply carries these same codes, and they become this process's exit code
// unchanged.
constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

int say(std::FILE *to, const QString &programName, const QString &text, int code)
{
    std::fprintf(to, "%s: %s\n", qPrintable(programName), qPrintable(text));
    return code;
}

int setup(const QStringList &values, TSingleInstance &instance, const QString &programName,
          std::FILE *in, std::FILE *err)
{
    // value() gives an empty string for a missing entry, so a missing user name is refused below.
    // Only an absent folder becomes "Notes"; one given as an empty string goes to cleanFolder() as
    // it is.
    TSetup wanted { values.value(0), values.value(1), values.value(2, QStringLiteral("Notes")) };
    const std::optional<QString> folder = SyncSetup::cleanFolder(wanted.folder);
    if (SyncSetup::checkServerUrl(wanted.url) == SyncSetup::TServerCheck::Invalid
        || wanted.user.trimmed().isEmpty() || !folder)
        return say(err, programName,
                   QStringLiteral("--sync-setup needs an http or https address, a user name "
                                  "and a folder on the server"),
                   ExitUsage);
    wanted.folder = *folder;

    // Read before the instance lock is taken: a program started while the
    // user types must find the lock free.
    const std::optional<QString> password = SecretInput::readLine(
            in, err, QStringLiteral("Password for %1: ").arg(wanted.user.trimmed()));
    if (!password || password->isEmpty())
        return say(err, programName, QStringLiteral("no password on standard input"), ExitFailed);

    // Without a running copy the settings are written here: into the
    // profile's file, which exists once the program has run.
    const bool running = !instance.tryBecomeFirstInstance();
    const QString settingsFile = ComputePaths().SettingsFile;
    if (!running && !QFileInfo::exists(settingsFile)) {
        instance.release();
        return say(err, programName,
                   QStringLiteral("QZ7 DudodiRedur has not run with this profile yet; start "
                                  "it once, then set sync up"),
                   ExitFailed);
    }
    // Stored before sync is turned on, so a keyring failure leaves the settings untouched. This
    // process does it on both routes, which keeps the password out of the command sent to a
    // running copy.
    if (!storePassword(nullptr, *password)) {
        instance.release();
        return say(err, programName,
                   QStringLiteral("no keyring answered, so the password could not be stored "
                                  "(it is never kept in the settings file); sync needs the "
                                  "desktop's keyring (a Secret Service)"),
                   ExitFailed);
    }
    // Only a warning: the returned code is dropped and the setup goes on.
    if (SyncSetup::checkServerUrl(wanted.url) == SyncSetup::TServerCheck::Plain)
        say(err, programName,
            QStringLiteral("warning: without https the password and the notes travel "
                           "unencrypted"),
            ExitOk);

    TInstanceReply reply;
    if (running) {
        const std::optional<TInstanceReply> answer =
                instance.sendCommand({ QStringLiteral("sync-setup"), encodeSetup(wanted) });
        if (!answer)
            return say(err, programName,
                       QStringLiteral("the running QZ7 DudodiRedur does not answer"), ExitFailed);
        reply = *answer;
    } else {
        // The lock is still held while the file is read and written, so that a copy starting now
        // does not take itself for the first.
        TSettingsService settings(settingsFile);
        settings.reload();
        reply = applySetup(settings, wanted);
        instance.release();
    }
    if (reply.exitCode != ExitOk)
        return say(err, programName, reply.message, reply.exitCode);
    return ExitOk;
}

int syncNow(TSingleInstance &instance, const QString &programName, std::FILE *out, std::FILE *err)
{
    // Getting the lock proves that nobody is there to ask; it is given back at once so that the
    // program can be started.
    if (instance.tryBecomeFirstInstance()) {
        instance.release();
        return say(err, programName,
                   QStringLiteral("QZ7 DudodiRedur is not running; --sync-now asks the "
                                  "running program to sync, so start it first"),
                   ExitFailed);
    }
    const std::optional<TInstanceReply> reply =
            instance.sendCommand({ QStringLiteral("sync-now"), QString() }, 15000, SyncNowReplyMs);
    if (!reply)
        return say(err, programName, QStringLiteral("the running QZ7 DudodiRedur does not answer"),
                   ExitFailed);
    // Success goes to `out` and failures to `err`, so the two can be redirected apart.
    if (reply->exitCode == ExitOk) {
        if (!reply->message.isEmpty())
            say(out, programName, reply->message, ExitOk);
        return ExitOk;
    }
    return say(err, programName, reply->message, reply->exitCode);
}
} // namespace

QString encodeSetup(const TSetup &setup)
{
    return QStringList { setup.url, setup.user, setup.folder }.join(u'\n');
}

std::optional<TSetup> decodeSetup(const QString &argument)
{
    // split() keeps empty parts, so "a\n\nc" still makes three lines and its empty user is left
    // for applySetup() to refuse, while a line break inside a field makes four and is rejected
    // here.
    const QStringList lines = argument.split(u'\n');
    if (lines.size() != 3)
        return std::nullopt;
    return TSetup { lines.at(0), lines.at(1), lines.at(2) };
}

TInstanceReply applySetup(TSettingsService &settings, const TSetup &setup)
{
    // Checked again although setup() did so: on the running copy's side the values come from
    // another process. The test for a line break in the user name is made only here.
    const std::optional<QString> folder = SyncSetup::cleanFolder(setup.folder);
    if (SyncSetup::checkServerUrl(setup.url) == SyncSetup::TServerCheck::Invalid
        || setup.user.trimmed().isEmpty() || setup.user.contains(u'\n') || !folder)
        return { ExitUsage, QStringLiteral("the sync setup is not valid") };
    const TSettingsChanges changes = SyncSetup::setupChanges(
            setup.url, setup.user, *folder, settings.current().sync.IntervalMinutes);
    if (!settings.write(changes))
        return { ExitFailed,
                 QStringLiteral("the settings could not be written to %1")
                         .arg(QDir::toNativeSeparators(settings.fileName())) };
    return {};
}

bool storePassword(IPasswordKeyring *keyring, const QString &password)
{
    return TKeyringPassword(Keyring::SyncPasswordKey, keyring).store(password);
}

QString statusText(const TSyncSettings &sync)
{
    QString text;
    if (sync.runs())
        text = QStringLiteral("sync: on, %1 as %2, folder %3, every %4 min\n")
                       .arg(sync.ServerUrl, sync.User, sync.Folder)
                       .arg(sync.IntervalMinutes);
    else if (!sync.ServerUrl.isEmpty())
        text = QStringLiteral("sync: off (set up for %1 as %2)\n").arg(sync.ServerUrl, sync.User);
    else
        text = QStringLiteral("sync: off (not set up)\n");
    if (!sync.LastResultTime.isValid())
        return text + QStringLiteral("last sync: never\n");
    return text
            + QStringLiteral("last sync: %1 at %2: %3\n")
                      .arg(sync.LastResultOk ? QStringLiteral("ok") : QStringLiteral("failed"),
                           sync.LastResultTime.toLocalTime().toString(Qt::ISODate),
                           sync.LastResult);
}

int run(const QString &name, const QStringList &values, TSingleInstance &instance,
        const QString &programName, std::FILE *in, std::FILE *out, std::FILE *err)
{
    if (name == QLatin1String("sync-setup"))
        return setup(values, instance, programName, in, err);
    if (name == QLatin1String("sync-now"))
        return syncNow(instance, programName, out, err);
    if (name == QLatin1String("sync-status")) {
        // Read straight from the settings file without touching the lock, so it works beside a
        // running copy. fputs() takes the text as it is: it has its own line ends and no program
        // name in front.
        std::fputs(qPrintable(statusText(ReadSyncSettings(ComputePaths().SettingsFile))), out);
        return ExitOk;
    }
    return say(err, programName, QStringLiteral("unknown command '%1'").arg(name), ExitUsage);
}

} // namespace SyncCommandLine
