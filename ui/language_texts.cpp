/*
 * Holds each language's startup-dialog title and its 24 texts as constant literals, looked up by
 * language index through languageTexts. Each row sets one of its two title pointers and lists its
 * texts in exactly the order of languageControls. The trailing number on each line is the control
 * that position labels, so position 8 of French, "Activer", lands on control 1012.
 * loadLanguageTable reads a row, prefers the UTF-8 title when it is set, and converts each entry
 * from whichever of its two pointers is non-null.
 */
#include "ui/language_texts.h"

// Source file in UTF-8. Wide texts are UTF-16 literals; the English texts and
// the shared "Post-Processing" are UTF-8 and converted when added.

namespace {

// Builds an entry with only the wide pointer set, so loadLanguageTable takes its addLangString
// path. Being constexpr, these helpers let the whole table be constant-initialised, so
// languageTexts may be called even during other static initialisation.
constexpr LanguageText wide(const char16_t* text) { return {text, nullptr}; }
// Builds an entry with only the UTF-8 pointer set; its text goes through QString::fromUtf8 when
// added, which relies on the source being saved as UTF-8.
constexpr LanguageText utf8(const char* text) { return {nullptr, text}; }

// Indexed like the dialog's language list: English, French, Chinese (simplified),
// Chinese (traditional), German, Russian, Turkish.
const LanguageTexts languages[7] = {
    // English
    {
        nullptr, "Startup Options",
        {{
            wide(u"Run Mode"), // 1056
            utf8("Benchmarking"), // 1002
            utf8("Stability Test"), // 1003
            utf8("Xtreme Burning Mode"), // 1024
            utf8("Log GPU Temperature"), // 1025
            utf8("Window Params"), // 1013
            utf8("Fullscreen"), // 1006
            utf8("Standard Sizes"), // 1014
            utf8("Custom Size"), // 1012
            utf8("Window Size"), // 1015
            utf8("Width"), // 1016
            utf8("Height"), // 1017
            utf8("MSAA"), // 1030
            utf8("Benchmarking Params"), // 1033
            utf8("Time-based"), // 1018
            utf8("Frame-based"), // 1023
            utf8("Max Time (in ms)"), // 1020
            utf8("Max Frames"), // 1022
            utf8("Homepage"), // 1044
            utf8("Scores"), // 1045
            utf8("Quit"), // 2
            utf8("Go!"), // 1
            utf8("Contest Mode"), // 1054
            utf8("Post-Processing"), // 1055
        }},
    },
    // French
    {
        u"Options de démarrage", nullptr,
        {{
            wide(u"Mode de Fonctionnement"), // 1056
            wide(u"Benchmark"), // 1002
            wide(u"Test de stabilité"), // 1003
            wide(u"Mode de chauffe eXtrême"), // 1024
            wide(u"Tracer la température GPU"), // 1025
            wide(u"Paramètres fenêtre"), // 1013
            wide(u"Plein-écran"), // 1006
            wide(u"Tailles courantes"), // 1014
            wide(u"Activer"), // 1012
            wide(u"Taille perso"), // 1015
            wide(u"Largeur"), // 1016
            wide(u"Hauteur"), // 1017
            wide(u"MSAA"), // 1030
            wide(u"Paramètres du benchmark"), // 1033
            wide(u"En durée"), // 1018
            wide(u"En frames"), // 1023
            wide(u"Durée max (en ms)"), // 1020
            wide(u"Nb max de frames"), // 1022
            wide(u"Homepage"), // 1044
            wide(u"Les scores"), // 1045
            wide(u"Quitter"), // 2
            wide(u"Lancer le bench!"), // 1
            wide(u"Mode Concours"), // 1054
            utf8("Post-Processing"), // 1055
        }},
    },
    // Chinese-S
    {
        u"运行模式选择", nullptr,
        {{
            wide(u"运行模式"), // 1056
            wide(u"性能测试"), // 1002
            wide(u"稳定性测试"), // 1003
            wide(u"极端折磨模式"), // 1024
            wide(u"记录GPU温度"), // 1025
            wide(u"显示模式选择"), // 1013
            wide(u"全屏"), // 1006
            wide(u"标准大小"), // 1014
            wide(u"启用"), // 1012
            wide(u"自定义大小"), // 1015
            wide(u"宽"), // 1016
            wide(u"高"), // 1017
            wide(u"MSAA"), // 1030
            wide(u"测试模式设置"), // 1033
            wide(u"基于时间"), // 1018
            wide(u"基于帧"), // 1023
            wide(u"时间总长度(毫秒)"), // 1020
            wide(u"测试总帧数"), // 1022
            wide(u"主页"), // 1044
            wide(u"分数页面"), // 1045
            wide(u"退出"), // 2
            wide(u"开始！"), // 1
            wide(u"竞赛模式"), // 1054
            utf8("Post-Processing"), // 1055
        }},
    },
    // Chinese-T
    {
        u"運行模式選擇", nullptr,
        {{
            wide(u"運行模式"), // 1056
            wide(u"性能測試"), // 1002
            wide(u"穩定性測試"), // 1003
            wide(u"极端折磨模式"), // 1024
            wide(u"記錄GPU溫度"), // 1025
            wide(u"顯示模式選擇"), // 1013
            wide(u"全屏"), // 1006
            wide(u"標準大小"), // 1014
            wide(u"啟用"), // 1012
            wide(u"自定義大小"), // 1015
            wide(u"寬"), // 1016
            wide(u"高"), // 1017
            wide(u"MSAA"), // 1030
            wide(u"測試模式設置"), // 1033
            wide(u"基於時間"), // 1018
            wide(u"基於幀"), // 1023
            wide(u"時間總長度(毫秒)"), // 1020
            wide(u"測試總幀數"), // 1022
            wide(u"主頁"), // 1044
            wide(u"分數頁面"), // 1045
            wide(u"退出"), // 2
            wide(u"開始！"), // 1
            wide(u"競賽模式"), // 1054
            utf8("Post-Processing"), // 1055
        }},
    },
    // German
    {
        u"Start Optionen", nullptr,
        {{
            wide(u"Betriebsmodus"), // 1056
            wide(u"Vergleichstest"), // 1002
            wide(u"Stabilitäts Test"), // 1003
            wide(u"Extreme Hitze Modus"), // 1024
            wide(u"GPU Temperatur loggen"), // 1025
            wide(u"Einstellungen Fenster"), // 1013
            wide(u"Vollbild"), // 1006
            wide(u"Standard Größen"), // 1014
            wide(u"Ermöglichen"), // 1012
            wide(u"Individuelle Größe"), // 1015
            wide(u"Breite"), // 1016
            wide(u"Höhe"), // 1017
            wide(u"MSAA"), // 1030
            wide(u"Einstellungen Vergleichstest"), // 1033
            wide(u"Zeit basiert"), // 1018
            wide(u"Einzelbild basiert"), // 1023
            wide(u"Max. Zeit (in ms)"), // 1020
            wide(u"Max. Einzelbilder"), // 1022
            wide(u"Homepage"), // 1044
            wide(u"Bestenliste"), // 1045
            wide(u"Ende"), // 2
            wide(u"Los!"), // 1
            wide(u"Wettbewerbs-Modus"), // 1054
            utf8("Post-Processing"), // 1055
        }},
    },
    // Russian
    {
        u"Настройки", nullptr,
        {{
            wide(u"Режим"), // 1056
            wide(u"Тест на производительность"), // 1002
            wide(u"Тест на стабильность"), // 1003
            wide(u"Тяжелый режим"), // 1024
            wide(u"Вести лог температур"), // 1025
            wide(u"Настройки окна"), // 1013
            wide(u"На весь экран"), // 1006
            wide(u"Стандартные разрешения"), // 1014
            wide(u"Включить"), // 1012
            wide(u"Свое разрешение"), // 1015
            wide(u"Ширина"), // 1016
            wide(u"Высота"), // 1017
            wide(u"MSAA"), // 1030
            wide(u"Настройки теста на производительность"), // 1033
            wide(u"По времени"), // 1018
            wide(u"По кол-ву кадров"), // 1023
            wide(u"Лимит времени (в мс)"), // 1020
            wide(u"Лимит кадров"), // 1022
            wide(u"Дом. страничка"), // 1044
            wide(u"Результаты"), // 1045
            wide(u"Выход"), // 2
            wide(u"Запуск!"), // 1
            wide(u"Отправить результаты"), // 1054
            utf8("Post-Processing"), // 1055
        }},
    },
    // Turkish
    {
        u"Başlatma Ayarları", nullptr,
        {{
            wide(u"Kullanım Modu"), // 1056
            wide(u"Benchmark"), // 1002
            wide(u"Kararlılık"), // 1003
            wide(u"Xtreme Burning Modu"), // 1024
            wide(u"GPU Sıcaklığını Kaydet"), // 1025
            wide(u"Pencere Ayarları"), // 1013
            wide(u"Tam Ekran"), // 1006
            wide(u"Standard Boyutlar"), // 1014
            wide(u"Aktif"), // 1012
            wide(u"Özel Boyut"), // 1015
            wide(u"En"), // 1016
            wide(u"Boy"), // 1017
            wide(u"MSAA"), // 1030
            wide(u"Benchmark Ayarları"), // 1033
            wide(u"Süreye bağlı"), // 1018
            wide(u"Kare sayısına bağlı"), // 1023
            wide(u"Maks. Süre (ms)"), // 1020
            wide(u"Maks. Kare"), // 1022
            wide(u"Web sitesi"), // 1044
            wide(u"Puanlar"), // 1045
            wide(u"Çıkış"), // 2
            wide(u"Başlat!"), // 1
            wide(u"Yarışma Modu"), // 1054
            utf8("Post-Processing"), // 1055
        }},
    },
};

} // namespace

// Indexes the seven-row table directly with no range check; loadLanguageTable checks the range
// before calling, and any other caller must do the same. The returned reference stays valid for
// the whole run, since the table is a namespace-scope constant.
const LanguageTexts& languageTexts(int index) { return languages[index]; }
