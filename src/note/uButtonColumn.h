#pragma once

#include <QLabel>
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

// The same for the column of right-aligned labels at the left of such a
// dialog ("Mot de passe :"): the column widens, and what stands to its right
// moves over with the dialog's right edge.
inline void FitLabelColumn(QWidget *dialog, std::initializer_list<QLabel *> labels)
{
    int width = 0;
    int needed = 0;
    int right = 0;
    for (QLabel *l : labels) {
        width = std::max(width, l->width());
        needed = std::max(needed, l->sizeHint().width());
        right = std::max(right, l->geometry().right());
    }
    if (needed <= width)
        return;
    const int grow = needed - width;
    for (QWidget *child : dialog->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->x() > right)
            child->move(child->x() + grow, child->y());
    }
    for (QLabel *l : labels)
        l->setGeometry(l->x(), l->y(), needed, l->height());
    dialog->setFixedWidth(dialog->width() + grow);
}
