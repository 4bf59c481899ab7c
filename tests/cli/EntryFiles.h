#pragma once

// The files a game loads through an entry, for the command-line tests: a sheet JSON names
// its page's picture and the JSONs of the other pages; a picture that changed may have a
// name of its own content, so tests read them as a game does, through the entry.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cctype>
#include <map>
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

// Every frame's rectangle by key, "page x y w h", from the pages the entry names.
inline std::map<std::string, std::string> frameRectangles(const std::string& entry)
{
    std::map<std::string, std::string> rects;
    const std::vector<std::string> pages = cli_test::pageJsonsOf(entry);
    for (std::size_t page = 0; page < pages.size(); ++page) {
        const QJsonObject frames = cli_test::jsonAt(pages[page])["frames"].toObject();
        for (const QString& key : frames.keys()) {
            const QJsonObject r = frames[key].toObject()["frame"].toObject();
            rects[key.toStdString()] = std::to_string(page) + " " + std::to_string(r["x"].toInt()) + " "
                                       + std::to_string(r["y"].toInt()) + " " + std::to_string(r["w"].toInt()) + " "
                                       + std::to_string(r["h"].toInt());
        }
    }
    return rects;
}

// A page's name without the tag of its content: "atlas-1.0a1b2c3d.png" is "atlas-1.png"
// (and a URL's or path's folder is kept); a name without a tag is returned as it is.
inline std::string untagged(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return name;
    const std::size_t tag = name.rfind('.', dot - 1);
    if (tag == std::string::npos || tag == 0 || (dot - tag - 1 != 8 && dot - tag - 1 != 16))
        return name;
    for (std::size_t k = tag + 1; k < dot; ++k)
        if (!std::isxdigit(static_cast<unsigned char>(name[k])) || std::isupper(static_cast<unsigned char>(name[k])))
            return name;
    return name.substr(0, tag) + name.substr(dot);
}

} // namespace cli_test
