// The gallery's rich text view: a styled sample (a centred title, bold,
// italic, underline, monospace, colours, sizes, right and justified
// paragraphs) in an editable text view. On Linux it is a native GtkTextView;
// typing, styling and Ctrl+Z / Ctrl+Shift+Z go through the toolkit's model
// and undo history.
#pragma once

#include <cstring>
#include <string>

#include "foundation/String.h"
#include "toolkit/core/JXView.h"
#include "toolkit/text/AttributedString.h"
#include "toolkit/text/JXTextStyle.h"
#include "toolkit/text/JXTextView.h"

namespace gallery {

// The sample text and its styles, as byte ranges of it.
inline Ref<AttributedString> richTextSample() {
    static const char* const parts[] = {
        "Rich text\n",
        "Bold, italic, underlined and monospace words; ",
        "red", ", ", "green", " and ", "blue", " ink; ", "small", " and ", "large", " sizes.\n",
        ("This paragraph is justified: it wraps across the width of the view and each full line is stretched "
         "from edge to edge, while the caret, selection and undo history stay with the toolkit.\n"),
        "Right-aligned closing line",
    };
    std::string all;
    for (const char* p : parts) all += p;
    Ref<AttributedString> as = AttributedString::withString(String::withCString(all.c_str()));
    auto at = [&](const char* piece) { return int32_t(all.find(piece)); };
    auto len = [](const char* piece) { return int32_t(std::strlen(piece)); };

    JXTextStyle::setAlignment(as, 2, 0, len("Rich text\n"));
    JXTextStyle::setSize(as, 22, 0, len("Rich text"));
    JXTextStyle::setBold(as, true, 0, len("Rich text"));
    JXTextStyle::setColor(as, 0x26468C, 0, len("Rich text"));
    JXTextStyle::setBold(as, true, at("Bold"), len("Bold"));
    JXTextStyle::setItalic(as, true, at("italic"), len("italic"));
    JXTextStyle::setUnderline(as, true, at("underlined"), len("underlined"));
    JXTextStyle::setMonospace(as, true, at("monospace"), len("monospace"));
    JXTextStyle::setColor(as, 0xC0392B, at("red"), len("red"));
    JXTextStyle::setColor(as, 0x1E8449, at("green"), len("green"));
    JXTextStyle::setColor(as, 0x2E6FD8, at("blue"), len("blue"));
    JXTextStyle::setSize(as, 10, at("small"), len("small"));
    JXTextStyle::setSize(as, 20, at("large"), len("large"));
    const int32_t justified = at("This paragraph");
    JXTextStyle::setAlignment(as, 3, justified, at("Right-aligned") - justified);
    JXTextStyle::setAlignment(as, 1, at("Right-aligned"), len("Right-aligned closing line"));
    JXTextStyle::setItalic(as, true, at("Right-aligned"), len("Right-aligned closing line"));
    return as;
}

// Adds the editable rich text view to `root` at `frame` and answers it.
inline Ref<JXTextView> addRichText(JXView* root, JXRect frame) {
    Ref<JXTextView> tv = make<JXTextView>();
    root->addSubview(tv.get(), frame);
    tv->setBackgroundColor(0xFFFDF6);
    tv->setAttributedText(richTextSample());
    return tv;
}

}  // namespace gallery
