#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;
class QTranslator;

// The program speaks Hungarian, its source language, where the locale is Hungarian, C or POSIX
// (or none is set), and English for every other language: the window, --help and the console
// lines alike. Qt's own texts (a field's menu, standard buttons) follow the same choice.
class UiTranslation final
{
public:
    // The variables that choose the language of messages, as glibc reads them.
    struct Locale
    {
        QString language;    // LANGUAGE: a colon-separated list, best first
        QString lc_all;      // LC_ALL
        QString lc_messages; // LC_MESSAGES
        QString lang;        // LANG
        static Locale from_environment();
    };

    // The languages the user prefers, best first. As with gettext, LANGUAGE counts only when
    // the messages locale (the first set of LC_ALL, LC_MESSAGES, LANG) is not C or POSIX; such
    // a locale, or none at all, gives {"C"}.
    static QStringList preferred_languages(const Locale &locale = Locale::from_environment());
    // The first entry that names Hungarian, English, C or POSIX decides; a list of other
    // languages only gets English, an empty one Hungarian.
    static bool prefers_english(const QStringList &languages);
    // The program's English texts, installed; null when it stays Hungarian. Owned by app.
    static QTranslator *install(QCoreApplication &app,
                                const QStringList &languages = preferred_languages());
    // Qt's own Hungarian texts from its translations folder, installed; null in English (Qt's
    // own language) or when Qt's translation is not there. Owned by app.
    static QTranslator *install_qt(QCoreApplication &app,
                                   const QStringList &languages = preferred_languages(),
                                   const QString &folder = qt_translations_folder());
    static QString qt_translations_folder();
};
