// Which language the program speaks: Hungarian where the locale is Hungarian, C or POSIX (or
// none), English for every other; the window, the command line, the console lines and Qt's own
// texts alike.
#include "common/uitranslation.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <memory>

namespace {

// Feeds language preferences to UiTranslation, once as explicit lists and once through the locale
// variables, and checks both the choice and the texts that result. The source texts are Hungarian,
// so Hungarian needs no translator for the program's own texts, while Qt's built-in texts are
// English and need one for Hungarian. Translators and environment variables belong to the whole
// process, so init saves the variables, and cleanup removes the translators and puts the variables
// back. This list names the variables that are saved and restored; a test that sets another one
// has to add it here.
const char *const LOCALE_VARIABLES[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

// The texts of a line edit's own context menu, as Qt's translation gives them, without their
// shortcuts.
QStringList context_menu_texts()
{
    QLineEdit field;
    // The caller has to delete this menu. Declared after the field, it is destroyed before it, so
    // the field never deletes a menu that the pointer still holds. The texts are looked up while
    // the menu is built, which is why each call builds a new one.
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList texts;
    // An action's text can carry its shortcut behind a tab: "&Copy\tCtrl+C" becomes "&Copy". The
    // ampersand of the mnemonic stays, so the tests compare with it.
    for (const QAction *action : menu->actions())
        texts << action->text().section(QLatin1Char('\t'), 0, 0);
    return texts;
}

} // namespace

// Keeps the translators of the running test in m_program and m_qt, so that cleanup can remove them
// even when a check has ended the test early.
class UiTranslationTest final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Runs before each data row as well as each plain test. An unset variable is saved as an
        // empty value, which _set later turns back into unset.
        for (const char *name : LOCALE_VARIABLES)
            m_saved[name] = qgetenv(name);
    }
    void cleanup()
    {
        // Deleting a QTranslator also takes it out of the application, so the next row starts with
        // none from here. Deleting null does nothing, which covers the tests that installed no
        // translator.
        delete m_program;
        delete m_qt;
        // The same object runs all the tests, and language_choice never assigns these members; a
        // pointer left over here would be deleted a second time after it.
        m_program = m_qt = nullptr;
        for (const char *name : LOCALE_VARIABLES)
            _set(name, m_saved[name]);
    }

    // Rows hold the preference list and whether English is expected. The first entry that is
    // Hungarian or English decides: {"de", "hu"} skips German and gives Hungarian. A list with
    // neither, such as {"de-DE", "de"}, gives English, but an empty list or "C" gives Hungarian.
    void language_choice_data()
    {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<bool>("english");
        QTest::newRow("LANG=C") << QStringList{"C"} << false;
        QTest::newRow("nothing preferred") << QStringList{} << false;
        QTest::newRow("Hungarian") << QStringList{"hu-HU", "hu"} << false;
        QTest::newRow("English") << QStringList{"en-US", "en"} << true;
        QTest::newRow("British English") << QStringList{"en-GB"} << true;
        QTest::newRow("Hungarian before English") << QStringList{"hu-HU", "en-US"} << false;
        QTest::newRow("English before Hungarian") << QStringList{"en-US", "hu-HU"} << true;
        QTest::newRow("another language, then English") << QStringList{"de-DE", "en-US"} << true;
        QTest::newRow("another language, then Hungarian") << QStringList{"de", "hu"} << false;
        QTest::newRow("another language only: English") << QStringList{"de-DE", "de"} << true;
        // Underscore, encoding and modifier must not hide the language: only the leading "hu"
        // counts here.
        QTest::newRow("a locale name") << QStringList{"hu_HU.UTF-8@euro"} << false;
    }

    void language_choice()
    {
        QFETCH(QStringList, preferred);
        QFETCH(bool, english);
        QCOMPARE(UiTranslation::prefers_english(preferred), english);
        QTranslator *translator = UiTranslation::install(*QCoreApplication::instance(), preferred);
        // install returns a translator only for English; null is the normal result for Hungarian
        // and no failure.
        QCOMPARE(translator != nullptr, english);
        QCOMPARE(QCoreApplication::translate("ControlTab", "Vezérlés Indítása"),
                 english ? QStringLiteral("Start Control") : QStringLiteral("Vezérlés Indítása"));
        // This translator is held in no member, so it is deleted here. The lookup after it must
        // give the source text again, which shows that deletion is enough to undo the
        // installation.
        delete translator;
        QCOMPARE(QCoreApplication::translate("ControlTab", "Vezérlés Indítása"),
                 QStringLiteral("Vezérlés Indítása"));
    }

    // The locale variables as a shell sets them; an empty value leaves the variable unset.
    void language_from_locale_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("lc_all");
        QTest::addColumn<QString>("lc_messages");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("english");
        // The four strings of each row are LANGUAGE, LC_ALL, LC_MESSAGES and LANG, in the order of
        // the columns.
        QTest::newRow("hu_HU") << ""
                               << ""
                               << ""
                               << "hu_HU.UTF-8" << false;
        QTest::newRow("C") << ""
                           << ""
                           << ""
                           << "C" << false;
        QTest::newRow("C.UTF-8") << ""
                                 << ""
                                 << ""
                                 << "C.UTF-8" << false;
        QTest::newRow("POSIX") << ""
                               << ""
                               << ""
                               << "POSIX" << false;
        QTest::newRow("no locale at all") << ""
                                          << ""
                                          << ""
                                          << "" << false;
        QTest::newRow("de_DE") << ""
                               << ""
                               << ""
                               << "de_DE.UTF-8" << true;
        QTest::newRow("en_US") << ""
                               << ""
                               << ""
                               << "en_US.UTF-8" << true;
        QTest::newRow("fr_FR") << ""
                               << ""
                               << ""
                               << "fr_FR.UTF-8" << true;
        QTest::newRow("LANGUAGE=en over LANG=hu_HU") << "en"
                                                     << ""
                                                     << ""
                                                     << "hu_HU.UTF-8" << true;
        QTest::newRow("LANGUAGE=hu over LANG=de_DE") << "hu_HU"
                                                     << ""
                                                     << ""
                                                     << "de_DE.UTF-8" << false;
        // Shows that LANGUAGE replaces the locale's language instead of being put in front of it.
        // If hu_HU were added behind "de", Hungarian would be the first language spoken and the
        // result would be false.
        QTest::newRow("LANGUAGE=de over LANG=hu_HU: another language") << "de"
                                                                       << ""
                                                                       << ""
                                                                       << "hu_HU.UTF-8" << true;
        // The list is split at the colon: "de" is passed over and "hu" decides, although LANG says
        // English.
        QTest::newRow("LANGUAGE=de:hu: the first we speak") << "de:hu"
                                                            << ""
                                                            << ""
                                                            << "en_US.UTF-8" << false;
        QTest::newRow("LANGUAGE=fr:en:hu") << "fr:en:hu"
                                           << ""
                                           << ""
                                           << "hu_HU.UTF-8" << true;
        // LANGUAGE counts only when the locale itself is neither C nor missing. If it were read
        // here, "en" would make this row true; the next row does the same with no locale set.
        QTest::newRow("LANGUAGE ignored under LANG=C") << "en"
                                                       << ""
                                                       << ""
                                                       << "C" << false;
        QTest::newRow("LANGUAGE ignored without a locale") << "en"
                                                           << ""
                                                           << ""
                                                           << "" << false;
        QTest::newRow("LC_ALL over LANG") << ""
                                          << "en_GB.UTF-8"
                                          << ""
                                          << "hu_HU.UTF-8" << true;
        QTest::newRow("LC_ALL=C over LANG=de_DE") << ""
                                                  << "C"
                                                  << ""
                                                  << "de_DE.UTF-8" << false;
        QTest::newRow("LC_MESSAGES over LANG") << ""
                                               << ""
                                               << "hu_HU.UTF-8"
                                               << "en_US.UTF-8" << false;
        // Two variables say Hungarian and still lose: LC_ALL is stronger than LC_MESSAGES, which
        // is stronger than LANG. What remains is German alone, hence English.
        QTest::newRow("LC_ALL over LC_MESSAGES") << ""
                                                 << "de_DE.UTF-8"
                                                 << "hu_HU.UTF-8"
                                                 << "hu_HU.UTF-8" << true;
    }

    // From the environment, as the program reads it at start: the window's texts, the command
    // line's, a console line's and Qt's own context menu all in the one language.
    void language_from_locale()
    {
        QFETCH(QString, language);
        QFETCH(QString, lc_all);
        QFETCH(QString, lc_messages);
        QFETCH(QString, lang);
        QFETCH(bool, english);
        // All four are set for every row, the empty ones being removed, so nothing from the
        // developer's own shell leaks into the result. This has to happen before
        // preferred_languages reads them.
        _set("LANGUAGE", language.toUtf8());
        _set("LC_ALL", lc_all.toUtf8());
        _set("LC_MESSAGES", lc_messages.toUtf8());
        _set("LANG", lang.toUtf8());
        const QStringList preferred = UiTranslation::preferred_languages();
        QCOMPARE(UiTranslation::prefers_english(preferred), english);

        // Called without a list, so install has to find the languages by itself; its result must
        // agree with the choice checked just above.
        m_program = UiTranslation::install(*QCoreApplication::instance());
        m_qt = UiTranslation::install_qt(*QCoreApplication::instance());
        QCOMPARE(m_program != nullptr, english);
        // The two translators complement each other: a Hungarian row has no program translator but
        // needs Qt's, so a missing Qt catalogue fails here with its likely cause. For English rows
        // this check passes whatever m_qt is.
        QVERIFY2(english || m_qt, "Qt's Hungarian did not load: is qttranslations5-l10n there?");
        QCOMPARE(QCoreApplication::translate("ControlTab", "Vezérlés Indítása"),
                 english ? QStringLiteral("Start Control") : QStringLiteral("Vezérlés Indítása"));
        QCOMPARE(QCoreApplication::translate("CommandLine", "mappa"),
                 english ? QStringLiteral("folder") : QStringLiteral("mappa"));
        QCOMPARE(QCoreApplication::translate("UlvasMountProxy", "Slew rate lekérdezési hiba: "),
                 english ? QStringLiteral("Slew rate query error: ")
                         : QStringLiteral("Slew rate lekérdezési hiba: "));
        const QStringList menu = context_menu_texts();
        QVERIFY2(menu.contains(english ? QStringLiteral("&Copy") : QStringLiteral("&Másolás")),
                 qPrintable(menu.join(", ")));
    }

    // Without Qt's translation the program still speaks Hungarian; only Qt's texts are English.
    void without_qt_translation()
    {
        const QTemporaryDir empty;
        // The last argument is the folder searched for Qt's catalogues. An empty one makes the
        // load fail even where the Hungarian catalogue is installed, and the failure is reported
        // as null.
        m_qt = UiTranslation::install_qt(*QCoreApplication::instance(), {"hu_HU"}, empty.path());
        QVERIFY(!m_qt);
        QVERIFY(!UiTranslation::install(*QCoreApplication::instance(), {"hu_HU"}));
        QVERIFY(context_menu_texts().contains(QStringLiteral("&Copy")));
        QCOMPARE(QCoreApplication::translate("ControlTab", "Vezérlés Indítása"),
                 QStringLiteral("Vezérlés Indítása"));
    }

    // English speaks Qt's own language: no Qt translation at all.
    void english_needs_no_qt_translation()
    {
        // Null here means that nothing was needed, where in the test above it means that nothing
        // was found; the menu is English in both cases.
        QVERIFY(!UiTranslation::install_qt(*QCoreApplication::instance(), {"en_US"}));
        QVERIFY(context_menu_texts().contains(QStringLiteral("&Copy")));
    }

private:
    static void _set(const char *name, const QByteArray &value)
    {
        // Unset and empty are treated as one here, so a data row can write "" for a variable that
        // is absent, and a saved empty value restores to absent.
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    QMap<QByteArray, QByteArray> m_saved;
    QTranslator *m_program = nullptr;
    QTranslator *m_qt = nullptr;
};

QTEST_MAIN(UiTranslationTest)
#include "tst_uitranslation.moc"
