/*
 * Builds the window icon from one PNG per small size beside the executable's folder, and asks the
 * icon theme only when that yields nothing. Both routes walk the same size list, which keeps
 * larger pictures out. A separate engine supplies an icon that is not null yet has no picture.
 */
#include "platform/uAppIcon.h"

#include <QDir>
#include <QFileInfo>
#include <QIconEngine>
#include <QPixmap>

namespace {

// Not null, so that it replaces the application's icon, yet without a
// picture in any size: the X11 platform then leaves _NET_WM_ICON unset.
class NoIconEngine final : public QIconEngine
{
public:
    void paint(QPainter *, const QRect &, QIcon::Mode, QIcon::State) override { }
    QPixmap pixmap(const QSize &, QIcon::Mode, QIcon::State) override { return {}; }
    QIconEngine *clone() const override { return new NoIconEngine; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {}; }
    bool isNull() override { return false; }
};

} // namespace

QString AppIcon::applicationId()
{
    return QStringLiteral(DD_APP_ID);
}

QIcon AppIcon::load(const QString &executableFolder)
{
    // From /opt/x/bin this gives /opt/x/share/icons/hicolor.
    const QString theme =
            QDir::cleanPath(executableFolder + QStringLiteral("/../share/icons/hicolor"));
    const QString fileName = QStringLiteral("/apps/") + applicationId() + QStringLiteral(".png");
    QIcon icon;
    for (int size : windowIconSizes()) {
        // Both %1 take the size: 16 gives /16x16.
        const QString file = theme + QStringLiteral("/%1x%1").arg(size) + fileName;
        if (QFileInfo::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    // A single file found is enough to skip the theme.
    if (icon.isNull()) {
        const QIcon themed = QIcon::fromTheme(applicationId());
        if (!themed.isNull()) {
            for (int size : windowIconSizes())
                icon.addPixmap(themed.pixmap(QSize(size, size)));
        }
    }
    return icon;
}

QList<int> AppIcon::windowIconSizes()
{
    return { 16, 22, 24, 32, 48 };
}

QIcon AppIcon::none()
{
    // The QIcon owns the engine and deletes it.
    return QIcon(new NoIconEngine);
}
