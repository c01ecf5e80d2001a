// Which language the window speaks: Hungarian by default, English for a user who prefers it.
#include "app/entry/uitranslation.h"

#include <QCoreApplication>
#include <QTest>
#include <QTranslator>

class UiTranslationTest final : public QObject
{
    Q_OBJECT

private slots:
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
        QTest::newRow("another language only") << QStringList{"de-DE", "de"} << false;
    }

    void language_choice()
    {
        QFETCH(QStringList, preferred);
        QFETCH(bool, english);
        QCOMPARE(UiTranslation::prefers_english(preferred), english);
        QTranslator *translator = UiTranslation::install(*QCoreApplication::instance(), preferred);
        QCOMPARE(translator != nullptr, english);
        QCOMPARE(QCoreApplication::translate("ControlTab", "Vezérlés Indítása"),
                 english ? QStringLiteral("Start Control") : QStringLiteral("Vezérlés Indítása"));
        delete translator;
        QCOMPARE(QCoreApplication::translate("ControlTab", "Vezérlés Indítása"),
                 QStringLiteral("Vezérlés Indítása"));
    }
};

QTEST_GUILESS_MAIN(UiTranslationTest)
#include "tst_uitranslation.moc"
