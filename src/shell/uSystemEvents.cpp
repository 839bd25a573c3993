/*
 * Gathers the notices of the desktop and the system into the signals of one object, and decides
 * which of two backends holds the global hotkeys. start() makes the sources, and registerHotKeys()
 * has an effect only after it. In a Wayland session the portal's state steers the choice: while it
 * is probing, binding or bound the X grab stays released, otherwise the grab takes over, and
 * m_grabbed records that. A failed registration leaves its reason in the hotkey's record, from
 * which TellHotKeyFailures() takes its messages.
 */
#include "shell/uSystemEvents.h"

#include "files/uSettings.h"
#include "i18n/uLanguage.h"
#include "platform/uClockChange.h"
#include "platform/uCompositor.h"
#include "platform/uGlobalHotKeys.h"
#include "platform/uPortalHotKeys.h"
#include "platform/uPowerEvents.h"
#include "platform/uPrompt.h"
#include "shell/uCommands.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSessionManager>
#include <QStandardPaths>

namespace {
// Section and key together address the mark that the fallback notice was shown. With either one
// changed, the notice would appear once more.
constexpr auto NoticeSection = "TDudodiRedurMainForm";
constexpr auto FallbackNoticeKey = "HotKeysFallbackNotice_Shown";

struct PortalName
{
    THotKeyCommand command;
    const char *name; // as the command line spells the command
    const char *labelKey;
    const char *label;
};

// Rows are found by their command, so their order is free. The names must match the options
// spelled out in the text of TellHotKeysFallbackOnce().
constexpr PortalName PortalNames[] = {
    { THotKeyCommand::NewNote, "new-note", "LBL_HKCREATENEWNOTE", "Create new note:" },
    { THotKeyCommand::SearchNotes, "search", "LBL_HKSEARCHNOTES", "Search notes:" },
    { THotKeyCommand::ShowAllNotes, "show-all", "LBL_HKSHOWNOTES", "Show notes:" },
    { THotKeyCommand::HideAllNotes, "hide-all", "LBL_HKHIDENOTES", "Hide notes:" },
};

QString infoCaption()
{
    return QStringLiteral("QZ7 DudodiRedur ")
            + LangText(QStringLiteral("captions"), QStringLiteral("CPT_INFO"),
                       QStringLiteral("Information"));
}
} // namespace

TSystemEvents::TSystemEvents(bool compositing, QObject *parent)
    : QObject(parent), m_compositing(compositing)
{
}

void TSystemEvents::start()
{
    // A second run would make and connect every source again, and each event would arrive twice.
    if (started())
        return;
    m_hotKeys = new TGlobalHotKeys(this);
    connect(m_hotKeys, &TGlobalHotKeys::activated, this, &TSystemEvents::hotKey);
    if (TPortalHotKeys::isWaylandSession())
        startPortal();
    m_power = new TPowerEvents(this);
    connect(m_power, &TPowerEvents::suspending, this, &TSystemEvents::suspending,
            Qt::DirectConnection);
    connect(m_power, &TPowerEvents::resumed, this, &TSystemEvents::resumed, Qt::DirectConnection);
    m_clockChange = new TClockChange(this);
    connect(m_clockChange, &TClockChange::clockChanged, this, &TSystemEvents::clockChanged);
    m_compositorWatch = new TCompositorWatch(m_compositing, this);
    connect(m_compositorWatch, &TCompositorWatch::compositingChanged, this,
            &TSystemEvents::compositingChanged);
    // Direct, so that the receivers can save while Qt is still handling the session manager's
    // request; queued, the signal would come after it.
    connect(
            qApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager &) { emit commitDataRequested(); }, Qt::DirectConnection);
}

