/*
 * Keeps one slot per window kind, so that an open window is reused instead of made twice.
 * bringUp() looks in the slot, calls the factory only when it is empty, and hands the result to
 * setWindow(), which watches for the window's end and reports changes through windowChanged.
 * Windows of the manager's own kinds are deleted by it; the others are merely forgotten.
 */
#include "shell/uWindowManager.h"

TWindowManager::TWindowManager(QObject *parent) : QObject(parent) { }

TWindowManager::~TWindowManager()
{
    for (int i = 0; i < KindCount; ++i) {
        QWidget *w = m_windows[size_t(i)];
        if (!w)
            continue;
        // Otherwise the delete below would run the destroyed handler and emit windowChanged from a
        // manager that is itself going away.
        disconnect(w, &QObject::destroyed, this, nullptr);
        if (ownedByManager(TWindowKind(i)))
            delete w;
    }
}

void TWindowManager::setWindow(TWindowKind kind, QWidget *window)
{
    QPointer<QWidget> &slot = m_windows[size_t(kind)];
    if (slot == window)
        return;
    if (slot) {
        // The old window may die after the new one has taken the slot; its handler, still
        // connected, would then empty the slot.
        disconnect(slot, &QObject::destroyed, this, nullptr);
        if (ownedByManager(kind))
            slot->deleteLater();
    }
    slot = window;
    if (window) {
        connect(window, &QObject::destroyed, this, [this, kind] {
            // QPointer is already null here; tell those who follow the kind.
            m_windows[size_t(kind)] = nullptr;
            emit windowChanged(kind);
        });
    }
    emit windowChanged(kind);
}

QWidget *TWindowManager::window(TWindowKind kind) const
{
    return m_windows[size_t(kind)].data();
}

QWidget *TWindowManager::bringUp(TWindowKind kind, const std::function<QWidget *()> &create)
{
    QWidget *w = window(kind);
    if (!w) {
        w = create ? create() : nullptr;
        if (!w)
            return nullptr;
        // Closing the search window only hides it, so its slot stays filled and the next call
        // shows the same window.
        if (ownedByManager(kind) && kind != TWindowKind::Search)
            w->setAttribute(Qt::WA_DeleteOnClose);
        setWindow(kind, w);
    }
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

bool TWindowManager::worksOnDatabase(TWindowKind kind)
{
    switch (kind) {
    case TWindowKind::RecycleBin:
    case TWindowKind::LockDialog:
    case TWindowKind::ReminderDialog:
    case TWindowKind::SendMailDialog:
        return true;
    default:
        return false;
    }
}

bool TWindowManager::databaseDialogOpen() const
{
    for (int i = 0; i < KindCount; ++i) {
        if (worksOnDatabase(TWindowKind(i)) && m_windows[size_t(i)])
            return true;
    }
    return false;
}

void TWindowManager::closeAll()
{
    // The translation editor writes its language file as it closes: it goes
    // before anything it might still read from.
    if (QWidget *editor = window(TWindowKind::Translate))
        editor->close();
    for (int i = 0; i < KindCount; ++i) {
        if (TWindowKind(i) == TWindowKind::Translate)
            continue;
        if (QWidget *w = m_windows[size_t(i)])
            w->close();
    }
}
