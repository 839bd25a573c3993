#include "fMain.h"

#include "uData.h"

#include <QCloseEvent>

TDudodiRedurMainForm::TDudodiRedurMainForm(TData &data, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , m_data(data)
{
    setObjectName(QLatin1String(WindowClassName));
    setWindowTitle(QLatin1String(Caption));
    // Kept tiny and never shown: the program lives in the tray.
    resize(1, 1);
    setAttribute(Qt::WA_DontShowOnScreen);
}

void TDudodiRedurMainForm::OnHandOver()
{
    ++m_handOvers;
    emit handOverReceived();
}

void TDudodiRedurMainForm::ExitProgram()
{
    m_data.StopShowing = true;
    m_data.Closing = true;
    FormClose();
}

void TDudodiRedurMainForm::FormClose()
{
    if (m_closeHandled)
        return;
    m_closeHandled = true;
    m_data.Closing = true;
    m_data.RemindersOnHold = true;
    m_data.TasksChanged = false;
    if (onClosed)
        onClosed();
}

void TDudodiRedurMainForm::closeEvent(QCloseEvent *event)
{
    // The form is never shown, but a session manager may still ask it to
    // close: that is an exit like any other.
    event->accept();
    ExitProgram();
}
