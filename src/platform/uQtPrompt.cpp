#include "uQtPrompt.h"

#include <QMessageBox>

bool TQtPrompt::question(QWidget *parent, const QString &caption, const QString &text,
                         bool defaultYes)
{
    const auto answer =
            QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No,
                                  defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return answer == QMessageBox::Yes;
}

TPromptAnswer TQtPrompt::questionWithCancel(QWidget *parent, const QString &caption,
                                            const QString &text)
{
    const auto answer = QMessageBox::question(
            parent, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
            QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        return TPromptAnswer::Yes;
    return answer == QMessageBox::No ? TPromptAnswer::No : TPromptAnswer::Cancel;
}

void TQtPrompt::notice(QWidget *parent, const QString &caption, const QString &text)
{
    QMessageBox::information(parent, caption, text);
}

void TQtPrompt::warning(QWidget *parent, const QString &caption, const QString &text)
{
    QMessageBox::warning(parent, caption, text);
}

void TQtPrompt::error(QWidget *parent, const QString &caption, const QString &text)
{
    QMessageBox::critical(parent, caption, text);
}

IPrompt &TQtPrompt::instance()
{
    static TQtPrompt prompt;
    return prompt;
}