// A portal that is unavailable from the start is reported through the event loop. That leaves the
// caller time to call registerHotKeys() right after start(); reported at once,
// portalStateChanged() would find no hotkeys wanted and return before hotKeysFellBack().
void TSystemEvents::startPortal()
{
    m_portal = new TPortalHotKeys(QDBusConnection::sessionBus(), this);
    connect(m_portal, &TPortalHotKeys::activated, this, &TSystemEvents::hotKey);
    connect(m_portal, &TPortalHotKeys::stateChanged, this, &TSystemEvents::portalStateChanged);
    connect(m_portal, &TPortalHotKeys::boundTriggersChanged, this,
            &TSystemEvents::desktopHotKeysChanged);
    // Without a session bus it is unavailable from the start: the X grab
    // takes the hotkeys, and the user hears of it as of a missing portal.
    if (m_portal->state() == TPortalHotKeys::TState::Unavailable)
        QMetaObject::invokeMethod(this, &TSystemEvents::portalStateChanged, Qt::QueuedConnection);
}

// Probing and Binding count as in charge although nothing is bound yet, so the X grab is not taken
// only to be released when the portal answers.
bool TSystemEvents::portalInCharge() const
{
    if (!m_portal)
        return false;
    switch (m_portal->state()) {
    case TPortalHotKeys::TState::Probing:
    case TPortalHotKeys::TState::Binding:
    case TPortalHotKeys::TState::Bound:
        return true;
    case TPortalHotKeys::TState::Unavailable:
    case TPortalHotKeys::TState::Refused:
    case TPortalHotKeys::TState::Lost:
        break;
    }
    return false;
}

// Moves the hotkeys between the portal and the X grab. From Probing to Unavailable, the grab is
// taken and hotKeysFellBack() goes out; from Bound to Lost, the grab is taken silently, and back
// at Binding it is released again.
void TSystemEvents::portalStateChanged()
{
    emit desktopHotKeysChanged();
    // Let go for the settings dialog: its Close registers them again.
    if (!m_hotKeysWanted || !m_settings)
        return;
    if (portalInCharge()) {
        if (m_grabbed)
            m_hotKeys->unregisterAll();
        m_grabbed = false;
        return;
    }
    // registerHotKeys() may have taken the grab already, with the portal not in charge; then only
    // the notice is left to give.
    if (!m_grabbed) {
        registerOn(*m_hotKeys, *m_settings);
        m_grabbed = true;
    }
    // A portal that went away will most likely come back (a restarted
    // desktop service): the X grab stands in without a word.
    if (m_portal->state() != TPortalHotKeys::TState::Lost)
        emit hotKeysFellBack();
}

bool TSystemEvents::desktopManagesHotKeys() const
{
    // Narrower than portalInCharge(): while the portal is still probing or binding, both this and
    // desktopRefusedHotKeys() are false.
    return m_portal && m_portal->state() == TPortalHotKeys::TState::Bound;
}

bool TSystemEvents::desktopRefusedHotKeys() const
{
    return m_portal && m_portal->state() == TPortalHotKeys::TState::Refused;
}

QHash<int, QString> TSystemEvents::desktopTriggers() const
{
    return m_portal ? m_portal->boundTriggers() : QHash<int, QString>();
}

void TSystemEvents::askDesktopForHotKeys()
{
    if (m_portal)
        m_portal->bindAgain();
}

void TSystemEvents::registerHotKeys(TSettingsService &settings)
{
    // Before start() there is no backend, and the call is dropped whole: nothing is remembered for
    // later.
    if (!m_hotKeys)
        return;
    // Kept for portalStateChanged(), which registers again when the portal drops out. The service
    // must therefore stay alive until unregisterHotKeys() at least.
    m_settings = &settings;
    m_hotKeysWanted = true;
    if (m_portal) {
        // The portal always learns the set, so that it can bind it when it
        // comes (back); it answers for the hotkeys only while in charge.
        // The descriptions follow the language the user may have switched.
        for (const PortalName &n : PortalNames)
            m_portal->describe(int(n.command), QLatin1String(n.name),
                               HotKeyDescription(int(n.command)));
        registerOn(*m_portal, settings);
        if (portalInCharge()) {
            if (m_grabbed)
                m_hotKeys->unregisterAll();
            m_grabbed = false;
            return;
        }
    }
    registerOn(*m_hotKeys, settings);
    m_grabbed = true;
}

