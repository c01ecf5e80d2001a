#pragma once

#include <QLocale>
#include <QStringList>

class QCoreApplication;
class QTranslator;

// The window speaks Hungarian, its source language, unless the user prefers English: then the
// embedded English translation is installed. Console lines are a log format and stay Hungarian.
class UiTranslation final
{
public:
    // English when an English entry comes before any Hungarian one in the preferred languages.
    static bool prefers_english(const QStringList &ui_languages);
    // The installed translator (owned by app), or null when the window stays Hungarian.
    static QTranslator *install(QCoreApplication &app,
                                const QStringList &ui_languages = QLocale::system().uiLanguages());
};
