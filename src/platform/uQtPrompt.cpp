#include "platform/uQtPrompt.h"

#include <QMessageBox>
#include <QPointer>

namespace {
// The box is made on the heap: a box owned by a window that is destroyed
// while it is open (a note closed by a hide pass or at the end of the
// session) goes with its owner, and is not deleted a second time here.
// Such a box answers as if it had been cancelled.
QMessageBox::StandardButton ask(QWidget *parent, QMessageBox::Icon icon, const QString &caption,
                                const QString &text, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton)
{
    const QPointer<QMessageBox> box = new QMessageBox(icon, caption, text, buttons, parent);
    // A message can carry a note's first line, a group's name or a file
    // name: it is shown as the characters it holds, never as rich text
    // (which would also load the pictures it names).
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(defaultButton);
    box->exec();
    if (!box)
        return QMessageBox::NoButton;
    const QMessageBox::StandardButton answer = box->standardButton(box->clickedButton());
    delete box.data();
    return answer;
}
} // namespace

bool TQtPrompt::question(QWidget *parent, const QString &caption, const QString &text,
                         bool defaultYes)
{
    return ask(parent, QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
               defaultYes ? QMessageBox::Yes : QMessageBox::No)
            == QMessageBox::Yes;
}

TPromptAnswer TQtPrompt::questionWithCancel(QWidget *parent, const QString &caption,
                                            const QString &text)
{
    const auto answer =
            ask(parent, QMessageBox::Question, caption, text,
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        return TPromptAnswer::Yes;
    return answer == QMessageBox::No ? TPromptAnswer::No : TPromptAnswer::Cancel;
}

void TQtPrompt::notice(QWidget *parent, const QString &caption, const QString &text)
{
    ask(parent, QMessageBox::Information, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

void TQtPrompt::warning(QWidget *parent, const QString &caption, const QString &text)
{
    ask(parent, QMessageBox::Warning, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

void TQtPrompt::error(QWidget *parent, const QString &caption, const QString &text)
{
    ask(parent, QMessageBox::Critical, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

IPrompt &TQtPrompt::instance()
{
    static TQtPrompt prompt;
    return prompt;
}
