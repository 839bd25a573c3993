#include "uQtPrompt.h"

#include <QMessageBox>

namespace {

// A message can carry a note's first line, a group's name or a file name:
// it is shown as the characters it holds, never as rich text (which would
// also load the pictures it names).
QMessageBox::StandardButton ask(QMessageBox::Icon icon, QWidget *parent, const QString &caption,
                                const QString &text, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    if (box.exec() == -1)
        return QMessageBox::Cancel;
    return box.standardButton(box.clickedButton());
}

} // namespace

bool TQtPrompt::question(QWidget *parent, const QString &caption, const QString &text,
                         bool defaultYes)
{
    const auto answer = ask(QMessageBox::Question, parent, caption, text,
                            QMessageBox::Yes | QMessageBox::No,
                            defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return answer == QMessageBox::Yes;
}

TPromptAnswer TQtPrompt::questionWithCancel(QWidget *parent, const QString &caption,
                                            const QString &text)
{
    const auto answer = ask(QMessageBox::Question, parent, caption, text,
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                            QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        return TPromptAnswer::Yes;
    return answer == QMessageBox::No ? TPromptAnswer::No : TPromptAnswer::Cancel;
}

void TQtPrompt::notice(QWidget *parent, const QString &caption, const QString &text)
{
    ask(QMessageBox::Information, parent, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

void TQtPrompt::warning(QWidget *parent, const QString &caption, const QString &text)
{
    ask(QMessageBox::Warning, parent, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

void TQtPrompt::error(QWidget *parent, const QString &caption, const QString &text)
{
    ask(QMessageBox::Critical, parent, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

IPrompt &TQtPrompt::instance()
{
    static TQtPrompt prompt;
    return prompt;
}
