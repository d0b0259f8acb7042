/*
 * Lays out report content as a tree of blocks that measure their height at a given width and draw
 * themselves with cairo, with text going through pango. A block that may break across pages gives
 * its height as a list of slices and can draw any run of them. Headed and Table fold a heading or
 * a title row into a slice so that it never stands alone. FlowRun turns its blocks' slices into
 * pieces, groups the pieces held together by keep-with-next, places the groups on pages of a fixed
 * body height, and later draws each page with a footer, so paginate must run before drawPage.
 */
#include "pdf_layout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "pdf_fonts.h"
#include "utf16.h"

namespace cw::pdf {
namespace {

// Pieces that fit to within this much still count as fitting (sums of doubles).
constexpr double Slack = 0.001;

PangoWeight weightOf(Face face) {
    switch (face) {
        case Face::Regular: return PANGO_WEIGHT_NORMAL;
        case Face::SemiBold: return PANGO_WEIGHT_SEMIBOLD;
        case Face::Bold: return PANGO_WEIGHT_BOLD;
        case Face::ExtraBold: return PANGO_WEIGHT_ULTRABOLD;
    }
    return PANGO_WEIGHT_NORMAL;
}

// Pango measures in units of 1/PANGO_SCALE (1024) of a point, rounded here: 9.5 points gives 9728.
int pangoUnits(double points) { return static_cast<int>(std::lround(points * PANGO_SCALE)); }

// Glib uppercases into a buffer of its own, whose length can differ from the input's, so the
// result is copied out and the buffer freed.
std::string shownText(const std::string& text, bool capitals) {
    std::string valid = validUtf8(text);
    if (!capitals) return valid;
    gchar* upper = g_utf8_strup(valid.data(), static_cast<gssize>(valid.size()));
    std::string result(upper);
    g_free(upper);
    return result;
}

}  // namespace

void setColour(cairo_t* cr, Rgb colour) { cairo_set_source_rgb(cr, colour.r, colour.g, colour.b); }

void roundedRectangle(cairo_t* cr, double x, double y, double width, double height,
                      double radius) {
    // The radius is capped at half the shorter side so the arcs never cross: a 20 by 10 box asked
    // for radius 8 gets 5 and fully round ends.
    const double r = std::min({radius, width / 2, height / 2});
    // A new sub-path keeps cairo from joining the first arc to the current point; the corners then
    // go clockwise from the top right.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + width - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + width - r, y + height - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + height - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void Block::drawSlices(const Canvas& canvas, double x, double y, double width, std::size_t,
                       std::size_t) {
    // The slice range is ignored and the whole block is drawn, which suits only blocks laid out as
    // a single slice.
    draw(canvas, x, y, width);
}

// --- Text

Text::Text(PangoContext* context, const std::string& text, const TextStyle& style, Align align) :
    layout_(pango_layout_new(context)), colour_(style.colour), spacing_(0.3 * style.size) {
    // The context's description is copied, so its family stays for the metrics and the context
    // itself is left untouched.
    PangoFontDescription* font =
        pango_font_description_copy(pango_context_get_font_description(context));
    pango_font_description_set_weight(font, weightOf(style.face));
    pango_font_description_set_size(font, pangoUnits(style.size));

    // Every line is as tall as a line of the context's own family at this weight and size,
    // whatever scripts it holds, so lines keep one pitch.
    PangoFont* primary = pango_context_load_font(context, font);
    if (primary == nullptr) throw PdfBuildError("A report font could not be read.");
    PangoFontMetrics* metrics = pango_font_get_metrics(primary, nullptr);
    ascent_ = static_cast<double>(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE;
    lineHeight_ = ascent_ + static_cast<double>(pango_font_metrics_get_descent(metrics)) / PANGO_SCALE;
    pango_font_metrics_unref(metrics);
    g_object_unref(primary);

    const std::string shown = drawableText(shownText(text, style.capitals));
    // The family list is set only after the metrics were taken, so glyphs may come from other
    // families while the line pitch stays that of the primary font.
    const std::string families = familiesFor(shown);
    pango_font_description_set_family(font, families.c_str());
    pango_layout_set_font_description(layout_, font);
    pango_font_description_free(font);

    if (style.letterSpacing != 0) {
        PangoAttrList* attributes = pango_attr_list_new();
        pango_attr_list_insert(attributes,
                               pango_attr_letter_spacing_new(pangoUnits(style.letterSpacing)));
        pango_layout_set_attributes(layout_, attributes);
        pango_attr_list_unref(attributes);
    }
    // Left to right whatever the text: a right-to-left run is ordered as a run within the line,
    // and the text keeps the block's alignment.
    pango_layout_set_auto_dir(layout_, FALSE);
    // Lines break between words, and inside a word only when that word alone is wider than the
    // line.
    pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout_, align == Align::Right ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
    pango_layout_set_justify(layout_, align == Align::Justify);
    pango_layout_set_text(layout_, shown.data(), static_cast<int>(shown.size()));
}

Text::~Text() { g_object_unref(layout_); }

void Text::setWidth(double width) {
    // A text that does not wrap is always laid out unbounded, whatever width it is given.
    if (!wraps_) width = -1;
    // Measuring and drawing set the width again and again; the layout is touched only when the
    // width changes.
    if (width == laidOutWidth_) return;
    pango_layout_set_width(layout_, width < 0 ? -1 : pangoUnits(width));
    laidOutWidth_ = width;
}

double Text::naturalWidth() {
    setWidth(-1);
    PangoRectangle logical;
    pango_layout_get_extents(layout_, nullptr, &logical);
    return static_cast<double>(logical.width) / PANGO_SCALE;
}

std::size_t Text::lineCount(double width) {
    setWidth(width);
    return static_cast<std::size_t>(pango_layout_get_line_count(layout_));
}

// Every style adds 0.3 times its size between wrapped lines.
double Text::height(double width) {
    // With size 10 and a 12-point line, three lines give 3 × 12 + 2 × 3 = 42 points.
    const auto lines = static_cast<double>(lineCount(width));
    return lines * lineHeight_ + (lines - 1) * spacing_;
}

void Text::draw(const Canvas& canvas, double x, double y, double width) {
    drawLines(canvas, x, y, width, 0, lineCount(width));
}

// Each line with the space below it, down to the next line.
std::vector<double> Text::slices(double width) {
    // A text that may not break is one slice of its full height.
    if (!breaks_) return {height(width)};
    // The slices sum to height(): the same three lines give 15, 15 and 12.
    std::vector<double> heights(lineCount(width), lineHeight_ + spacing_);
    heights.back() = lineHeight_;
    return heights;
}

void Text::drawSlices(const Canvas& canvas, double x, double y, double width, std::size_t first,
                      std::size_t last) {
    if (!breaks_) return draw(canvas, x, y, width);
    drawLines(canvas, x, y, width, first, last);
}

void Text::drawLines(const Canvas& canvas, double x, double y, double width, std::size_t first,
                     std::size_t last) {
    // The layout must be at the width the slices were measured at, or the lines would fall
    // differently.
    setWidth(width);
    setColour(canvas.cr, colour_);
    PangoLayoutIter* line = pango_layout_get_iter(layout_);
    // Pango's iterator only walks forward, so the lines before first are stepped over without
    // drawing.
    for (std::size_t i = 0; i < last; ++i) {
        if (i >= first) {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(line, nullptr, &logical);
            // Baselines count from the first drawn line, so y is the top of slice first, not of
            // the whole text.
            const double baseline =
                ascent_ + static_cast<double>(i - first) * (lineHeight_ + spacing_);
            // logical.x carries the line's offset from right alignment or justification.
            cairo_move_to(canvas.cr, x + static_cast<double>(logical.x) / PANGO_SCALE, y + baseline);
            pango_cairo_show_layout_line(canvas.cr, pango_layout_iter_get_line_readonly(line));
        }
        if (!pango_layout_iter_next_line(line)) break;
    }
    pango_layout_iter_free(line);
}

// --- Rule, Column

void Rule::draw(const Canvas& canvas, double x, double y, double width) {
    setColour(canvas.cr, colour_);
    cairo_rectangle(canvas.cr, x, y, width, thickness_);
    cairo_fill(canvas.cr);
}

Column& Column::add(BlockPtr block) {
    children_.push_back(std::move(block));
    return *this;
}

Column& Column::space(double points) { return add(std::make_unique<Space>(points)); }

double Column::height(double width) {
    double sum = 0;
    for (const auto& child : children_) sum += child->height(width);
    return sum;
}

void Column::draw(const Canvas& canvas, double x, double y, double width) {
    for (const auto& child : children_) {
        child->draw(canvas, x, y, width);
        y += child->height(width);
    }
}

// --- Row

Row& Row::add(Width width, BlockPtr block) {
    // widths() casts Natural children to Text, so any other block is refused here.
    if (width.kind == Width::Natural && dynamic_cast<Text*>(block.get()) == nullptr)
        throw std::logic_error("only text can take its natural width");
    children_.emplace_back(width, std::move(block));
    return *this;
}

std::vector<double> Row::widths(double width) {
    std::vector<double> result(children_.size(), 0);
    double free = width - gap_ * static_cast<double>(std::max<std::size_t>(children_.size(), 1) - 1);
    double shares = 0;
    // Fixed and natural widths are taken as they are and never shrunk, and shares split what
    // remains, clamped at zero: width 500, gap 10, fixed 100, natural 80 and one share leave 500 −
    // 20 − 100 − 80 = 300 for the share.
    for (std::size_t i = 0; i < children_.size(); ++i) {
        const auto& [kind, block] = children_[i];
        if (kind.kind == Width::Fixed) result[i] = kind.value;
        if (kind.kind == Width::Natural) result[i] = static_cast<Text*>(block.get())->naturalWidth();
        if (kind.kind == Width::Share) shares += kind.value;
        free -= result[i];
    }
    free = std::max(free, 0.0);
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i].first.kind == Width::Share && shares > 0)
            result[i] = free * children_[i].first.value / shares;
    return result;
}

