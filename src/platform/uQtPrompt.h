#pragma once

#include "platform/uPrompt.h"

// The prompt the program runs with: modal message boxes.
class TQtPrompt : public IPrompt
{
public:
    bool question(QWidget *parent, const QString &caption, const QString &text,
                  bool defaultYes = false) override;
    TPromptAnswer questionWithCancel(QWidget *parent, const QString &caption,
                                     const QString &text) override;
    void notice(QWidget *parent, const QString &caption, const QString &text) override;
    void warning(QWidget *parent, const QString &caption, const QString &text) override;
    void error(QWidget *parent, const QString &caption, const QString &text) override;

    // The one the program uses where no other was handed in.
    static IPrompt &instance();
};
