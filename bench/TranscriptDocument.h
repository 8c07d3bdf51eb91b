// The chat transcript the transcript benchmarks edit, on every build: lines
// of equal length, four style runs each (a bold name, plain words, a coloured
// time, plain words again), and the line they append.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/String.h"
#include "toolkit/text/AttributedString.h"
#include "toolkit/text/JXTextStyle.h"

inline std::string transcriptLine(int64_t k) {
    return "<alice> said at " + std::to_string(100000 + k % 900000) + " that the river was quiet again\n";
}
constexpr int32_t kTranscriptNameLen = 7, kTranscriptTimeAt = 16, kTranscriptTimeLen = 6;
constexpr int32_t kTranscriptColour = 0x2040A0, kTranscriptAppendColour = 0x109030;
inline const char* const kTranscriptAppended = "<bob> a new line of the transcript, appended at its end now\n";

inline std::string transcriptText(int64_t lines) {
    std::string text;
    for (int64_t k = 0; k < lines; ++k) text += transcriptLine(k);
    return text;
}

inline Ref<AttributedString> transcript(int64_t lines) {
    const std::string text = transcriptText(lines);
    Ref<AttributedString> as = AttributedString::withString(String::withBytes(text.data(), uint32_t(text.size())));
    const int32_t len = int32_t(transcriptLine(0).size());
    for (int32_t at = 0; at < as->length(); at += len) {
        JXTextStyle::setBold(as, true, at, kTranscriptNameLen);
        JXTextStyle::setColor(as, kTranscriptColour, at + kTranscriptTimeAt, kTranscriptTimeLen);
    }
    return as;
}
