#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimer>

class QSystemTrayIcon;
class TfrmTrayMenu;
class TNoteRecords;
class TSkinsAndGroupsData;

// The tray icon and the Control Panel it pops up: the icon shows the
// current group's colour, its hint the number of notes, and a click opens
// the panel beside the icon (or closes the open one).
class TTrayController : public QObject
{
    Q_OBJECT
public:
    // After the panel closed, a click on the icon waits this long before it
    // opens the panel again: the click that closed it must not reopen it.
    static constexpr int PopIntervalMs = 1000;

    TTrayController(TSkinsAndGroupsData &skins, TNoteRecords &records, QObject *parent = nullptr);

    void setControlPanel(TfrmTrayMenu *panel);
    // Shows the icon and starts answering its clicks.
    void start();
    void show();
    void hide();

    // The current group's picture, or the first one, or a plain square.
    void updateIcon();
    // The number of notes, once the panel has been seen.
    void updateHint();
    void panelShown();
    void panelClosed();
    // A second line of the hint: why the last sync failed (empty: none).
    void setSyncProblem(const QString &text);
    QString hint() const;

    void clicked(const QPoint &at);
    // Beside the icon when its rectangle is known (icon), else at the
    // pointer; within the free area of the screen either way.
    void popUpControlPanel(const QPoint &at, const QRect &icon = QRect());
    bool menuMayPop() const { return m_menuMayPop; }
    QSystemTrayIcon *icon() const { return m_tray; }

signals:
    void doubleClicked();

private:
    bool isSecondClickOfADoubleClick();

    TSkinsAndGroupsData &m_skins;
    TNoteRecords &m_records;
    TfrmTrayMenu *m_panel = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    QTimer m_popTimer;
    QElapsedTimer m_lastTrigger;
    bool m_menuMayPop = true;
    bool m_panelShownOnce = false;
    // The hint's first line: how to open the menu, then the number of notes.
    QString m_hint;
    QString m_syncProblem;
    void applyHint();
};