double Row::height(double width) {
    const auto columnWidths = widths(width);
    double tallest = 0;
    for (std::size_t i = 0; i < children_.size(); ++i)
        tallest = std::max(tallest, children_[i].second->height(columnWidths[i]));
    return tallest;
}

void Row::draw(const Canvas& canvas, double x, double y, double width) {
    const auto columnWidths = widths(width);
    const double rowHeight = height(width);
    for (std::size_t i = 0; i < children_.size(); ++i) {
        Block& child = *children_[i].second;
        // A centred child is shifted down by half of what the tallest child leaves over it; other
        // children sit at the top.
        const double offset =
            align_ == VAlign::Centre ? (rowHeight - child.height(columnWidths[i])) / 2 : 0;
        child.draw(canvas, x, y + offset, columnWidths[i]);
        x += columnWidths[i] + gap_;
    }
}

// --- Headed

std::vector<double> Headed::slices(double width) {
    std::vector<double> pieces = body_->slices(width);
    // The heading joins the body's first slice so that a page never ends on the heading alone.
    pieces.front() += heading_->height(width);
    return pieces;
}

void Headed::drawSlices(const Canvas& canvas, double x, double y, double width, std::size_t first,
                        std::size_t last) {
    // Only a range that starts at slice 0 includes the heading; y then moves down to the body's
    // top.
    if (first == 0) {
        heading_->draw(canvas, x, y, width);
        y += heading_->height(width);
    }
    body_->drawSlices(canvas, x, y, width, first, last);
}

