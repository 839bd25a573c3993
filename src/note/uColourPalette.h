#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;

// The floating colour palette of the formatting toolbar: 60 theme colours,
// 10 standard colours and "More colors..." for any other colour. It opens
// with the swatch of the current text colour pressed and focused, so the
// arrow keys and Enter work at once; choosing a colour or cancelling the
// colour dialog closes it.
class TColourPalette : public QWidget
{
    Q_OBJECT
public:
    // The colour dialog behind "More colors...": the chosen colour, or
    // nothing when the user cancelled. Tests put a scripted answer here.
    using ColourDialog =
            std::function<std::optional<QColor>(QWidget *parent, const QColor &initial)>;

    explicit TColourPalette(QWidget *owner);

    // Shows the palette at a point of the screen with the swatch of colour
    // pressed (none when no swatch has it) and given the focus.
    void popUp(const QPoint &at, const QColor &colour);
    void ApplyTexts();
    void setColourDialog(ColourDialog dialog) { m_dialog = std::move(dialog); }

    QToolButton *swatch(int index) const { return m_swatches.value(index); }
    // The pressed swatch, -1 when none is.
    int pressedSwatch() const;
    QToolButton *moreColoursButton() const { return m_more; }

signals:
    // A swatch was clicked or a colour confirmed in the dialog.
    void colourChosen(const QColor &colour);
    // The colour dialog was cancelled: nothing is applied.
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void pressSwatch(int index);
    void moreColours();

    QList<QToolButton *> m_swatches;
    QLabel *m_themeLabel = nullptr;
    QLabel *m_standardLabel = nullptr;
    QToolButton *m_more = nullptr;
    QColor m_current;
    ColourDialog m_dialog;
};
