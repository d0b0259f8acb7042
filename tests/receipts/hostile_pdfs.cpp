/*
 * Builds small PDF files whose structure or content strains a PDF reader: a page tree that loops
 * or nests ten thousand deep, forms that draw each other, a multi-megabyte text stream, an image
 * declared far larger than its data, a scrambled or negative cross-reference, and a document
 * passed through encryptedPdf. pdfOf turns a list of object bodies into a file whose
 * cross-reference table is correct. onePage supplies the catalogue, page tree, page and content
 * objects that the other builders append to. hostilePdfs names each file, and batchHostilePdfs
 * returns the same set without the huge image.
 */
#include "hostile_pdfs.h"

#include "test_pdfs.h"

namespace cw::test {

namespace {

// Numbers the objects from 1, the first being the catalogue, and writes a correct
// cross-reference table, so that only the content is hostile.
QByteArray pdfOf(const std::vector<std::string>& objects) {
    QByteArray pdf("%PDF-1.7\n");
    std::vector<qsizetype> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is written, so each table entry points at its "N 0
        // obj" line.
        offsets.push_back(pdf.size());
        pdf += QByteArray::number(qulonglong(i + 1)) + " 0 obj\n" +
               QByteArray::fromStdString(objects[i]) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // Entry 0 is the head of the free list that the format requires, so the table covers
    // objects.size() + 1 numbers.
    pdf += "xref\n0 " + QByteArray::number(qulonglong(objects.size() + 1)) +
           "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(qlonglong(offset)).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(qulonglong(objects.size() + 1)) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(qlonglong(xref)) + "\n%%EOF\n";
    return pdf;
}

std::string stream(const std::string& dictionary, const std::string& data) {
    // Length counts only the data; the newline before endstream is not part of it.
    return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
           data + "\nendstream";
}

std::string ref(std::size_t object) { return std::to_string(object) + " 0 R"; }

const std::string Catalog = "<< /Type /Catalog /Pages 2 0 R >>";

// A page (object 3) under the page tree (object 2), with the given resources and content
// (object 4); further objects follow.
std::vector<std::string> onePage(const std::string& resources, const std::string& content) {
    // The page wraps the resources in << >> itself, so callers pass only the dictionary's entries.
    return {Catalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << " + resources +
                " >> /Contents 4 0 R >>",
            stream("", content)};
}

}  // namespace

QByteArray pageTreeCyclePdf() {
    // Object 2 lists itself among its own kids, so a reader that walks the tree comes back to the
    // root.
    return pdfOf({Catalog, "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"});
}

QByteArray deepPageTreePdf(int levels) {
    std::vector<std::string> objects{Catalog};
    for (int level = 0; level < levels; ++level)
        objects.push_back("<< /Type /Pages /Kids [" + ref(objects.size() + 2) + "] /Count 1 >>");
    // objects.size() is now the number of the last Pages level, which becomes the parent; the leaf
    // follows as the next object.
    objects.push_back("<< /Type /Page /Parent " + ref(objects.size()) +
                      " /MediaBox [0 0 200 200] >>");
    return pdfOf(objects);
}

QByteArray nestedFormsPdf(int levels, int copies) {
    // Form n is object 5 + n; the last one draws a small square.
    auto objects = onePage("/XObject << /F 5 0 R >>", "/F Do");
    for (int level = 0; level < levels; ++level) {
        const bool last = level + 1 == levels;
        std::string content;
        // Each form except the last draws the next one `copies` times, shifted one unit each time,
        // so the square is painted copies^(levels − 1) times: 10^11 with hostilePdfs' settings of
        // 12 levels and 10 copies.
        for (int copy = 0; copy < copies && !last; ++copy) content += "q 1 0 0 1 1 0 cm /F Do Q\n";
        if (last) content = "0 0 1 1 re f";
        const std::string resources =
            last ? "" : "/Resources << /XObject << /F " + ref(objects.size() + 2) + " >> >>";
        objects.push_back(
            stream("/Type /XObject /Subtype /Form /BBox [0 0 595 842] " + resources, content));
    }
    return pdfOf(objects);
}

QByteArray hugeTextPdf(int bytes) {
    std::string content = "BT /T 8 Tf 10 TL 20 830 Td\n";
    const std::string line = "(Coffee 3.50 Bagel 2.25 Juice 4.00 Total 9.75 thank you) Tj T*\n";
    while (int(content.size()) < bytes) content += line;
    content += "ET";
    // The font /T named in the content is object 5, appended after onePage's four.
    auto objects = onePage("/Font << /T 5 0 R >>", content);
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    return pdfOf(objects);
}

QByteArray hugeImagePdf(int side) {
    auto objects = onePage("/XObject << /I 5 0 R >>", "q 500 0 0 500 40 100 cm /I Do Q");
    // Declares side × side 8-bit gray samples but supplies only 16 bytes; at 60,000 the declared
    // image is 3.6 billion bytes.
    objects.push_back(stream("/Type /XObject /Subtype /Image /Width " + std::to_string(side) +
                                 " /Height " + std::to_string(side) +
                                 " /ColorSpace /DeviceGray /BitsPerComponent 8",
                             std::string(16, '\x80')));
    return pdfOf(objects);
}

QByteArray brokenXrefPdf() {
    QByteArray pdf = textPdf({"Corner Bakery", "Total 12.50"});
    const qsizetype xref = pdf.lastIndexOf("xref\n");
    // Replaces each digit from the last match of "xref\n", which also matches the end of
    // "startxref", up to the final six bytes with (i × 7) mod 10, leaving the "%%EOF" line intact.
    for (qsizetype i = xref; i < pdf.size() - 6; ++i)
        if (pdf[i] >= '0' && pdf[i] <= '9') pdf[i] = char('0' + (i * 7) % 10);
    return pdf;
}

QByteArray negativeOffsetPdf() {
    QByteArray pdf = pdfOf({Catalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>"});
    const QByteArray first = "0000000009 00000 n";
    // Puts a minus sign in place of the first entry's leading zero, keeping the entry's length so
    // that the entries after it stay aligned.
    return pdf.replace(pdf.indexOf(first), first.size(), "-000000009 00000 n");
}

std::vector<HostilePdf> hostilePdfs() {
    return {{"cycle.pdf", pageTreeCyclePdf()},
            {"deep-tree.pdf", deepPageTreePdf(10'000)},
            {"nested-forms.pdf", nestedFormsPdf(12, 10)},
            {"huge-text.pdf", hugeTextPdf(5'000'000)},
            {"huge-image.pdf", hugeImagePdf(60'000)},
            {"broken-xref.pdf", brokenXrefPdf()},
            {"encrypted.pdf", encryptedPdf(textPdf({"Corner Bakery", "Total 12.50"}))},
            {"engine-crash.pdf", negativeOffsetPdf()}};
}

std::vector<HostilePdf> batchHostilePdfs() {
    auto files = hostilePdfs();
    std::erase_if(files, [](const HostilePdf& file) { return file.name == "huge-image.pdf"; });
    return files;
}

}  // namespace cw::test