void Headed::draw(const Canvas& canvas, double x, double y, double width) {
    drawSlices(canvas, x, y, width, 0, body_->slices(width).size());
}

// --- Box

double Box::height(double width) {
    const Edges& p = style_.padding;
    return child_->height(std::max(width - p.left - p.right, 0.0)) + p.top + p.bottom;
}

void Box::draw(const Canvas& canvas, double x, double y, double width) {
    const double boxHeight = height(width);
    if (style_.fill) {
        roundedRectangle(canvas.cr, x, y, width, boxHeight, style_.radius);
        setColour(canvas.cr, *style_.fill);
        cairo_fill(canvas.cr);
    }
    if (style_.border) {
        // The 1-point border is stroked half a point inside the edges so all of its width falls
        // within the box, with the radius shrunk to stay concentric.
        roundedRectangle(canvas.cr, x + 0.5, y + 0.5, width - 1, boxHeight - 1,
                         std::max(style_.radius - 0.5, 0.0));
        setColour(canvas.cr, *style_.border);
        cairo_set_line_width(canvas.cr, 1);
        cairo_stroke(canvas.cr);
    }
    const Edges& p = style_.padding;
    child_->draw(canvas, x + p.left, y + p.top, std::max(width - p.left - p.right, 0.0));
}

// --- Picture

