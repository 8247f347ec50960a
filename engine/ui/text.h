// Text: a label's content, font, size, colour, alignment (left, centre, right, justified),
// line spacing and wrapping (per character for ideographs, per word for Latin; the font engine
// in engine/text lays the glyphs out).
// With rich text on, the colour tags of rich_text.h colour parts of it. Changing what the text
// shows asks the layout around it to rebuild.
#pragma once

#include <string>
#include <vector>

#include "engine/text/text_types.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rich_text.h"

namespace pelumo {

class Text : public Graphic, public LayoutSource {
public:
    enum class Alignment { Left, Center, Right, Justified };
    enum class VerticalAlignment { Top, Middle, Bottom };

    static constexpr std::string_view kTypeName = "Text";
    std::string_view type_name() const override { return kTypeName; }

    // The source text, tags included.
    const std::string& text() const { return text_; }
    void set_text(std::string text);
    // What is shown: the text without its colour tags when rich text is on.
    std::string shown_text() const;
    // The coloured pieces of the shown text (one span in the text colour without rich text).
    std::vector<RichTextSpan> spans() const;
    // Characters shown (code points, tags not counted).
    std::size_t character_count() const;

    const std::string& font() const { return font_; }
    void set_font(std::string font_name);
    int font_size() const { return font_size_; }
    void set_font_size(int size);
    Alignment alignment() const { return alignment_; }
    void set_alignment(Alignment a);
    VerticalAlignment vertical_alignment() const { return vertical_alignment_; }
    void set_vertical_alignment(VerticalAlignment a);
    float line_spacing() const { return line_spacing_; }
    void set_line_spacing(float spacing);
    bool wrap() const { return wrap_; }
    void set_wrap(bool on);
    bool rich_text() const { return rich_text_; }
    void set_rich_text(bool on);

    // What the font engine lays out: the spans in their colours (tag colours take the text's
    // alpha too) and the style. A font named by a file path that opens is used; anything else
    // is the default font.
    std::vector<TextSpan> layout_spans() const;
    TextStyle layout_style() const;
    // The size the text needs (wrapped at the current width when wrapping is on).
    Vec2 preferred_size() const override;
    // Rebuilds the layout around this text now (instead of at the end of the frame), so sizes
    // read right after a change are final.
    void rebuild_layout_now();

    // Bumped whenever anything that changes the shown glyphs changed.
    std::uint64_t text_version() const { return version_; }

    void write(TemplateWriter& out) const override;
    void read(TemplateReader& in) override;

private:
    void text_changed();

    std::string text_;
    std::string font_;
    int font_size_ = 24;
    Alignment alignment_ = Alignment::Left;
    VerticalAlignment vertical_alignment_ = VerticalAlignment::Top;
    float line_spacing_ = 1.0f;
    bool wrap_ = true;
    bool rich_text_ = true;
    std::uint64_t version_ = 1;
};

}  // namespace pelumo
