#include "picture_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

#include <QCryptographicHash>

#include "app_log.h"
#include "json_text.h"
#include "pdf_report_io.h"
#include "replace_file.h"

namespace cw {
namespace {

namespace fs = std::filesystem;

// Expense id to the names of its picture files, first page first.
using PictureIndex = std::map<std::string, std::vector<std::string>>;

constexpr std::string_view PictureExtension = ".jpg";
constexpr std::size_t HashHexLength = 64;

std::string pictureName(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString() +
           std::string(PictureExtension);
}

// Only names this store makes: a name read from the index never leads out of the folder.
bool isPictureName(std::string_view name) {
    if (name.size() != HashHexLength + PictureExtension.size() || !name.ends_with(PictureExtension))
        return false;
    for (std::size_t i = 0; i < HashHexLength; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

[[noreturn]] void fail(const std::string& what, const fs::path& path, int error) {
    throw StoreError(what + " " + path.filename().string() + ": " + std::strerror(error));
}

// The whole regular file, none when it is missing, not a regular file or over `limit`. A pipe
// or a link put in its place is refused without being followed or waited on.
std::optional<QByteArray> readRegularFile(const fs::path& file, qsizetype limit) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    std::optional<QByteArray> bytes;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= limit) {
        QByteArray read(qsizetype(info.st_size), Qt::Uninitialized);
        qsizetype done = 0;
        while (done < read.size()) {
            const auto n = ::read(fd, read.data() + done, std::size_t(read.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += n;
        }
        if (done == read.size()) bytes = std::move(read);
    }
    ::close(fd);
    return bytes;
}

// The file written whole through a temporary file, then made private. It lies in a folder only
// the user can enter, or holds nothing but ids and hashes, until it is.
void writePrivately(const fs::path& file, std::string_view bytes) {
    if (const int error = replaceFile(file.string(), bytes)) fail("could not write", file, error);
    if (::chmod(file.c_str(), S_IRUSR | S_IWUSR) != 0) fail("could not protect", file, errno);
}

// Made for the user alone when the first picture is written.
void makePictureFolder(const fs::path& folder) {
    if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST) fail("could not create", folder, errno);
}

// The stored index; an empty one when there is none, none when it cannot be read.
std::optional<PictureIndex> readIndex(const fs::path& file) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0 && errno == ENOENT) return PictureIndex{};
    const auto bytes = readRegularFile(file, qsizetype(DocumentStore::MaxFileBytes));
    if (!bytes) return std::nullopt;
    Json object;
    try {
        object = parseJsonText(std::string_view(bytes->constData(), std::size_t(bytes->size())));
    } catch (const JsonTextError&) {
        return std::nullopt;
    }
    if (!object.is_object()) return std::nullopt;
    PictureIndex index;
    for (const auto& [id, names] : object.items()) {
        if (!names.is_array()) continue;
        std::vector<std::string> kept;
        for (const auto& name : names)
            if (name.is_string() && isPictureName(name.get<std::string>())) kept.push_back(name.get<std::string>());
        if (!kept.empty()) index[id] = std::move(kept);
    }
    return index;
}

void writeIndex(const fs::path& file, const PictureIndex& index) {
    Json object = Json::object();
    for (const auto& [id, names] : index) object[id] = names;
    writePrivately(file, writeJsonText(object));
}

// The expense ids of one stored report object.
void collectExpenseIds(const Json& report, std::set<std::string>& ids) {
    if (!report.is_object()) return;
    const auto items = report.find("items");
    if (items == report.end() || !items->is_array()) return;
    for (const auto& item : *items) {
        if (!item.is_object()) continue;
        const auto id = item.find("id");
        if (id != item.end() && id->is_string()) ids.insert(id->get<std::string>());
    }
}

// The expense ids of the stored draft and history; none when either is there but cannot be
// read, as then nobody can tell which pictures they need.
std::optional<std::set<std::string>> storedExpenseIds(const fs::path& storeFolder) {
    std::set<std::string> ids;
    for (const char* key : {"draft", "history"}) {
        const auto file = storeFolder / (std::string(key) + ".json");
        struct stat info {};
        if (::lstat(file.c_str(), &info) != 0 && errno == ENOENT) continue;
        const auto bytes = readRegularFile(file, qsizetype(DocumentStore::MaxFileBytes));
        if (!bytes) return std::nullopt;
        try {
            const Json stored = parseJsonText(std::string_view(bytes->constData(), std::size_t(bytes->size())));
            if (stored.is_array()) {
                for (const auto& entry : stored)
                    if (entry.is_object() && entry.contains("data")) collectExpenseIds(entry["data"], ids);
            } else {
                collectExpenseIds(stored, ids);
            }
        } catch (const JsonTextError&) {
            return std::nullopt;
        }
    }
    return ids;
}

// Removes the picture files no link names; other files are not the store's and stay.
void removeUnlinkedFiles(const fs::path& folder, const PictureIndex& index) {
    std::set<std::string> linked;
    for (const auto& [id, names] : index) linked.insert(names.begin(), names.end());
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const auto name = entry.path().filename().string();
        if (!isPictureName(name) || linked.contains(name)) continue;
        if (::unlink(entry.path().c_str()) != 0 && errno != ENOENT)
            qCWarning(appLog) << "could not remove the picture" << name.c_str() << ":" << std::strerror(errno);
    }
}

}  // namespace

