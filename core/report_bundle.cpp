/*
 * Builds the report bundle in memory with libarchive: the zip writer's output callback appends
 * each block to a std::string, so reportBundle returns the archive's bytes rather than writing a
 * file. The PDF and CSV go in first under the report number's slug. Then, for each expense in date
 * order, the lookup is asked for pages 1, 2, … until one is missing. Each libarchive status passes
 * through check, which turns a failure into BundleError, and the unique_ptr frees the writer
 * whether the build finishes or throws.
 */
#include "report_bundle.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <ctime>
#include <memory>

#include "csv_report.h"

namespace cw {
namespace {

struct ArchiveRelease {
    void operator()(archive* zip) const { archive_write_free(zip); }
};

// This is the write callback: out is the std::string handed to archive_write_open, and returning
// the full length tells libarchive that every byte was taken.
la_ssize_t appendTo(archive*, void* out, const void* bytes, size_t length) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), length);
    return la_ssize_t(length);
}

void check(archive* zip, int status) {
    // Warnings pass; only statuses below ARCHIVE_WARN (ARCHIVE_FAILED, ARCHIVE_FATAL) throw, with
    // the library's own message when it has one.
    if (status < ARCHIVE_WARN) {
        const char* reason = archive_error_string(zip);
        throw BundleError(reason ? reason : "the zip file could not be made");
    }
}

void add(archive* zip, const std::string& name, std::string_view bytes) {
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname_utf8(entry.get(), name.c_str());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_size(entry.get(), la_int64_t(bytes.size()));
    archive_entry_set_mtime(entry.get(), std::time(nullptr), 0);
    check(zip, archive_write_header(zip, entry.get()));
    // A short data write is treated as fatal, so check throws with whatever reason the writer
    // recorded.
    if (archive_write_data(zip, bytes.data(), bytes.size()) != la_ssize_t(bytes.size())) check(zip, ARCHIVE_FATAL);
}

}  // namespace

std::string bundledPictureName(std::size_t line, std::string_view vendor, int page) {
    char number[16];
    std::snprintf(number, sizeof number, "%03zu", line);
    // fileSlug gives its stand-in for a report number when nothing is left of the vendor.
    std::string name = fileSlug(vendor);
    if (name == fileSlug("")) name = "receipt";
    return "receipts/" + std::string(number) + "-" + name + (page > 1 ? "-p" + std::to_string(page) : "") + ".jpg";
}

std::string reportBundle(const Report& report, std::string_view pdf, std::string_view csv,
                         const ReceiptPictureLookup& pictures) {
    std::string out;
    std::unique_ptr<archive, ArchiveRelease> zip(archive_write_new());
    check(zip.get(), archive_write_set_format_zip(zip.get()));
    // Stored, not deflated: the pictures and the PDF's are JPEGs already, and the CSV is small.
    check(zip.get(), archive_write_set_format_option(zip.get(), "zip", "compression", "store"));
    check(zip.get(), archive_write_open(zip.get(), &out, nullptr, appendTo, nullptr));
    const std::string slug = fileSlug(report.reportNumber);
    add(zip.get(), slug + ".pdf", pdf);
    add(zip.get(), slug + ".csv", csv);
    const auto lines = expensesInDateOrder(report);
    // The "&& pictures" test ends the loop at once when no lookup was given, leaving only the PDF
    // and CSV; line + 1 makes the names count from 1.
    for (std::size_t line = 0; line < lines.size() && pictures; ++line) {
        for (int page = 1;; ++page) {
            const auto picture = pictures(receiptPageKey(lines[line]->id, page));
            if (!picture) break;
            add(zip.get(), bundledPictureName(line + 1, lines[line]->vendor, page), picture->bytes);
        }
    }
    // Closing writes the zip's central directory into out; before this the string does not hold a
    // complete zip.
    check(zip.get(), archive_write_close(zip.get()));
    return out;
}

}  // namespace cw
