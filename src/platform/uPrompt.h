#pragma once

#include <QString>

class QWidget;

enum class TPromptAnswer { Yes, No, Cancel };

// Questions and messages the program puts to the user. Windows and the logic
// behind them ask through this interface, never through a message box of
// their own, so that every confirmation path can be driven by a test.
class IPrompt
{
public:
    virtual ~IPrompt() = default;
    // A Yes/No question; true for Yes. defaultYes picks the button that
    // Enter presses.
    virtual bool question(QWidget *parent, const QString &caption, const QString &text,
                          bool defaultYes = false) = 0;
    // A Yes/No/Cancel question. Without a third button of its own a prompt
    // asks the Yes/No question.
    virtual TPromptAnswer questionWithCancel(QWidget *parent, const QString &caption,
                                             const QString &text)
    {
        return question(parent, caption, text, true) ? TPromptAnswer::Yes : TPromptAnswer::No;
    }
    virtual void notice(QWidget *parent, const QString &caption, const QString &text) = 0;
    virtual void warning(QWidget *parent, const QString &caption, const QString &text) = 0;
    virtual void error(QWidget *parent, const QString &caption, const QString &text) = 0;
};
