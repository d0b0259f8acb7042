// Reads the compiled Windows resources of larkhaven (larkhaven.rc through the MinGW resource
// compiler, in the .res format) and checks what Windows will show and obey: the version block,
// the manifest and the icon group.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Reads a little-endian 16-bit value, so bytes 0x34 0x12 give 0x1234; it throws out_of_range
// instead of reading past the end, so a short or damaged file fails the test.
std::uint16_t word(const Bytes& data, std::size_t at) {
    if (at + 2 > data.size()) throw std::out_of_range("past the end");
    return std::uint16_t(data[at] | data[at + 1] << 8);
}
// Low word first, then the high word shifted up: bytes BD 04 EF FE give 0xFEEF04BD.
std::uint32_t dword(const Bytes& data, std::size_t at) { return word(data, at) | std::uint32_t(word(data, at + 2)) << 16; }
// Rounds up to the next multiple of 4, as .res headers and version nodes are padded to 32 bits: 5
// gives 8, 8 stays 8.
std::size_t aligned(std::size_t at) { return (at + 3) & ~std::size_t(3); }

// UTF-16 text up to its terminating zero, as ASCII (every name checked here is ASCII).
std::string text(const Bytes& data, std::size_t& at) {
    std::string out;
    // Each UTF-16 unit is narrowed to one char, so only ASCII survives intact; the loop stops on
    // the zero unit, and the next line steps past it, leaving `at` on the byte after the
    // terminator.
    for (std::uint16_t c; (c = word(data, at)) != 0; at += 2) out += char(c);
    at += 2;
    return out;
}

// A resource's type or name: a number, or text.
std::string identifier(const Bytes& data, std::size_t& at) {
    // A leading 0xFFFF marks a numeric identifier whose number is the following word, so FF FF 10
    // 00 consumes four bytes and gives "16"; anything else is a zero-terminated name.
    if (word(data, at) == 0xFFFF) {
        at += 4;
        return std::to_string(word(data, at - 2));
    }
    return text(data, at);
}

// Every resource of a .res file by "type/name".
std::map<std::string, Bytes> readResources(const char* path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file gives no bytes, so the map comes back empty and every test stops at its first
    // contains check.
    const Bytes data{std::istreambuf_iterator<char>(in), {}};
    std::map<std::string, Bytes> resources;
    // Each entry starts with its data size and header size, then its type and name; the body
    // begins headerSize bytes after the entry, and the loop ends once fewer than the 8 bytes of
    // those two sizes remain.
    for (std::size_t at = 0; at + 8 <= data.size();) {
        const std::uint32_t size = dword(data, at);
        const std::uint32_t headerSize = dword(data, at + 4);
        std::size_t cursor = at + 8;
        const std::string type = identifier(data, cursor);
        const std::string name = identifier(data, cursor);
        const std::size_t body = at + headerSize;
        // Entries with no data take no key.
        if (size > 0) resources[type + "/" + name] = Bytes(data.begin() + long(body), data.begin() + long(body + size));
        // The next entry starts on the 4-byte boundary after this body.
        at = aligned(body + size);
    }
    return resources;
}

// One node of a version block: key, value and children.
struct VersionNode {
    std::string key;
    Bytes value;
    std::string textValue;
    std::vector<VersionNode> children;
};

VersionNode readVersionNode(const Bytes& data, std::size_t at) {
    // A node opens with its total length, its value length and its type (1 for text), so `end`
    // bounds both the value and the children.
    const std::size_t end = at + word(data, at);
    const std::uint16_t valueLength = word(data, at + 2);
    const bool isText = word(data, at + 4) == 1;
    std::size_t cursor = at + 6;
    // The key follows the 6-byte header and is padded to 4 bytes before the value.
    VersionNode node{text(data, cursor), {}, {}, {}};
    cursor = aligned(cursor);
    if (isText) {
        std::size_t valueAt = cursor;
        // A copy of the cursor is used, because the cursor is moved by the stated length rather
        // than by where the terminator was found.
        if (valueLength > 0) node.textValue = text(data, valueAt);
        // For text the value length counts UTF-16 units, so the cursor moves twice as many bytes;
        // for binary it counts bytes.
        cursor += valueLength * 2;
    } else {
        node.value = Bytes(data.begin() + long(cursor), data.begin() + long(cursor + valueLength));
        cursor += valueLength;
    }
    // Children follow the aligned value up to `end`; each child's own first word gives its length,
    // and the next child starts aligned after it.
    for (cursor = aligned(cursor); cursor < end; cursor = aligned(cursor + word(data, cursor)))
        node.children.push_back(readVersionNode(data, cursor));
    return node;
}

