#pragma once

#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <algorithm>
#include <initializer_list>

// The small dialogs of a note place their buttons by hand in a column at the
// right. A translated caption longer than the column ("Déverrouiller")
// widens the column and the dialog with it, so the caption is never clipped;
// the buttons keep their place and the dialog its right margin.
// What a button's caption needs with the button's frame and margins; the
// style's minimum width for buttons is left out, it is not about the text.
inline int CaptionWidth(const QPushButton *b)
{
    QStyleOptionButton option;
    option.initFrom(b);
    const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, b)
            + 2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, b);
    return b->fontMetrics().size(Qt::TextShowMnemonic, b->text()).width() + margin;
}

inline void FitButtonColumn(QWidget *dialog, std::initializer_list<QPushButton *> buttons)
{
    int width = 0;
    int needed = 0;
    for (QPushButton *b : buttons) {
        width = std::max(width, b->width());
        needed = std::max(needed, CaptionWidth(b));
    }
    if (needed <= width)
        return;
    dialog->setFixedWidth(dialog->width() + needed - width);
    for (QPushButton *b : buttons)
        b->setGeometry(b->x(), b->y(), needed, b->height());
}
