// Receipt pictures kept on the device beside the draft, so that a report keeps its receipts
// after a restart: one JPEG per picture in pictures/, named by the SHA-256 of its bytes (the same
// receipt added twice is one file), and pictures.json, which links each expense id to its
// pictures. The draft, the saved reports and the open undo refer to pictures only through their
// expenses' ids. Every step runs on the store's worker under the history's lock, so a picture
// is never removed while another window or program saves a report that uses it.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <qcoro/qcorotask.h>

#include "document_store.h"
#include "lifetime.h"
#include "product_settings.h"

namespace cw {

// The folder of the picture files, and the index beside the draft.
inline constexpr std::string_view PictureFolderName = "pictures";
inline constexpr std::string_view PictureIndexName = "pictures.json";
// A stored picture larger than this is not read back: the intake never makes one near it.
inline constexpr qsizetype MaxStoredPictureBytes = 32 * 1024 * 1024;

// The pictures of an expense's receipt, first page first: those under receiptPageKey up to the
// first page missing.
std::vector<QByteArray> receiptPages(const ReceiptPictures& pictures, const std::string& expenseId);
// Takes the pictures of an expense's receipt out.
void removeReceiptPages(ReceiptPictures& pictures, const std::string& expenseId);

// What the device holds for a set of expenses.
struct StoredPictures {
    ReceiptPictures pictures;  // under receiptPageKey
    // The first lost page of each receipt (its receiptPageKey; the expense id when the first
    // page is lost): a page the index links to a file that is missing, unreadable or not the
    // picture it was (its bytes no longer match its name). The pages after it are lost with it.
    std::set<std::string> missing;
};

class PictureStore {
public:
    explicit PictureStore(DocumentStore& store);
    PictureStore(const PictureStore&) = delete;
    PictureStore& operator=(const PictureStore&) = delete;

    // Writes the pictures of the `held` expenses that the device lacks and links the expenses to
    // them. With `tidy`, then removes what nothing refers to any more: links of expenses that
    // are neither held nor in the stored draft or history, and files no link names. Nothing is
    // removed while the stored draft or history cannot be read. Without `tidy`, pictures this
    // store has written before are not looked at again. Throws StoreError.
    QCoro::Task<void> keep(ReceiptPictures pictures, std::set<std::string> held, bool tidy);

    // The stored pictures of the expenses, and those whose picture is lost. Never throws: a
    // store that cannot be read gives nothing.
    QCoro::Task<StoredPictures> find(std::vector<std::string> expenseIds);

private:
    // A picture this process already wrote: its bytes and its file name, by expense id, so that
    // a save does not hash every picture again. Touched on the store's worker only.
    struct Written {
        QByteArray bytes;
        std::string name;
    };
    DocumentStore& store_;
    std::shared_ptr<std::map<std::string, Written>> written_;
    // What the last finished keep wrote or found, by expense id; on the caller's thread.
    ReceiptPictures kept_;
    Lifetime lifetime_;
};

}  // namespace cw
