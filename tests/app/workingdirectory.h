#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh temporary folder as the process's working directory while the object lives, so that
// config.ini is read and written there.
class WorkingDirectory final
{
public:
    WorkingDirectory();
    ~WorkingDirectory();
    WorkingDirectory(const WorkingDirectory &) = delete;
    WorkingDirectory &operator=(const WorkingDirectory &) = delete;

    QString path() const { return m_dir.path(); }
    QString configText() const;
    void writeConfig(const QString &device_name, const QString &mousePath) const;

private:
    QString m_previous;
    QTemporaryDir m_dir;
};
