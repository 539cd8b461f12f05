#include "core/system/UserFolders.h"

#include <QDir>

namespace platform {
namespace {

struct KindEntry {
    const char* variable;
    QStringView underHome; // empty: no folder under the home in its place
    QStringView what;      // what the program keeps there, for the problem
};

KindEntry entryOf(UserFolderKind kind)
{
    switch (kind) {
    case UserFolderKind::Data:
        return {"XDG_DATA_HOME", u".local/share", u"数据"};
    case UserFolderKind::Config:
        return {"XDG_CONFIG_HOME", u".config", u"设置"};
    case UserFolderKind::Cache:
        return {"XDG_CACHE_HOME", u".cache", u"缓存"};
    case UserFolderKind::Runtime:
        return {"XDG_RUNTIME_DIR", {}, u"临时文件"};
    }
    return {"XDG_DATA_HOME", u".local/share", u"数据"};
}

// The variable's value when it is an absolute path, without a trailing "/" (the root keeps its
// own). Not cleaned further: "x/.." is where the kernel takes it, past a link too.
QString absoluteVariable(const char* name)
{
    QString value = qEnvironmentVariable(name);
    if (!QDir::isAbsolutePath(value)) {
        return {};
    }
    while (value.size() > 1 && value.endsWith(QLatin1Char('/'))) {
        value.chop(1);
    }
    return value;
}

} // namespace

UserFolder userFolder(UserFolderKind kind)
{
    const KindEntry entry = entryOf(kind);
    if (const QString own = absoluteVariable(entry.variable); !own.isEmpty()) {
        return {own, {}};
    }
    const QString variable = QString::fromLatin1(entry.variable);
    if (entry.underHome.isEmpty()) {
        return {{}, QStringLiteral("没有设置 %1。").arg(variable)};
    }
    if (const QString home = absoluteVariable("HOME"); !home.isEmpty()) {
        return {(home == QLatin1String("/") ? QString() : home) + QLatin1Char('/') +
                    entry.underHome.toString(),
                {}};
    }
    return {{},
            QStringLiteral("不知道把%1放在哪里：没有设置 HOME（用户的主文件夹），也没有设置 %2。"
                           "请设置其中一个再运行。")
                .arg(entry.what, variable)};
}

} // namespace platform
