#pragma once

#include <QPixmap>

// The pictures of the About window, drawn in the manner of the note skins:
// notes with a darker title strip, a soft vertical gradient and a shadow.
namespace AboutPictures {
constexpr int LogoSize = 62;
constexpr int IllustrationWidth = 148;
constexpr int IllustrationHeight = 156;

QPixmap logo(qreal ratio);
QPixmap illustration(qreal ratio);
} // namespace AboutPictures
