/*
 * Builds the startup dialog's text list for the chosen language from languageTexts and
 * languageControls, one owned LangString per control, each text cut to langStringMaxChars. The
 * list lives in the one LanguageState. loadLanguageTable always rebuilds it from scratch, while
 * ensureLanguageTable builds it only when it is empty, so a change of languageIndex needs an
 * explicit load.
 */
#include "ui/language_table.h"

#include "ui/language_texts.h"

namespace {

// At most `langStringMaxChars` UTF-16 units, never half of a surrogate pair.
QString limited(QString text)
{
    if (text.size() > langStringMaxChars) {
        int keep = langStringMaxChars;
        // A high surrogate at the cut would lose its partner, so the cut moves one unit earlier:
        // 130 units with one at index 126 keep 126.
        if (text.at(keep - 1).isHighSurrogate())
            --keep;
        text.truncate(keep);
    }
    return text;
}

QString fromWide(const char16_t* text) { return text ? limited(QString::fromUtf16(text)) : QString(); }
QString fromUtf8(const char* text) { return text ? limited(QString::fromUtf8(text)) : QString(); }

void append(LanguageState& state, int32_t control, QString text)
{
    auto entry = std::make_unique<LangString>();
    entry->control = control;
    entry->text = std::move(text);
    state.activeLanguageTable.push_back(std::move(entry));
}

} // namespace

LanguageState& languageState()
{
    static LanguageState state;
    return state;
}

void clearLanguageTable(LanguageState& state)
{
    // Entries go first to last; the list keeps its storage for the next load.
    for (auto& entry : state.activeLanguageTable)
        entry.reset();
    state.activeLanguageTable.clear();
}

void addLangString(int32_t control, const char16_t* text, LanguageState& state)
{
    append(state, control, fromWide(text));
}

void addLangStringUtf8(int32_t control, const char* text, LanguageState& state)
{
    append(state, control, fromUtf8(text));
}

void loadLanguageTable(LanguageState& state)
{
    clearLanguageTable(state);
    const int index = state.languageIndex;
    // The table stays empty here, so each later ensureLanguageTable call tries the load again.
    if (index < 0 || index >= languageCount)
        return;
    const LanguageTexts& texts = languageTexts(index);
    // English sets only the UTF-8 title, the other languages only the wide one.
    state.languageTitle = texts.titleUtf8 ? fromUtf8(texts.titleUtf8) : fromWide(texts.title);
    for (int i = 0; i < languageEntryCount; ++i) {
        // Position i labels languageControls[i], so the two arrays must keep one order.
        const LanguageText& entry = texts.entries[size_t(i)];
        if (entry.utf8)
            addLangStringUtf8(languageControls[size_t(i)], entry.utf8, state);
        else
            addLangString(languageControls[size_t(i)], entry.wide, state);
    }
}

bool ensureLanguageTable(LanguageState& state)
{
    if (state.activeLanguageTable.empty())
        loadLanguageTable(state);
    return true;
}

const char* languageListEntry(int index)
{
    static constexpr const char* entries[languageCount] = {"English",   "French",  "Chinese-S", "Chinese-T",
                                                           "German",    "Russian", "Turkish"};
    return index >= 0 && index < languageCount ? entries[index] : nullptr;
}
