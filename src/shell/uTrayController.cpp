#include "shell/uTrayController.h"

#include "appearance/uSkinsAndGroupsData.h"
#include "i18n/uLanguage.h"
#include "panel/fTrayMenu.h"
#include "shell/uPositionPopup.h"
#include "store/uNoteRecords.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QStyleHints>
#include <QSystemTrayIcon>

TTrayController::TTrayController(TSkinsAndGroupsData &skins, TNoteRecords &records, QObject *parent)
    : QObject(parent), m_skins(skins), m_records(records)
{
    m_popTimer.setSingleShot(true);
    m_popTimer.setInterval(PopIntervalMs);
    connect(&m_popTimer, &QTimer::timeout, this, [this] { m_menuMayPop = true; });
    m_tray = new QSystemTrayIcon(this);
    // No panel is known yet, so this shows the first small image or the plain square;
    // setControlPanel() repeats it for the current group.
    updateIcon();
    connect(&m_records, &TNoteRecords::groupCountsChanged, this, &TTrayController::updateHint);
}

void TTrayController::setControlPanel(TfrmTrayMenu *panel)
{
    m_panel = panel;
    updateIcon();
}

void TTrayController::start()
{
    connect(m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                switch (reason) {
                case QSystemTrayIcon::Trigger:
                    if (isSecondClickOfADoubleClick()) {
                        emit doubleClicked();
                        break;
                    }
                    clicked(QCursor::pos());
                    break;
                case QSystemTrayIcon::Context:
                    clicked(QCursor::pos());
                    break;
                case QSystemTrayIcon::DoubleClick:
                    emit doubleClicked();
                    break;
                default:
                    break;
                }
            });
    m_hint = LangText(QStringLiteral("messages"), QStringLiteral("MSG_CLICKTOOPENNOTESMENU"),
                      QStringLiteral("Click to open QZ7 DudodiRedur menu"));
    applyHint();
    m_tray->show();
}

void TTrayController::show()
{
    m_tray->show();
}

void TTrayController::hide()
{
    m_tray->hide();
}

void TTrayController::updateIcon()
{
    QImage icon;
    if (m_panel)
        icon = m_skins.smallImage(m_panel->CurrentGroupImageIndex());
    // Covers both a missing panel and a group whose picture is null.
    if (icon.isNull() && !m_skins.smallImages().isEmpty())
        icon = m_skins.smallImages().first();
    if (icon.isNull()) {
        icon = QImage(16, 16, QImage::Format_ARGB32_Premultiplied);
        icon.fill(QColor(0xF5, 0xE0, 0x6A));
    }
    m_tray->setIcon(QIcon(QPixmap::fromImage(icon)));
}

void TTrayController::updateHint()
{
    if (!m_panelShownOnce)
        return;
    const int count = m_records.noteCount();
    const QString word = count == 1
            ? LangText(QStringLiteral("labels"), QStringLiteral("LBL_TRAYHINTNOTE"),
                       QStringLiteral("note"))
            : LangText(QStringLiteral("labels"), QStringLiteral("LBL_TRAYHINTNOTES"),
                       QStringLiteral("notes"));
    m_hint = QString::number(count) + u' ' + word;
    applyHint();
}

void TTrayController::setSyncProblem(const QString &text)
{
    if (text == m_syncProblem)
        return;
    m_syncProblem = text;
    applyHint();
}

QString TTrayController::hint() const
{
    if (m_syncProblem.isEmpty() || m_hint.isEmpty())
        return m_syncProblem.isEmpty() ? m_hint : m_syncProblem;
    return m_hint + u'\n' + m_syncProblem;
}

void TTrayController::applyHint()
{
    m_tray->setToolTip(hint());
}

void TTrayController::panelShown()
{
    m_panelShownOnce = true;
    updateHint();
}

void TTrayController::panelClosed()
{
    // Starting a running timer restarts it, so the wait counts from the latest close: after
    // closing at 0 ms a click at 300 ms is ignored, one at 1200 ms opens the panel.
    m_popTimer.start();
}

bool TTrayController::isSecondClickOfADoubleClick()
{
    // A StatusNotifierItem host knows no double click: it asks for two
    // activations, which Qt hands on as two single clicks. An XEmbed icon
    // reports the second click of a double click as the double click
    // itself, so two clicks this close together come from such a host.
    const bool second = m_lastTrigger.isValid()
            && m_lastTrigger.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval();
    if (second)
        m_lastTrigger.invalidate();
    else
        m_lastTrigger.start();
    return second;
}

void TTrayController::clicked(const QPoint &at)
{
    // A tray often takes no focus, so a click on the icon need not take the
    // activation from the open panel: the click closes it itself then.
    if (m_panel && m_panel->isVisible()) {
        m_panel->close();
        return;
    }
    // The icon's own rectangle, where the tray tells it, keeps the panel
    // off the icon and off the tray bar.
    if (m_menuMayPop)
        popUpControlPanel(at, m_tray->geometry());
}

void TTrayController::popUpControlPanel(const QPoint &at, const QRect &icon)
{
    if (!m_panel)
        return;
    // The flag is cleared here but tested in clicked(), so a direct caller can open the panel
    // during the wait.
    m_menuMayPop = false;
    // Some trays report no geometry; an empty rectangle at the pointer then serves as the anchor.
    const QRect anchor = icon.isEmpty() ? QRect(at, QSize(0, 0)) : icon;
    // Null when the point lies on no screen, such as a gap between monitors; the primary screen
    // stands in.
    QScreen *screen = QGuiApplication::screenAt(icon.isEmpty() ? at : icon.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect whole = screen ? screen->geometry() : QRect();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    m_panel->popUpAt(PositionPopup(anchor, m_panel->size(), whole, available));
}
