/*
 * Keeps a run's outputs as a JSON record beside them, so that a later run can tell which files the
 * earlier one wrote and whether they still hold the same bytes. Paths are stored relative to the
 * record's folder: pathInRecord makes them, outputRecordJson escapes them, and readOutputRecord
 * undoes the escaping and drops those that could lead outside. A caller joins the folder and the
 * stored path again, as recordedFilesIntact does before it compares hashes.
 */
#include "cli/OutputRecord.h"

#include "core/files/ContentHash.h"
#include "core/files/Failure.h"
#include "core/files/FileBytes.h"
#include "core/files/PTools.h"

#include <filesystem>

namespace zarvel::cli {

namespace {

constexpr const char* kRecordKind = "zarvel-outputs";
constexpr int kRecordVersion = 1;

// Works on the text alone and refuses a ".." part anywhere: "a/../b" fails though it would end
// inside, while "a..b/c" passes because no whole part is "..". An empty path fails too.
bool staysInside(const std::string& relative)
{
    if (relative.empty() || relative[0] == '/')
        return false;
    for (const auto& part : std::filesystem::path(relative))
        if (part == "..")
            return false;
    return true;
}

// A path's bytes as a JSON string holds them: '%', control characters and every byte from
// 0x80 as "%XX", so that a name that is not UTF-8 is kept exactly.
std::string encodedPath(const std::string& path)
{
    static const char* const digits = "0123456789ABCDEF";
    std::string text;
    // The byte must be unsigned: as a negative char, one from 0x80 up would pass for a control
    // character and index digits out of range. Byte 0xC3 gives digits[12] and digits[3], so "%C3".
    for (unsigned char c : path) {
        if (c == '%' || c < 0x20 || c >= 0x7F) {
            text += '%';
            text += digits[c >> 4];
            text += digits[c & 15];
        } else {
            text += char(c);
        }
    }
    return text;
}

// Undoes encodedPath. Only '%' with two digits of 0-9 or A-F after it is decoded: "%25" becomes 2
// * 16 + 5 = 37, the '%' itself. Anything else, such as "%4" at the end or "%c3", stays as it
// stands.
std::string decodedPath(const std::string& text)
{
    const auto value = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    std::string path;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && value(text[i + 1]) >= 0 && value(text[i + 2]) >= 0) {
            path += char(value(text[i + 1]) * 16 + value(text[i + 2]));
            i += 2;
        } else {
            path += text[i];
        }
    }
    return path;
}

} // namespace

std::string recordPathFor(const std::string& primary)
{
    if (!primary.empty() && primary.back() == '/')
        return primary + "zarvel-outputs.json";
    const std::string name = core::namePart(primary);
    const std::size_t dot = name.find_last_of('.');
    // Swaps the last extension for the record's: "out/walk.png" gives
    // "out/walk.zarvel-outputs.json". A name whose only dot comes first, such as ".walk", is kept
    // whole, as the part before the dot would be empty.
    return core::folderPart(primary) + (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot))
           + ".zarvel-outputs.json";
}

std::optional<OutputRecord> readOutputRecord(const std::string& path)
{
    std::string text;
    try {
        text = std::string(core::readRegularFile(path, core::failures::cannotOpenFile).view());
    } catch (const core::Failure&) {
        return std::nullopt;
    }
    // With exceptions turned off, text that is not JSON gives a discarded value, which is no
    // object, so it ends as "no record" in the next check.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object() || json.value("kind", "") != kRecordKind || !json.contains("files") || !json["files"].is_array())
        return std::nullopt;
    OutputRecord record;
    const auto readFiles = [](const nlohmann::json& list, std::vector<RecordedFile>& files) {
        if (!list.is_array())
            return;
        for (const nlohmann::json& file : list) {
            if (!file.is_object() || !file.contains("path") || !file["path"].is_string() || !file.contains("hash")
                || !file["hash"].is_string())
                continue;
            // Decoded before the check, so that "%2E%2E/x" is judged as "../x" and dropped. The
            // order matters because OutputFiles joins these paths to the record's folder and may
            // remove the files they name.
            const std::string relative = decodedPath(file["path"].get<std::string>());
            const auto page = file.find("page");
            if (staysInside(relative))
                files.push_back({relative, file["hash"].get<std::string>(),
                                 page != file.end() && page->is_boolean() && page->get<bool>()});
        }
    };
    readFiles(json["files"], record.files);
    if (json.contains("kept"))
        readFiles(json["kept"], record.kept);
    if (json.contains("layout"))
        record.layout = json["layout"];
    if (json.contains("run") && json["run"].is_string())
        record.runKey = json["run"].get<std::string>();
    return record;
}

std::string outputRecordJson(const OutputRecord& record)
{
    nlohmann::json json;
    json["kind"] = kRecordKind;
    json["version"] = kRecordVersion;
    const auto filesJson = [](const std::vector<RecordedFile>& files) {
        nlohmann::json list = nlohmann::json::array();
        for (const RecordedFile& file : files) {
            nlohmann::json entry = {{"path", encodedPath(file.path)}, {"hash", file.hash}};
            if (file.page)
                entry["page"] = true;
            list.push_back(std::move(entry));
        }
        return list;
    };
    json["files"] = filesJson(record.files);
    // The kept, run and layout keys are left out when they hold nothing, and the reader accepts a
    // record without them.
    if (!record.kept.empty())
        json["kept"] = filesJson(record.kept);
    if (!record.runKey.empty())
        json["run"] = record.runKey;
    if (!record.layout.is_null())
        json["layout"] = record.layout;
    return json.dump(1) + "\n";
}

// Rereads and hashes every file in the record's files list, stopping at the first that is
// unreadable or changed. The kept files are not looked at, and a record that lists no files does
// not count as intact.
bool recordedFilesIntact(const OutputRecord& record, const std::string& recordPath)
{
    const std::string folder = core::folderPart(recordPath);
    for (const RecordedFile& file : record.files) {
        try {
            if (core::contentHash(core::readRegularFile(folder + file.path, core::failures::cannotOpenFile).view())
                != file.hash)
                return false;
        } catch (const core::Failure&) {
            return false;
        }
    }
    return !record.files.empty();
}

std::string pathInRecord(const std::string& recordPath, const std::string& output)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(core::absolutePath(recordPath)).lexically_normal().parent_path();
    const fs::path file = fs::path(core::absolutePath(output)).lexically_normal();
    // For a record in "/a/out", "/a/out/f/w.png" gives "f/w.png", while "/a/w.png" gives
    // "../w.png" and so an empty result, which stageRecord takes as not the record's.
    const std::string relative = file.lexically_relative(folder).string();
    return staysInside(relative) ? relative : std::string();
}

} // namespace zarvel::cli