// Returns the first child with that key, or null when there is none.
const VersionNode* child(const VersionNode& node, const std::string& key) {
    for (const auto& c : node.children)
        if (c.key == key) return &c;
    return nullptr;
}

class WindowsResources : public testing::Test {
protected:
    // Reads the file once for the whole suite into the shared static map; each test only reads
    // that map.
    static void SetUpTestSuite() { resources = readResources(CW_LARKHAVEN_RES); }
    static std::map<std::string, Bytes> resources;
};
std::map<std::string, Bytes> WindowsResources::resources;

TEST_F(WindowsResources, VersionBlockNamesTheProgramAndItsVersion) {
    // Type 16 is the version resource, named 1.
    ASSERT_TRUE(resources.contains("16/1"));
    const VersionNode root = readVersionNode(resources["16/1"], 0);
    EXPECT_EQ(root.key, "VS_VERSION_INFO");
    // The binary value is the 52-byte fixed file info, 13 dwords.
    ASSERT_EQ(root.value.size(), 52u);
    EXPECT_EQ(dword(root.value, 0), 0xFEEF04BDu);  // fixed file info signature
    EXPECT_EQ(dword(root.value, 8), 0x00010000u);   // file version 1.0
    EXPECT_EQ(dword(root.value, 12), 0x00030004u);  //              .3.4
    EXPECT_EQ(dword(root.value, 16), 0x00010000u);  // product version 1.0
    EXPECT_EQ(dword(root.value, 20), 0x00030004u);  //                 .3.4

    const VersionNode* strings = child(root, "StringFileInfo");
    ASSERT_TRUE(strings && !strings->children.empty());
    std::map<std::string, std::string> values;
    // Only the first string table is read; a missing key reads as an empty string at the check
    // below, which names the key.
    for (const auto& value : strings->children.front().children) values[value.key] = value.textValue;
    const std::map<std::string, std::string> expected{
        {"CompanyName", "Corvale"},          {"FileDescription", "Larkhaven by Corvale"},
        {"ProductName", "Larkhaven"},        {"InternalName", "larkhaven"},
        {"OriginalFilename", "larkhaven.exe"}, {"FileVersion", "1.0.3+4"},
        {"ProductVersion", "1.0.3+4"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(values[key], value) << key;
}

TEST_F(WindowsResources, ManifestAsksForPerMonitorDpiTheInvokersRightsAndWindows10) {
    ASSERT_TRUE(resources.contains("24/1"));
    // The check below is a plain substring search, so the attribute spelling and order must match
    // the manifest exactly.
    const std::string manifest(resources["24/1"].begin(), resources["24/1"].end());
    for (const char* part : {"<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2<",
                             "<requestedExecutionLevel level=\"asInvoker\"",
                             "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"})
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
}

TEST_F(WindowsResources, IconGroup101HoldsSevenSizesUpTo256) {
    // Type 14 is an icon group; each of its images is a type 3 resource.
    ASSERT_TRUE(resources.contains("14/101"));
    const Bytes& group = resources["14/101"];
    // The group header is a reserved word, the type (1 for icons) and the count of entries.
    ASSERT_EQ(word(group, 2), 1);  // icons, not cursors
    ASSERT_EQ(word(group, 4), 7);
    std::set<int> sizes;
    for (int i = 0; i < 7; ++i) {
        // Entries are 14 bytes each from offset 6: the width byte comes first and the image's
        // resource id is at offset 12; a width of 0 means 256.
        const std::size_t entry = 6 + std::size_t(i) * 14;
        sizes.insert(group[entry] == 0 ? 256 : group[entry]);
        EXPECT_TRUE(resources.contains("3/" + std::to_string(word(group, entry + 12)))) << "image " << i;
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 64, 128, 256}));
}

}  // namespace
