// What an alert of one to six buttons answers for each thing the user does
// to it: a press on each button answers that button; Escape and closing the
// box answer the last, whatever its title. Each build runs these cases with
// its own real input and checks that every button shows its own title.
//
// Sections: answers · titles as written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jxtest {

// The titles, the first `count` of them in order: a copy dialog's choices,
// then more. "Cancel" is no last button here, so nothing but the position
// makes Escape answer it.
inline constexpr const char* kAlertTitles[] = {"Keep Both", "Skip", "Replace All", "Cancel", "Stop", "Ask Later"};
constexpr int32_t kMostAlertButtons = 6;

enum class AlertAct { press, escape, close };

struct AlertAnswerCase {
    int32_t count;   // buttons added, 1 to 6
    AlertAct act;
    int32_t button;  // the button pressed (1-based) for AlertAct::press
    int32_t answer;  // what runModal answers
    std::string name;
    // The list handed to addButton, one title at a time.
    std::vector<std::string> titles() const {
        return std::vector<std::string>(kAlertTitles, kAlertTitles + count);
    }
};

// Every count, every act: Escape, a close, and a press on each button.
inline std::vector<AlertAnswerCase> alertAnswerCases() {
    std::vector<AlertAnswerCase> cases;
    for (int32_t n = 1; n <= kMostAlertButtons; ++n) {
        const std::string of = std::to_string(n) + " button" + (n > 1 ? "s" : "");
        cases.push_back({n, AlertAct::escape, 0, n, of + ", Escape"});
        cases.push_back({n, AlertAct::close, 0, n, of + ", the box closed"});
        for (int32_t b = 1; b <= n; ++b)
            cases.push_back({n, AlertAct::press, b, b, of + ", button " + std::to_string(b) + " pressed"});
    }
    return cases;
}

// The titles joined as the alert's list is: "A|B|C".
inline std::string alertTitleList(int32_t count) {
    std::string s;
    for (int32_t k = 0; k < count; ++k) s += (k ? "|" : "") + std::string(kAlertTitles[k]);
    return s;
}

// ---- titles as written -------------------------------------------------------------------------
// Button titles holding a character some systems read as the mark of an
// access key ("&" on Windows, "_" on GTK): each button shows its title as
// written, and only the user's answer answers. The letters after the marks,
// typed alone or with Alt (`strays`), answer nothing; the key after them
// (`answerKey`: "Escape", the last button's, or "space", which presses the
// default button, the one with the focus) answers `answer`. The four-button
// row is, on Windows, a box of the driver's own rather than the message box.
struct AlertTitleCase {
    std::string name;
    std::vector<std::string> titles;
    int32_t defaultButton;  // 1-based
    std::vector<std::string> strays;  // "d", "alt+d": a lowercase letter, alone or with Alt
    std::string answerKey;            // "Escape" or "space"
    int32_t answer;
    // The titles joined as the alert's list is: "A|B|C".
    std::string titleList() const {
        std::string s;
        for (size_t k = 0; k < titles.size(); ++k) s += (k ? "|" : "") + titles[k];
        return s;
    }
};

inline std::vector<AlertTitleCase> alertTitleCases() {
    return {
        {"an ampersand before a letter", {"R&D", "Cancel"}, 1, {"d", "alt+d"}, "Escape", 2},
        {"an ampersand before a space", {"Save & Close", "Keep"}, 2, {}, "space", 2},
        {"an underscore before a letter", {"A_B", "Cancel"}, 1, {"b", "alt+b"}, "Escape", 2},
        {"four buttons with marks", {"R&D", "A_B", "Save & Close", "Keep"}, 4, {"d", "alt+d", "b", "alt+b"}, "space", 4},
    };
}

// A title case's name as a test sees it: the letters and digits of its words.
inline std::string alertTitleCaseName(const AlertTitleCase& c) {
    std::string n;
    for (char ch : c.name)
        if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) n += ch;
    return n;
}

}  // namespace jxtest
