#include "uAppIcon.h"

#include <QDir>
#include <QFileInfo>

QString AppIcon::applicationId()
{
    return QStringLiteral(DD_APP_ID);
}

QIcon AppIcon::load(const QString &executableFolder)
{
    const QString theme =
            QDir::cleanPath(executableFolder + QStringLiteral("/../share/icons/hicolor"));
    const QString fileName = QStringLiteral("/apps/") + applicationId() + QStringLiteral(".png");
    QIcon icon;
    for (int size : { 16, 22, 24, 32, 48, 64, 128, 256 }) {
        const QString file = theme + QStringLiteral("/%1x%1").arg(size) + fileName;
        if (QFileInfo::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    if (icon.isNull())
        icon = QIcon::fromTheme(applicationId());
    return icon;
}
