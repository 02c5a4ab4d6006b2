#pragma once
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// One text of the startup dialog in the chosen language: the control it labels
// and its wide text (at most 127 UTF-16 units).
struct LangString {
    int32_t control = 0;
    QString text;
};

inline constexpr int langStringMaxChars = 127;
inline constexpr int languageCount = 7;
inline constexpr int languageEntryCount = 24;

// The startup dialog's language: the list of texts it sets, in the order it
// sets them, the title text, and which language is chosen. Every process
// starts in English with an empty table.
struct LanguageState {
    std::vector<std::unique_ptr<LangString>> activeLanguageTable;
    QString languageTitle;
    int32_t languageIndex = 0;
};

// The process's one language state (main thread only).
LanguageState& languageState();

// Empties the table, then fills it and the title for `languageIndex`; an index
// outside 0..6 loads nothing and keeps the title.
void loadLanguageTable(LanguageState& state = languageState());
// Loads the table when it is empty; always true.
bool ensureLanguageTable(LanguageState& state = languageState());
void clearLanguageTable(LanguageState& state = languageState());
void addLangString(int32_t control, const char16_t* text, LanguageState& state = languageState());
void addLangStringUtf8(int32_t control, const char* text, LanguageState& state = languageState());

// The language list's entries, by index: "English", "French", ...
const char* languageListEntry(int index);