void Picture::draw(const Canvas& canvas, double x, double y, double width) {
    const double pixelsWide = picture_.width;
    const double pixelsHigh = picture_.height;
    if (!picture_.surface || pixelsWide <= 0 || pixelsHigh <= 0 || width <= 0 || boxHeight_ <= 0)
        return;
    // The picture fits inside width by boxHeight_ and keeps its aspect: 3000 × 1500 pixels in a
    // 300 × 300 box scale by 0.1 to 300 × 150. It is centred 75 points down, or sits at the top
    // when TopRight.
    const double scale = std::min(width / pixelsWide, boxHeight_ / pixelsHigh);
    const double shownWidth = pixelsWide * scale;
    const double shownHeight = pixelsHigh * scale;
    const double left = place_ == Place::TopRight ? x + width - shownWidth
                                                  : x + (width - shownWidth) / 2;
    const double top = place_ == Place::TopRight ? y : y + (boxHeight_ - shownHeight) / 2;

    // The surface may be smaller than the picture (a JPEG's stand-in): scale it to the shown size.
    cairo_surface_t* surface = picture_.surface.get();
    const double surfaceWide = cairo_image_surface_get_width(surface);
    const double surfaceHigh = cairo_image_surface_get_height(surface);
    cairo_t* cr = canvas.cr;
    cairo_save(cr);
    cairo_translate(cr, left, top);
    cairo_scale(cr, shownWidth / surfaceWide, shownHeight / surfaceHigh);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_rectangle(cr, 0, 0, surfaceWide, surfaceHigh);
    cairo_fill(cr);
    cairo_restore(cr);
}

// --- Table

Table& Table::addRow(std::vector<BlockPtr> cells) {
    // Rows are indexed by column everywhere below, so each row must have exactly one cell per
    // column; row 0 is the title row.
    if (cells.size() != columns_.size()) throw std::logic_error("a table row needs one cell per column");
    rows_.push_back(std::move(cells));
    return *this;
}

std::vector<double> Table::columnWidths(double width) const {
    double free = width;
    double shares = 0;
    // Fixed columns keep their width and shares divide the rest, clamped at zero: width 400 with a
    // fixed 100 and shares 1 and 2 gives 100, 100 and 200.
    for (const auto& column : columns_) {
        if (column.width.kind == Width::Share) shares += column.width.value;
        else free -= column.width.value;
    }
    free = std::max(free, 0.0);
    std::vector<double> widths;
    for (const auto& column : columns_)
        widths.push_back(column.width.kind == Width::Share ? free * column.width.value / shares
                                                           : column.width.value);
    return widths;
}

double Table::rowHeight(std::size_t row, const std::vector<double>& widths) {
    double tallest = 0;
    for (std::size_t c = 0; c < columns_.size(); ++c)
        tallest = std::max(tallest,
                           rows_[row][c]->height(std::max(widths[c] - 2 * style_.cellPadding, 0.0)));
    return tallest + 2 * style_.cellPadding;
}

// Slice 0 is the title row together with the first row below it; slice k is row k + 1.
std::vector<double> Table::slices(double width) {
    const auto widths = columnWidths(width);
    std::vector<double> heights;
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        const double h = rowHeight(row, widths);
        // Row 1 is added to the title row's slice so the title never ends a page alone: rows of
        // 20, 18, 18 and 18 give slices 38, 18 and 18.
        if (row == 1) heights.back() += h;
        else heights.push_back(h);
    }
    return heights;
}

double Table::height(double width) {
    const auto heights = slices(width);
    return std::accumulate(heights.begin(), heights.end(), 0.0);
}

void Table::drawRow(const Canvas& canvas, std::size_t row, double x, double y,
                    const std::vector<double>& widths, double height) {
    const double tableWidth = std::accumulate(widths.begin(), widths.end(), 0.0);
    if (row == 0) {
        cairo_rectangle(canvas.cr, x, y, tableWidth, height);
        setColour(canvas.cr, style_.titleFill);
        cairo_fill(canvas.cr);
    }
    double cellX = x;
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        rows_[row][c]->draw(canvas, cellX + style_.cellPadding, y + style_.cellPadding,
                            std::max(widths[c] - 2 * style_.cellPadding, 0.0));
        cellX += widths[c];
    }
    // The rule lies on the row's bottom edge, inside the row.
    cairo_rectangle(canvas.cr, x, y + height - style_.ruleThickness, tableWidth,
                    style_.ruleThickness);
    setColour(canvas.cr, style_.rule);
    cairo_fill(canvas.cr);
}

void Table::drawSlices(const Canvas& canvas, double x, double y, double width, std::size_t first,
                       std::size_t last) {
    const auto widths = columnWidths(width);
    // Slice indexes map back to rows: slices 0 to 1 draw rows 0 and 1, and slices 1 to 3 draw rows
    // 2 and 3. endRow is capped at the row count.
    const std::size_t firstRow = first == 0 ? 0 : first + 1;
    const std::size_t endRow = std::min(rows_.size(), last + 1);
    for (std::size_t row = firstRow; row < endRow; ++row) {
        const double h = rowHeight(row, widths);
        drawRow(canvas, row, x, y, widths, h);
        y += h;
    }
}

