/*
 * Builds a page from a centred title, a titled box of rich text and a stretch that keeps both at
 * the top. The text joins a translated HTML passage with three credit lines made from the MIRVALO_
 * constants.
 */
#include "app/abouttab.h"

#include "app/look/labelstyle.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Escapes the value before it enters the rich text, so that an ampersand or angle bracket in a
// credit shows as itself instead of being read as markup.
QString credit_line(const char *value)
{
    return QStringLiteral("• ") + QString::fromUtf8(value).toHtmlEscaped() + QStringLiteral("<br>");
}

} // namespace

AboutTab::AboutTab(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);

    auto *title = new QLabel(QStringLiteral("Mirvalo"));
    title->setStyleSheet(LabelStyle::title());
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    auto *group = new QGroupBox(tr("Információk"));
    auto *group_layout = new QVBoxLayout(group);
    auto *text = new QLabel(description());
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    group_layout->addWidget(text);
    layout->addWidget(group);

    layout->addStretch();
}

QString AboutTab::description()
{
    // The credits are appended after tr(), so a translation need not repeat them. The passage ends
    // in a line break, which puts the first credit on its own line.
    return tr("Az <b>Mirvalo</b> egy egyszerű segédprogram Quastra/Ulvas-hoz, amely lehetővé "
              "teszi a csillagászati mechanikák közvetlen mozgatását egér segítségével Windows és "
              "Linux rendszereken egyaránt.<br><br>Windows alatt a program az <b>Interception</b> "
              "drivert használja, hogy a kijelölt külső egér kizárólag ezt a programot vezérelje, "
              "a touchpad közben teljesen szabadon marad.<br><br>• Manuális mozgatás 4 irányba "
              "(É, "
              "D, K, NY)<br>• Követés (Tracking) be- és kikapcsolása egy kattintással<br>• "
              "Sebesség (Slew Rate) állítása görgővel<br>• Automatikus konfiguráció "
              "mentés<br><br><b>Fejlesztő:</b><br>") +
           credit_line(MIRVALO_DEVELOPER) + credit_line(MIRVALO_HOMEPAGE) +
           credit_line(MIRVALO_CONTACT);
}