std::vector<QByteArray> receiptPages(const ReceiptPictures& pictures, const std::string& expenseId) {
    std::vector<QByteArray> pages;
    for (auto found = pictures.find(expenseId); found != pictures.end();
         found = pictures.find(receiptPageKey(expenseId, int(pages.size()) + 1)))
        pages.push_back(found->second);
    return pages;
}

void removeReceiptPages(ReceiptPictures& pictures, const std::string& expenseId) {
    for (int page = 1; pictures.erase(receiptPageKey(expenseId, page)) > 0; ++page) {
    }
}

PictureStore::PictureStore(DocumentStore& store)
    : store_(store), written_(std::make_shared<std::map<std::string, Written>>()) {}

QCoro::Task<void> PictureStore::keep(ReceiptPictures pictures, std::set<std::string> held, bool tidy) {
    // Only the held expenses' receipts, each with all its pages.
    ReceiptPictures heldPictures;
    for (const auto& id : held) {
        const auto pages = receiptPages(pictures, id);
        for (std::size_t page = 0; page < pages.size(); ++page)
            heldPictures[receiptPageKey(id, int(page) + 1)] = pages[page];
    }
    pictures = std::move(heldPictures);
    const bool known = std::all_of(pictures.begin(), pictures.end(), [this](const auto& picture) {
        const auto found = kept_.find(picture.first);
        return found != kept_.end() && found->second == picture.second;
    });
    if (known && !tidy) co_return;
    const auto alive = lifetime_.watch();
    auto work = [pictures, held = std::move(held), tidy,
                 written = written_](const fs::path& storeFolder) {
        const auto indexFile = storeFolder / PictureIndexName;
        const auto folder = storeFolder / PictureFolderName;
        auto stored = readIndex(indexFile);
        if (!stored) qCWarning(appLog) << "the picture index cannot be read and is written anew";
        PictureIndex index = stored.value_or(PictureIndex{});
        const PictureIndex before = index;

        for (const auto& id : held) {
            const auto pages = receiptPages(pictures, id);
            if (pages.empty()) continue;
            std::vector<std::string> names;
            for (std::size_t page = 0; page < pages.size(); ++page) {
                const QByteArray& bytes = pages[page];
                auto& known = (*written)[receiptPageKey(id, int(page) + 1)];
                if (known.name.empty() || known.bytes != bytes) known = {bytes, pictureName(bytes)};
                const auto file = folder / known.name;
                struct stat info {};
                if (::lstat(file.c_str(), &info) != 0) {
                    makePictureFolder(folder);
                    writePrivately(file, std::string_view(bytes.constData(), std::size_t(bytes.size())));
                }
                names.push_back(known.name);
            }
            index[id] = std::move(names);
        }

        // An index that could not be read lost the links of other reports: their files stay
        // until a readable index says nobody needs them.
        bool removeFiles = tidy && stored.has_value();
        if (tidy) {
            std::vector<std::string> unheld;
            for (const auto& [id, names] : index)
                if (!held.contains(id)) unheld.push_back(id);
            if (!unheld.empty()) {
                if (const auto referenced = storedExpenseIds(storeFolder)) {
                    for (const auto& id : unheld)
                        if (!referenced->contains(id)) index.erase(id);
                } else {
                    qCWarning(appLog) << "no pictures removed: the stored reports cannot be read";
                    removeFiles = false;
                }
            }
        }
        if (index != before || !stored) writeIndex(indexFile, index);
        if (removeFiles) removeUnlinkedFiles(folder, index);
    };
    co_await store_.whileLocked("history", std::move(work));
    if (alive) kept_ = std::move(pictures);
}

QCoro::Task<StoredPictures> PictureStore::find(std::vector<std::string> expenseIds) {
    auto found = std::make_shared<StoredPictures>();
    auto work = [expenseIds = std::move(expenseIds), found](const fs::path& storeFolder) {
        const auto index = readIndex(storeFolder / PictureIndexName);
        if (!index) {
            qCWarning(appLog) << "no pictures read: the picture index cannot be read";
            return;
        }
        const auto folder = storeFolder / PictureFolderName;
        for (const auto& id : expenseIds) {
            const auto names = index->find(id);
            if (names == index->end()) continue;
            // A lost page loses the receipt's later pages their place, not the pages before it.
            for (std::size_t page = 0; page < names->second.size(); ++page) {
                const auto& name = names->second[page];
                auto bytes = readRegularFile(folder / name, MaxStoredPictureBytes);
                if (!bytes || pictureName(*bytes) != name) {
                    found->missing.insert(receiptPageKey(id, int(page) + 1));
                    break;
                }
                found->pictures[receiptPageKey(id, int(page) + 1)] = std::move(*bytes);
            }
        }
    };
    try {
        co_await store_.whileLocked("history", std::move(work));
    } catch (const StoreError& error) {
        qCWarning(appLog) << "no pictures read:" << error.what();
    }
    co_return StoredPictures(*found);
}

}  // namespace cw
