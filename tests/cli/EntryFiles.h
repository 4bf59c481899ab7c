#pragma once

// The files a game loads through an entry, for the command-line tests: a sheet JSON names
// its page's picture and the JSONs of the other pages; a picture that changed may have a
// name of its own content, so tests read them as a game does, through the entry.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <string>
#include <vector>

namespace cli_test {

inline std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

inline QJsonObject jsonAt(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The picture a sheet JSON names (meta.image, relative to the JSON's folder).
inline std::string pictureOf(const std::string& jsonPath)
{
    return folderOf(jsonPath) + jsonAt(jsonPath)["meta"].toObject()["image"].toString().toStdString();
}

// The JSONs of every page, by the first page's (itself, then meta.related_multi_packs).
inline std::vector<std::string> pageJsonsOf(const std::string& jsonPath)
{
    std::vector<std::string> pages{jsonPath};
    for (const auto& related : jsonAt(jsonPath)["meta"].toObject()["related_multi_packs"].toArray())
        pages.push_back(folderOf(jsonPath) + related.toString().toStdString());
    return pages;
}

} // namespace cli_test
