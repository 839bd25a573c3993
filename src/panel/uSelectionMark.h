#pragma once

#include "appearance/uColourThemes.h"

#include <QWidget>

// The soft frame behind the current group's icon on the Control Panel, drawn
// like a glow button under the mouse in the window's colour theme, so the
// user sees at a glance which group New Note, Show and Hide work on.
class TSelectionMark : public QWidget
{
public:
    // Space between the frame and the icon it surrounds.
    static constexpr int Margin = 2;

    TSelectionMark(int iconSize, QWidget *parent);
    void setTheme(const TColourTheme &theme);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TGlowButtonColours m_colours;
};
