/*
 * Gathers the system's notices in one object: start() creates the watchers as children of this
 * object and relays their signals as its own, so receivers connect here and not to the sources.
 * Hotkeys need a second step, registerHotKeys, which does nothing before start() because the
 * grabbing object doesn't exist yet. Refusals are written into the settings snapshot, where
 * TellHotKeyFailures finds them.
 */
#include "shell/uSystemEvents.h"

#include "files/uSettings.h"
#include "i18n/uLanguage.h"
#include "platform/uClockChange.h"
#include "platform/uCompositor.h"
#include "platform/uGlobalHotKeys.h"
#include "platform/uPowerEvents.h"
#include "platform/uPrompt.h"

#include <QGuiApplication>
#include <QSessionManager>

TSystemEvents::TSystemEvents(bool compositing, QObject *parent)
    : QObject(parent), m_compositing(compositing)
{
}

void TSystemEvents::start()
{
    // A second run would create a second set of watchers and relay the notices twice.
    if (started())
        return;
    m_hotKeys = new TGlobalHotKeys(this);
    connect(m_hotKeys, &TGlobalHotKeys::activated, this, &TSystemEvents::hotKey);
    m_power = new TPowerEvents(this);
    // Direct, so the relayed signal goes out before the notice returns to its sender; a queued one
    // would wait for the event loop.
    connect(m_power, &TPowerEvents::suspending, this, &TSystemEvents::suspending,
            Qt::DirectConnection);
    connect(m_power, &TPowerEvents::resumed, this, &TSystemEvents::resumed, Qt::DirectConnection);
    m_clockChange = new TClockChange(this);
    connect(m_clockChange, &TClockChange::clockChanged, this, &TSystemEvents::clockChanged);
    m_compositorWatch = new TCompositorWatch(m_compositing, this);
    connect(m_compositorWatch, &TCompositorWatch::compositingChanged, this,
            &TSystemEvents::compositingChanged);
    // The session manager is passed by reference and is meant for use during the signal, hence the
    // direct call; receivers get no access to it.
    connect(
            qApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager &) { emit commitDataRequested(); }, Qt::DirectConnection);
}

void TSystemEvents::registerHotKeys(TSettingsService &settings)
{
    if (!m_hotKeys)
        return;
    // A combination the desktop refused counts as none until the next
    // registration, and carries why; the file keeps what the user chose.
    settings.applyUnsaved([this](TSettingsSnapshot &current) {
        // Ids start at 1: the entry at index 0 is grabbed as id 1, so a receiver of hotKey(id)
        // finds its entry at id - 1.
        for (int i = 0; i < int(current.hotKeys.size()); ++i) {
            THotKeyHolder &h = current.hotKeys[size_t(i)];
            // Cleared before the test for a combination, so an entry without one doesn't keep an
            // old reason and get reported again.
            h.ErrorText.clear();
            if (h.ShortCut == 0)
                continue;
            if (!m_hotKeys->registerHotKey(i + 1, h.Key, h.Modifiers)) {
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
    if (m_hotKeys)
        m_hotKeys->unregisterAll();
}

void TellHotKeyFailures(const THotKeys &hotKeys, IPrompt &prompt, QWidget *owner)
{
    const QString caption = QStringLiteral("QZ7 DudodiRedur ")
            + LangText(QStringLiteral("captions"), QStringLiteral("CPT_INFO"),
                       QStringLiteral("Information"));
    // Relies on registerHotKeys having run on these records: an empty ErrorText means granted or
    // not set.
    for (const THotKeyHolder &h : hotKeys) {
        if (!h.ErrorText.isEmpty())
            prompt.notice(owner, caption, h.ErrorText);
    }
}
