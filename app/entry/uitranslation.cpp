#include "app/entry/uitranslation.h"

#include <QCoreApplication>
#include <QTranslator>

namespace {

const QString ENGLISH_QM = QStringLiteral(":/translations/mirvalo_en.qm");

} // namespace

// Outside any namespace, as the resource's registration function is a global one. The resource
// lives in a static library; this reference keeps the linker from dropping it.
static void init_resource()
{
    Q_INIT_RESOURCE(mirvalo_translations);
}

bool UiTranslation::prefers_english(const QStringList &ui_languages)
{
    for (const QString &language : ui_languages) {
        if (language.startsWith(QLatin1String("hu"), Qt::CaseInsensitive))
            return false;
        if (language.startsWith(QLatin1String("en"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QTranslator *UiTranslation::install(QCoreApplication &app, const QStringList &ui_languages)
{
    if (!prefers_english(ui_languages))
        return nullptr;
    init_resource();
    auto *translator = new QTranslator(&app);
    if (!translator->load(ENGLISH_QM) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}
