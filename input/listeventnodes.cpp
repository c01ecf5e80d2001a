/*
 * Reads /dev/input once, keeps the names made of "event" and a number, and appends their full
 * paths to the caller's list without clearing it.
 */
#include "input/listeventnodes.h"

#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <dirent.h>

namespace {

const char *const INPUT_DIR = "/dev/input";

} // namespace

int list_event_nodes(QStringList &paths)
{
    DIR *dir = ::opendir(INPUT_DIR);
    if (!dir)
        return errno == ENOENT ? 0 : -errno;
    static const QRegularExpression pattern(QStringLiteral("^event(\\d+)$"));
    QList<QPair<int, QString>> found;
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QString::fromLocal8Bit(entry->d_name);
        const QRegularExpressionMatch match = pattern.match(name);
        if (match.hasMatch())
            found.append({match.captured(1).toInt(), name});
    }
    ::closedir(dir);
    // Pairs compare by number first, so {2, "event2"} precedes {10, "event10"}; sorted as text,
    // event10 would come first.
    std::sort(found.begin(), found.end());
    for (const auto &node : found)
        paths.append(QStringLiteral("%1/%2").arg(QLatin1String(INPUT_DIR), node.second));
    return 0;
}
