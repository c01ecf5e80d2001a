/*
 * Moves the whole process into a temporary folder and back, and reads or writes config.ini there.
 */
#include "workingdirectory.h"

#include <QDir>
#include <QFile>

WorkingDirectory::WorkingDirectory() : m_previous(QDir::currentPath())
{
    QDir::setCurrent(m_dir.path());
}

WorkingDirectory::~WorkingDirectory()
{
    // Runs before m_dir is destroyed, so the process has left the folder when it is removed.
    QDir::setCurrent(m_previous);
}

QString WorkingDirectory::configText() const
{
    QFile file(m_dir.filePath(QStringLiteral("config.ini")));
    // A missing file reads as empty text.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

void WorkingDirectory::writeConfig(const QString &device_name, const QString &mousePath) const
{
    QFile file(m_dir.filePath(QStringLiteral("config.ini")));
    file.open(QIODevice::WriteOnly);
    file.write(QStringLiteral("[Settings]\ndevice_name = %1\nexternal_mouse_path = %2\n\n")
                   .arg(device_name, mousePath)
                   .toUtf8());
}
