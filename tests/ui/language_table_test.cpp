/*
 * Checks the startup dialog's language tables: seven languages in a fixed order, each loading 24
 * entries that list the same controls in the same order, with non-empty texts and a title, and
 * with sampled texts checked letter for letter. It also covers how loading, ensuring and clearing
 * act on a LanguageState, what an index outside the list does, and how added texts are cut to 127
 * UTF-16 units.
 */
#include "ui/language_table.h"
#include "ui/language_texts.h"

#include <gtest/gtest.h>

#include <set>

namespace {

QString textOf(const LanguageState& state, int control)
{
    // Returns the first entry for the control; the <missing> marker makes an absent control fail a
    // comparison visibly instead of matching an empty text.
    for (const auto& entry : state.activeLanguageTable)
        if (entry->control == control)
            return entry->text;
    return QStringLiteral("<missing>");
}

LanguageState loaded(int index)
{
    LanguageState state;
    state.languageIndex = index;
    // loadLanguageTable reads the index from the state it fills, so the index is set first.
    loadLanguageTable(state);
    return state;
}

TEST(LanguageTable, EveryLanguageHasTheSame24ControlsInOrderWithTextsAndATitle)
{
    for (int index = 0; index < languageCount; ++index) {
        SCOPED_TRACE(languageListEntry(index));
        const LanguageState state = loaded(index);
        ASSERT_EQ(state.activeLanguageTable.size(), size_t(languageEntryCount));
        std::set<int> seen;
        for (size_t i = 0; i < state.activeLanguageTable.size(); ++i) {
            const LangString& entry = *state.activeLanguageTable[i];
            // Position i must hold languageControls[i], so every language lists its controls in
            // one order.
            EXPECT_EQ(entry.control, languageControls[i]);
            EXPECT_FALSE(entry.text.trimmed().isEmpty()) << entry.control;
            // A replacement character would show text decoded from a wrong encoding.
            EXPECT_FALSE(entry.text.contains(QChar::ReplacementCharacter)) << entry.control;
            seen.insert(entry.control);
        }
        // The set catches a control listed twice, which the size check above would let through on
        // its own.
        EXPECT_EQ(seen.size(), size_t(languageEntryCount)) << "a control appears twice";
        EXPECT_FALSE(state.languageTitle.isEmpty());
        // These two controls carry the same text in every language.
        EXPECT_EQ(textOf(state, 1055), QStringLiteral("Post-Processing"));
        EXPECT_EQ(textOf(state, 1030), QStringLiteral("MSAA"));
    }
}

TEST(LanguageTable, FirstLoadIsEnglish)
{
    LanguageState state;
    EXPECT_TRUE(state.activeLanguageTable.empty());
    // A new state holds no entries; ensure loads the English table and returns true for this load.
    EXPECT_TRUE(ensureLanguageTable(state));
    ASSERT_EQ(state.activeLanguageTable.size(), 24u);
    EXPECT_EQ(state.languageTitle, QStringLiteral("Startup Options"));
    EXPECT_EQ(state.activeLanguageTable.front()->control, 1056);
    EXPECT_EQ(state.activeLanguageTable.front()->text, QStringLiteral("Run Mode"));
    EXPECT_EQ(textOf(state, 1012), QStringLiteral("Custom Size"));
    EXPECT_EQ(textOf(state, 1015), QStringLiteral("Window Size"));
    EXPECT_EQ(textOf(state, 1044), QStringLiteral("Homepage"));
    EXPECT_EQ(textOf(state, 1045), QStringLiteral("Scores"));
}

// One or two texts per language with their non-ASCII letters: a wrong source
// encoding or a shifted row shows up here.
TEST(LanguageTable, TextsKeepTheirLettersAndRows)
{
    struct Case {
        int language;
        int control;
        const char16_t* text;
    };
    const Case cases[] = {
        {1, -1, u"Options de démarrage"},
        {1, 1, u"Lancer le bench!"},
        {1, 1024, u"Mode de chauffe eXtrême"},
        {2, -1, u"运行模式选择"},
        {2, 1020, u"时间总长度(毫秒)"},
        {3, 1025, u"記錄GPU溫度"},
        {3, 1023, u"基於幀"},
        {4, 1017, u"Höhe"},
        {4, 1033, u"Einstellungen Vergleichstest"},
        {5, -1, u"Настройки"},
        {5, 1033, u"Настройки теста на производительность"},
        {5, 1054, u"Отправить результаты"},
        {6, -1, u"Başlatma Ayarları"},
        {6, 2, u"Çıkış"},
        {6, 1023, u"Kare sayısına bağlı"},
    };
    for (const Case& c : cases) {
        const LanguageState state = loaded(c.language);
        // A control of -1 stands for the dialog title instead of an entry.
        const QString actual = c.control == -1 ? state.languageTitle : textOf(state, c.control);
        EXPECT_EQ(actual, QString::fromUtf16(c.text)) << languageListEntry(c.language) << " " << c.control;
    }
}

TEST(LanguageTable, ChineseTablesShareTextsAndEndGoWithAFullWidthMark)
{
    const LanguageState simplified = loaded(2);
    const LanguageState traditional = loaded(3);
    EXPECT_EQ(textOf(simplified, 1024), QString::fromUtf16(u"极端折磨模式"));
    EXPECT_EQ(textOf(traditional, 1024), textOf(simplified, 1024));
    EXPECT_EQ(textOf(simplified, 1006), QString::fromUtf16(u"全屏"));
    EXPECT_EQ(textOf(traditional, 1006), textOf(simplified, 1006));
    // Control 1's text ends in the full-width exclamation mark U+FF01 in both Chinese tables.
    for (const LanguageState* state : {&simplified, &traditional})
        EXPECT_EQ(textOf(*state, 1).back(), QChar(0xFF01));
}

// The time box holds milliseconds (the run's max_time): its label must name
// that unit in every language, and never micro- or plain seconds.
TEST(LanguageTable, EveryLanguageLabelsTheTimeBoxInMilliseconds)
{
    struct Case {
        int language;
        const char16_t* millisecondUnit;
    };
    const Case cases[] = {
        {0, u"(in ms)"}, {1, u"(en ms)"}, {2, u"(毫秒)"}, {3, u"(毫秒)"}, {4, u"(in ms)"}, {5, u"(в мс)"}, {6, u"(ms)"},
    };
    // One case per language, so adding a language without a case stops the test here.
    ASSERT_EQ(std::size(cases), size_t(languageCount));
    for (const Case& c : cases) {
        SCOPED_TRACE(languageListEntry(c.language));
        const QString label = textOf(loaded(c.language), 1020);
        EXPECT_TRUE(label.endsWith(QString::fromUtf16(c.millisecondUnit))) << label.toStdString();
        for (const char16_t* wrongUnit : {u"微秒", u"µs", u"мкс"})
            EXPECT_FALSE(label.contains(QString::fromUtf16(wrongUnit))) << label.toStdString();
    }
}

TEST(LanguageTable, ReloadingReplacesTheEntries)
{
    LanguageState state;
    loadLanguageTable(state);
    // A second load with the same index replaces the entries instead of appending, so the count
    // stays 24.
    loadLanguageTable(state);
    EXPECT_EQ(state.activeLanguageTable.size(), 24u);

    state.languageIndex = 5;
    loadLanguageTable(state);
    EXPECT_EQ(state.activeLanguageTable.size(), 24u);
    EXPECT_EQ(textOf(state, 2), QString::fromUtf16(u"Выход"));
}

TEST(LanguageTable, AnIndexOutsideTheListLoadsNothingAndKeepsTheTitle)
{
    // All three lie outside 0 to 6; each starts from a loaded German table, whose title must
    // survive the failed load.
    for (int index : {-1, 7, 1000}) {
        LanguageState state = loaded(4);
        state.languageIndex = index;
        loadLanguageTable(state);
        EXPECT_TRUE(state.activeLanguageTable.empty()) << index;
        EXPECT_EQ(state.languageTitle, QStringLiteral("Start Optionen")) << index;
    }
}

TEST(LanguageTable, EnsureLoadsOnlyAnEmptyTable)
{
    LanguageState state = loaded(0);
    state.languageIndex = 5;
    // The table is already full, so the new index 5 is ignored and English stays.
    ensureLanguageTable(state);
    EXPECT_EQ(state.languageTitle, QStringLiteral("Startup Options")) << "a loaded table is kept";
    clearLanguageTable(state);
    EXPECT_TRUE(state.activeLanguageTable.empty());
    // Only after clearing does ensure load again, now taking index 5.
    ensureLanguageTable(state);
    EXPECT_EQ(state.languageTitle, QString::fromUtf16(u"Настройки"));
}

TEST(LanguageTable, AddedTextsAreCutAt127Characters)
{
    LanguageState state;
    const std::u16string longWide(200, u'ж');
    // 200 units go in and 127 are kept; the UTF-16 and UTF-8 adders both cut at 127 characters.
    addLangString(7, longWide.c_str(), state);
    const std::string longUtf8(200, 'a');
    addLangStringUtf8(8, longUtf8.c_str(), state);
    // UTF-8 text with multibyte letters is decoded, not copied byte for byte.
    addLangStringUtf8(9, "Gr\xc3\xb6\xc3\x9f" "e", state);
    // A character outside the basic plane is never split in half.
    std::u16string surrogates(126, u'x');
    surrogates += u"\U0001F600";
    // 126 units plus a two-unit surrogate pair make 128; cutting at 127 would split the pair, so
    // the whole character is dropped and 126 remain.
    addLangString(10, surrogates.c_str(), state);
    // A null text still adds an entry, with empty text, which is why five entries follow.
    addLangString(11, nullptr, state);

    ASSERT_EQ(state.activeLanguageTable.size(), 5u);
    EXPECT_EQ(state.activeLanguageTable[0]->control, 7);
    EXPECT_EQ(state.activeLanguageTable[0]->text, QString(127, QChar(u'ж')));
    EXPECT_EQ(state.activeLanguageTable[1]->text, QString(127, QChar(u'a')));
    EXPECT_EQ(state.activeLanguageTable[2]->text, QString::fromUtf16(u"Größe"));
    EXPECT_EQ(state.activeLanguageTable[3]->text, QString(126, QChar(u'x')));
    EXPECT_TRUE(state.activeLanguageTable[4]->text.isEmpty());
}

TEST(LanguageTable, TheListNamesTheSevenLanguagesInOrder)
{
    const char* expected[] = {"English", "French", "Chinese-S", "Chinese-T", "German", "Russian", "Turkish"};
    for (int i = 0; i < languageCount; ++i)
        EXPECT_STREQ(languageListEntry(i), expected[i]);
    // Indices outside 0 to 6 give a null name instead of a string.
    EXPECT_EQ(languageListEntry(7), nullptr);
    EXPECT_EQ(languageListEntry(-1), nullptr);
}

} // namespace
