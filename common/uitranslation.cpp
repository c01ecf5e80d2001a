/*
 * Turns the locale variables into a list of languages, and that list into one answer, English or
 * not, which decides both translators. The two installers take opposite branches, so for the same
 * list at most one of them loads anything. Each makes its translator a child of the application
 * and deletes it at once when loading or installing fails.
 */
#include "common/uitranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTranslator>

namespace {

const QString ENGLISH_QM = QStringLiteral(":/translations/mirvalo_en.qm");
const QString QT_HUNGARIAN = QStringLiteral("qtbase_hu");

bool names_c_locale(const QString &name)
{
    return name == QLatin1String("C") || name == QLatin1String("POSIX") ||
           name.startsWith(QLatin1String("C."));
}

// "hu_HU.UTF-8@euro", "hu-HU" and "hu" all name Hungarian.
QString language_code(const QString &name)
{
    static const QRegularExpression separators(QStringLiteral("[_.@-]"));
    // Field 0 is what stands before the first separator: "en_GB.UTF-8" gives "en", and a name
    // without separators comes back whole, in lower case.
    return name.section(separators, 0, 0).toLower();
}

QString first_set(std::initializer_list<QString> values)
{
    for (const QString &value : values)
        if (!value.isEmpty())
            return value;
    return QString();
}

} // namespace

// Outside any namespace, as the resource's registration function is a global one. The resource
// lives in a static library; this reference keeps the linker from dropping it.
static void init_resource()
{
    Q_INIT_RESOURCE(mirvalo_translations);
}

UiTranslation::Locale UiTranslation::Locale::from_environment()
{
    return {qEnvironmentVariable("LANGUAGE"), qEnvironmentVariable("LC_ALL"),
            qEnvironmentVariable("LC_MESSAGES"), qEnvironmentVariable("LANG")};
}

QStringList UiTranslation::preferred_languages(const Locale &locale)
{
    const QString messages = first_set({locale.lc_all, locale.lc_messages, locale.lang});
    if (messages.isEmpty() || names_c_locale(messages))
        return {QStringLiteral("C")};
    // With LANG "de_DE.UTF-8", a LANGUAGE of "fr::en" gives {"fr", "en"}, and an empty one
    // {"de_DE.UTF-8"}.
    const QStringList listed = locale.language.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return listed.isEmpty() ? QStringList{messages} : listed;
}

bool UiTranslation::prefers_english(const QStringList &languages)
{
    for (const QString &language : languages) {
        // The C test takes the whole name, as language_code would cut "C.UTF-8" to "c". {"de",
        // "hu", "en"} ends here at "hu": "de" decides nothing.
        if (names_c_locale(language) || language_code(language) == QLatin1String("hu"))
            return false;
        if (language_code(language) == QLatin1String("en"))
            return true;
    }
    return !languages.isEmpty();
}

QTranslator *UiTranslation::install(QCoreApplication &app, const QStringList &languages)
{
    if (!prefers_english(languages))
        return nullptr;
    // ENGLISH_QM is a path inside this resource, so it must be registered before the load.
    init_resource();
    auto *translator = new QTranslator(&app);
    if (!translator->load(ENGLISH_QM) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

QTranslator *UiTranslation::install_qt(QCoreApplication &app, const QStringList &languages,
                                       const QString &folder)
{
    if (prefers_english(languages))
        return nullptr;
    auto *translator = new QTranslator(&app);
    // Without Qt's translation its texts stay in English; everything else works.
    if (!translator->load(QT_HUNGARIAN, folder) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

QString UiTranslation::qt_translations_folder()
{
    return QLibraryInfo::location(QLibraryInfo::TranslationsPath);
}