void TSystemEvents::registerOn(THotKeyBackend &backend, TSettingsService &settings)
{
    // A combination the desktop refused counts as none until the next
    // registration, and carries why; the file keeps what the user chose.
    settings.applyUnsaved([&backend](TSettingsSnapshot &current) {
        // Hotkey ids count from 1: the holder at index 0 goes to the backend as id 1.
        for (int i = 0; i < int(current.hotKeys.size()); ++i) {
            THotKeyHolder &h = current.hotKeys[size_t(i)];
            h.ErrorText.clear();
            // The id is given up as well, so that a combination registered earlier does not stay
            // active after the user removed it.
            if (h.ShortCut == 0) {
                backend.unregisterHotKey(i + 1);
                continue;
            }
            if (!backend.registerHotKey(i + 1, h.Key, h.Modifiers)) {
                // Only the combination is zeroed; ShortCutText stays, so the message can still
                // name what was refused.
                h.ShortCut = 0;
                h.ErrorText = LangText(QStringLiteral("messages"),
                                       QStringLiteral("MSG_UNABLETOASSIGNHOTKEY"),
                                       QStringLiteral("Unable to assgn hotkey:"))
                        + QStringLiteral(" (") + h.ShortCutText + u')';
            }
        }
    });
}

void TSystemEvents::unregisterHotKeys()
{
    // With this cleared, a portal that changes its state meanwhile makes portalStateChanged()
    // return early instead of grabbing the hotkeys again.
    m_hotKeysWanted = false;
    m_grabbed = false;
    if (m_hotKeys)
        m_hotKeys->unregisterAll();
    if (m_portal)
        m_portal->unregisterAll();
}

void TellHotKeyFailures(const THotKeys &hotKeys, IPrompt &prompt, QWidget *owner)
{
    const QString caption = infoCaption();
    for (const THotKeyHolder &h : hotKeys) {
        if (!h.ErrorText.isEmpty())
            prompt.notice(owner, caption, h.ErrorText);
    }
}

bool TellHotKeysFallbackOnce(TSettingsService &settings, IPrompt &prompt, QWidget *owner)
{
    const QString section = QLatin1String(NoticeSection);
    const QString key = QLatin1String(FallbackNoticeKey);
    if (settings.text(section, key) == QLatin1String("True"))
        return false;
    // The mark is set before the notice opens, so a call arriving while it is still on the screen
    // already returns false.
    settings.write(TSettingsChanges().setText(section, key, QStringLiteral("True")));
    // The command a desktop shortcut runs: the program's name where the
    // search path finds it, its whole path otherwise.
    const QString program = QCoreApplication::applicationFilePath();
    const QString name = QFileInfo(program).fileName();
    // The bare name serves only if the search path leads to this very file. If it finds another
    // copy first, or none, the shortcut needs the whole path.
    const QString command = QStandardPaths::findExecutable(name) == program ? name : program;
    prompt.notice(owner, infoCaption(),
                  LangText(QStringLiteral("messages"), QStringLiteral("MSG_HOTKEYSDESKTOPFALLBACK"),
                           QStringLiteral("The desktop does not give QZ7 DudodiRedur system-wide "
                                          "hotkeys, so they work only while one of its windows "
                                          "has the focus. To have them everywhere, add keyboard "
                                          "shortcuts in the desktop's settings that run \"%1 "
                                          "--new-note\", \"%1 --search\", \"%1 --show-all\" "
                                          "or \"%1 --hide-all\"."))
                          .arg(command));
    return true;
}

// Turns the label "Create new note:" into "Create new note". An id without a row in PortalNames
// gives an empty string.
QString HotKeyDescription(int id)
{
    for (const PortalName &n : PortalNames) {
        if (int(n.command) != id)
            continue;
        QString text = LangText(QStringLiteral("labels"), QLatin1String(n.labelKey),
                                QLatin1String(n.label))
                               .trimmed();
        // The colon is the last character only after the first trim; the second trim removes a
        // blank that stood before it, as in "Notes :".
        if (text.endsWith(u':'))
            text.chop(1);
        return text.trimmed();
    }
    return {};
}
