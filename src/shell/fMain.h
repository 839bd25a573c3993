#pragma once

#include <QWidget>

#include <functional>

class TData;

// The hidden main form: the principal window of the running program. It is
// never shown; it owns the commands that act on all notes and reacts to the
// hand-over of a second start.
class TDudodiRedurMainForm : public QWidget
{
    Q_OBJECT
public:
    static constexpr auto WindowClassName = "TDudodiRedurMainForm";
    static constexpr auto Caption = "QZ7 QuilpyNotes";

    explicit TDudodiRedurMainForm(TData &data, QWidget *parent = nullptr);

    // A second start asked this instance to come forward.
    void OnHandOver();

    // Starts the orderly exit without asking.
    void ExitProgram();

    // The close handler: hotkeys off, every note closed and saved. The
    // program object finishes the exit from onClosed.
    void FormClose();
    std::function<void()> onClosed;

    int handOverCount() const { return m_handOvers; }

signals:
    void handOverReceived();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    TData &m_data;
    int m_handOvers = 0;
    bool m_closeHandled = false;
};
