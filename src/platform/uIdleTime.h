#pragma once

#include <QObject>

class TClock;

// How long the user has left keyboard and mouse alone, system-wide. The X
// server keeps that time for its screen saver; where there is no X server
// (or it lacks the screen-saver extension) the time since this program last
// saw input stands in for it.
class TIdleTime : public QObject
{
    Q_OBJECT
public:
    explicit TIdleTime(TClock &clock, QObject *parent = nullptr);
    explicit TIdleTime(QObject *parent = nullptr);

    qint64 msSinceLastInput() const;
    // Whether the answer comes from the X server rather than this program's own input.
    bool isSystemWide() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool querySystemIdle(qint64 *ms) const;

    TClock &m_clock;
    qint64 m_lastInputMs;
};
