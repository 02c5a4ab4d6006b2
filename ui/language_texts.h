#pragma once
#include <array>
#include <cstdint>

// One text of a language: written either as wide text or as UTF-8 (the plain
// English ones), exactly one of the two set.
struct LanguageText {
    const char16_t* wide = nullptr;
    const char* utf8 = nullptr;
};

struct LanguageTexts {
    const char16_t* title = nullptr;
    const char* titleUtf8 = nullptr;
    std::array<LanguageText, 24> entries;
};

// The controls every language labels, in the order the dialog sets them.
inline constexpr std::array<int32_t, 24> languageControls = {
    1056, 1002, 1003, 1024, 1025, 1013, 1006, 1014, 1012, 1015, 1016, 1017,
    1030, 1033, 1018, 1023, 1020, 1022, 1044, 1045, 2,    1,    1054, 1055};

// The texts of language `index` (0 English ... 6 Turkish); index must be valid.
const LanguageTexts& languageTexts(int index);
