#pragma once

#include "platform/uPrompt.h"

#include <QList>
#include <QString>

// A prompt for tests: records every question and message, and answers the
// questions from a script (then with the fallback answer).
class ScriptedPrompt : public IPrompt
{
public:
    enum class Kind { Question, Notice, Warning, Error };
    struct Entry
    {
        Kind kind;
        QString caption;
        QString text;
    };

    QList<bool> answers; // taken from the front, one per question
    QList<TPromptAnswer> threeWayAnswers; // the same for Yes/No/Cancel questions
    bool fallbackAnswer = true; // when the script has run out
    QList<Entry> log;

    bool question(QWidget *, const QString &caption, const QString &text, bool) override
    {
        log.append({ Kind::Question, caption, text });
        return answers.isEmpty() ? fallbackAnswer : answers.takeFirst();
    }
    TPromptAnswer questionWithCancel(QWidget *, const QString &caption,
                                     const QString &text) override
    {
        log.append({ Kind::Question, caption, text });
        return threeWayAnswers.isEmpty() ? TPromptAnswer::Cancel : threeWayAnswers.takeFirst();
    }
    void notice(QWidget *, const QString &caption, const QString &text) override
    {
        log.append({ Kind::Notice, caption, text });
    }
    void warning(QWidget *, const QString &caption, const QString &text) override
    {
        log.append({ Kind::Warning, caption, text });
    }
    void error(QWidget *, const QString &caption, const QString &text) override
    {
        log.append({ Kind::Error, caption, text });
    }

    int count(Kind kind) const
    {
        int n = 0;
        for (const Entry &e : log)
            n += e.kind == kind;
        return n;
    }
};