void Table::draw(const Canvas& canvas, double x, double y, double width) {
    drawSlices(canvas, x, y, width, 0, slices(width).size());
}

// --- FlowRun

FlowRun::FlowRun(PageFormat format, double footerReserve) :
    format_(format), bodyHeight_(format.contentHeight() - footerReserve) {}

FlowRun& FlowRun::add(BlockPtr block, bool keepWithNext) {
    blocks_.emplace_back(std::move(block), keepWithNext);
    return *this;
}

void FlowRun::newPage() {
    pages_.emplace_back();
    y_ = 0;
    pageEnded_ = false;
}

// Space is dropped at the top of a page, and ends the page where it does not fit.
void FlowRun::placeSpace(const Piece& piece) {
    // Space at the top of a page, or after the page was ended, is dropped instead of carried over.
    if (pageEnded_ || pages_.back().empty()) return;
    // Space that does not fit ends the page, so the next group starts on a fresh one.
    if (y_ + piece.height > bodyHeight_ + Slack) pageEnded_ = true;
    else y_ += piece.height;
}

void FlowRun::placeGroups(const std::vector<Piece>& pieces, std::size_t first, std::size_t last,
                          bool bound) {
    std::size_t i = first;
    while (i < last) {
        if (pieces[i].block->isSpace()) {
            placeSpace(pieces[i++]);
            continue;
        }
        // The group runs to the last piece bound to the one before it, with the space between.
        std::size_t end = i + 1;
        // With bound set, the group takes in each following piece bound to its predecessor,
        // stepping over spaces, so a keep-with-next chain stays on one page; unbound, each piece
        // stands alone.
        for (std::size_t k = i + 1; bound && k < last; ++k) {
            if (pieces[k].block->isSpace()) continue;
            if (!pieces[k].boundToPrevious) break;
            end = k + 1;
        }
        double height = 0;
        for (std::size_t k = i; k < end; ++k) height += pieces[k].height;
        // A group taller than the body is placed again piece by piece, unbound; a single piece
        // that tall cannot be placed at all.
        if (height > bodyHeight_ + Slack) {
            // Taller than a page: its pieces go one by one.
            if (end - i == 1) throw PdfBuildError("A block of the report is taller than a page.");
            placeGroups(pieces, i, end, false);
            i = end;
            continue;
        }
        // A new page starts only when the current one holds content, so a group never leaves a
        // blank page behind it.
        if (pageEnded_ || (y_ + height > bodyHeight_ + Slack && !pages_.back().empty())) newPage();
        for (; i < end; ++i) {
            const Piece& piece = pieces[i];
            auto& page = pages_.back();
            if (!piece.block->isSpace()) {
                // Consecutive slices of one block on a page merge into one placement range; spaces
                // only move y_.
                if (!page.empty() && page.back().block == piece.block && page.back().last == piece.slice)
                    page.back().last = piece.slice + 1;
                else
                    page.push_back({piece.block, piece.slice, piece.slice + 1, y_});
            }
            y_ += piece.height;
        }
    }
}

int FlowRun::paginate() {
    const double width = format_.contentWidth();
    std::vector<Piece> pieces;
    bool keepWithPrevious = false;
    for (const auto& [block, keepWithNext] : blocks_) {
        const auto heights = block->slices(width);
        for (std::size_t i = 0; i < heights.size(); ++i)
            pieces.push_back({block.get(), i, heights[i], i == 0 && keepWithPrevious});
        // Space blocks pass the flag through, so keep-with-next reaches over the space after a
        // block.
        if (!block->isSpace()) keepWithPrevious = keepWithNext;
    }
    pages_.clear();
    newPage();
    placeGroups(pieces, 0, pieces.size(), true);
    return static_cast<int>(pages_.size());
}

void FlowRun::drawPage(const Canvas& canvas, int index, Block& footer) const {
    const double width = format_.contentWidth();
    for (const auto& placement : pages_.at(static_cast<std::size_t>(index)))
        placement.block->drawSlices(canvas, format_.left, format_.top + placement.y, width,
                                    placement.first, placement.last);
    const double footerHeight = footer.height(width);
    // The footer's bottom sits on the bottom margin, with its height measured at the content
    // width.
    footer.draw(canvas, format_.left, format_.height - format_.bottom - footerHeight, width);
}

}  // namespace cw::pdf
