// A small block layout for PDF pages drawn with cairo and Pango: text, spaces, rows and columns
// with shares, boxes, rules, pictures and a table that breaks between rows, placed one after
// another in a flowing run of pages. Lengths are PDF points; Pango runs at 72 dpi so font sizes
// are points too.
#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "pdf_images.h"

namespace cw {

// A document that cannot be built: a picture or font that cannot be read, a piece taller than a
// page. No partial document is produced.
class PdfBuildError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace cw

namespace cw::pdf {

struct Rgb {
    double r = 0, g = 0, b = 0;
};
constexpr Rgb rgb(std::uint32_t hex) {
    return {((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0};
}

enum class Face { Regular, SemiBold, Bold, ExtraBold };
enum class Align { Left, Right, Justify };

struct TextStyle {
    Face face = Face::Regular;
    double size = 10;
    Rgb colour;
    double letterSpacing = 0;
    bool capitals = false;
};

// Where drawing goes: the cairo context of the document's current page.
struct Canvas {
    cairo_t* cr = nullptr;
};

class Block {
public:
    virtual ~Block() = default;
    // The height the block takes at the given width.
    virtual double height(double width) = 0;
    virtual void draw(const Canvas& canvas, double x, double y, double width) = 0;

    // A flowing run may break a block between its slices: the heights of the pieces that must
    // stay together, top to bottom. Most blocks are one piece.
    virtual std::vector<double> slices(double width) { return {height(width)}; }
    // Draws slices [first, last) with the top of slice `first` at y.
    virtual void drawSlices(const Canvas& canvas, double x, double y, double width,
                            std::size_t first, std::size_t last);
    // Empty space is dropped at the top of a page and where a page ends.
    virtual bool isSpace() const { return false; }
};
using BlockPtr = std::unique_ptr<Block>;

class Text final : public Block {
public:
    Text(PangoContext* context, const std::string& text, const TextStyle& style,
         Align align = Align::Left);
    ~Text() override;
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;

    // Keeps the text on one line, running past the width if it must (a row number in a narrow
    // column reads better spilling into the cell's padding than broken over two lines).
    void keepOnOneLine() { wraps_ = false; }
    // Lets a flowing run break the text between its lines (a long paragraph).
    void breakBetweenLines() { breaks_ = true; }
    // The width of the text set on one line, without wrapping.
    double naturalWidth();
    double height(double width) override;
    void draw(const Canvas& canvas, double x, double y, double width) override;
    std::vector<double> slices(double width) override;
    void drawSlices(const Canvas& canvas, double x, double y, double width, std::size_t first,
                    std::size_t last) override;

private:
    void setWidth(double width);
    std::size_t lineCount(double width);
    // Draws lines [first, last) with the top of line `first` at y.
    void drawLines(const Canvas& canvas, double x, double y, double width, std::size_t first,
                   std::size_t last);

    PangoLayout* layout_;
    Rgb colour_;
    double spacing_;  // between wrapped lines
    double ascent_ = 0;
    double lineHeight_ = 0;
    bool wraps_ = true;
    bool breaks_ = false;
    double laidOutWidth_ = -1;
};

class Space final : public Block {
public:
    explicit Space(double points) : points_(points) {}
    double height(double) override { return points_; }
    void draw(const Canvas&, double, double, double) override {}
    bool isSpace() const override { return true; }

private:
    double points_;
};

// A horizontal line across the width, as thick as its height.
class Rule final : public Block {
public:
    Rule(double thickness, Rgb colour) : thickness_(thickness), colour_(colour) {}
    double height(double) override { return thickness_; }
    void draw(const Canvas& canvas, double x, double y, double width) override;

private:
    double thickness_;
    Rgb colour_;
};

class Column final : public Block {
public:
    Column& add(BlockPtr block);
    Column& space(double points);
    double height(double width) override;
    void draw(const Canvas& canvas, double x, double y, double width) override;

private:
    std::vector<BlockPtr> children_;
};

// How a row divides its width: fixed widths and the width of the content come first, shares
// divide what is left.
struct Width {
    enum Kind { Fixed, Share, Natural } kind = Share;
    double value = 1;
    static Width fixed(double points) { return {Fixed, points}; }
    static Width share(double parts) { return {Share, parts}; }
    static Width natural() { return {Natural, 0}; }
};

enum class VAlign { Top, Centre };

class Row final : public Block {
public:
    explicit Row(double gap = 0, VAlign align = VAlign::Top) : gap_(gap), align_(align) {}
    // A Natural width needs a Text child.
    Row& add(Width width, BlockPtr block);
    double height(double width) override;
    void draw(const Canvas& canvas, double x, double y, double width) override;

private:
    std::vector<double> widths(double width);

    double gap_;
    VAlign align_;
    std::vector<std::pair<Width, BlockPtr>> children_;
};

struct Edges {
    double left = 0, top = 0, right = 0, bottom = 0;
    static Edges all(double points) { return {points, points, points, points}; }
};

// A heading kept together with the first piece of the block below it, which may break after.
class Headed final : public Block {
public:
    Headed(BlockPtr heading, BlockPtr body) : heading_(std::move(heading)), body_(std::move(body)) {}
    double height(double width) override { return heading_->height(width) + body_->height(width); }
    void draw(const Canvas& canvas, double x, double y, double width) override;
    std::vector<double> slices(double width) override;
    void drawSlices(const Canvas& canvas, double x, double y, double width, std::size_t first,
                    std::size_t last) override;

private:
    BlockPtr heading_;
    BlockPtr body_;
};

struct BoxStyle {
    Edges padding;
    std::optional<Rgb> fill;
    std::optional<Rgb> border;  // drawn 1 point wide, inside the box's edge
    double radius = 0;
};

class Box final : public Block {
public:
    Box(BoxStyle style, BlockPtr child) : style_(style), child_(std::move(child)) {}
    double height(double width) override;
    void draw(const Canvas& canvas, double x, double y, double width) override;

private:
    BoxStyle style_;
    BlockPtr child_;
};

// A picture scaled, up or down, to the largest size that fits the block's width and a fixed
// height with its proportions kept. The picture must outlive the block.
class Picture final : public Block {
public:
    enum class Place { TopRight, Centre };
    Picture(const PictureSource& picture, double boxHeight, Place place) :
        picture_(picture), boxHeight_(boxHeight), place_(place) {}

    double height(double) override { return boxHeight_; }
    void draw(const Canvas& canvas, double x, double y, double width) override;

private:
    const PictureSource& picture_;
    double boxHeight_;
    Place place_;
};

struct TableColumn {
    Width width;  // Fixed or Share
    Align align = Align::Left;
};

struct TableStyle {
    double cellPadding = 0;
    Rgb titleFill;
    Rgb rule;
    double ruleThickness = 1;
};

// Rows of cells with a title row on top. It breaks only between rows, never repeats its title
// row, and keeps the title row with the first row below it. A rule runs below the title row and
// below every row.
class Table final : public Block {
public:
    Table(std::vector<TableColumn> columns, TableStyle style) :
        columns_(std::move(columns)), style_(style) {}
    // The first row added is the title row. Each row has one block per column.
    Table& addRow(std::vector<BlockPtr> cells);

    double height(double width) override;
    std::vector<double> slices(double width) override;
    void drawSlices(const Canvas& canvas, double x, double y, double width, std::size_t first,
                    std::size_t last) override;
    void draw(const Canvas& canvas, double x, double y, double width) override;

private:
    std::vector<double> columnWidths(double width) const;
    double rowHeight(std::size_t row, const std::vector<double>& widths);
    void drawRow(const Canvas& canvas, std::size_t row, double x, double y,
                 const std::vector<double>& widths, double rowHeight);

    std::vector<TableColumn> columns_;
    TableStyle style_;
    std::vector<std::vector<BlockPtr>> rows_;
};

struct PageFormat {
    double width = 595.28;
    double height = 841.89;
    double left = 40, top = 40, right = 40, bottom = 40;
    double contentWidth() const { return width - left - right; }
    double contentHeight() const { return height - top - bottom; }
};

// One page's worth of a flowing run: which slices of which blocks, and where.
struct Placement {
    Block* block;
    std::size_t first, last;
    double y;
};

// Blocks placed one after another from the top; a new page starts when the next piece does not
// fit. Each page's footer stands at the bottom of the content area, and the body keeps
// `footerReserve` points clear above the bottom margin for it.
class FlowRun {
public:
    FlowRun(PageFormat format, double footerReserve);
    // With `keepWithNext` the block's last piece stays on one page with the first piece of the
    // next block that is not space, unless the two together with what else is bound to them are
    // taller than a page.
    FlowRun& add(BlockPtr block, bool keepWithNext = false);
    // Breaks the run into pages and gives their number; throws PdfBuildError for a piece taller
    // than a page.
    int paginate();
    // Draws page `index` of the run on the current cairo page, the footer across the bottom of
    // the content area.
    void drawPage(const Canvas& canvas, int index, Block& footer) const;

private:
    struct Piece {
        Block* block;
        std::size_t slice;
        double height;
        bool boundToPrevious;  // to the piece before it that is not space
    };
    // Pieces [first, last) as one unit, each piece alone when `bound` is false.
    void placeGroups(const std::vector<Piece>& pieces, std::size_t first, std::size_t last,
                     bool bound);
    void placeSpace(const Piece& piece);
    void newPage();

    PageFormat format_;
    double bodyHeight_;
    std::vector<std::pair<BlockPtr, bool>> blocks_;
    std::vector<std::vector<Placement>> pages_;
    double y_ = 0;
    bool pageEnded_ = false;
};

// Paths and fills shared by the blocks.
void roundedRectangle(cairo_t* cr, double x, double y, double width, double height, double radius);
void setColour(cairo_t* cr, Rgb colour);

}  // namespace cw::pdf
