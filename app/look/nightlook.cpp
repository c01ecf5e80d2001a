#include "app/look/nightlook.h"

#include "app/look/labelstyle.h"
#include "app/look/nightcaret.h"
#include "app/look/nighticonstyle.h"
#include "app/look/nightpalette.h"
#include "app/look/nightstylesheet.h"
#include "app/look/windowstylesheet.h"

#include <QApplication>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <optional>

namespace {

bool g_night = false;

// What the application had before the first night, given back by day.
struct DayLook
{
    QPalette palette;
    QString sheet;
    bool menu_icons_hidden;
};

std::optional<DayLook> &day_look()
{
    static std::optional<DayLook> look;
    return look;
}

// Once, before the first night: the same style under a proxy that draws pictures in reds at night.
void install_icon_style()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QStyle *base = QStyleFactory::create(QApplication::style()->objectName());
    if (!base)
        base = QStyleFactory::create(QStringLiteral("Fusion"));
    QApplication::setStyle(new NightIconStyle(base));
    qApp->installEventFilter(new NightCaret(qApp));
}

} // namespace

bool NightLook::active()
{
    return g_night;
}

void NightLook::apply(bool night)
{
    if (night == g_night)
        return;
    g_night = night;
    if (night)
        _to_night();
    else
        _to_day();
    _restyle_labels();
}

QString NightLook::window_sheet()
{
    return g_night ? QString() : window_style_sheet();
}

QPushButton *NightLook::make_switch(QWidget *parent)
{
    auto *button = new QPushButton(tr("Éjszakai mód"), parent);
    button->setObjectName(QStringLiteral("btn_night"));
    button->setCheckable(true);
    // Beside the tabs it is as tall as they are; the look's colours still come from the sheets.
    button->setStyleSheet(QStringLiteral("padding: 6px 10px;"));
    button->setChecked(g_night);
    button->setToolTip(tr("Piros betűk fekete alapon, hogy a szemed sötéthez szokott maradjon. "
                          "A választás a következő indításkor is megmarad."));
    return button;
}

void NightLook::_to_night()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    day_look() = DayLook{QApplication::palette(), app->styleSheet(),
                         QCoreApplication::testAttribute(Qt::AA_DontShowIconsInMenus)};
    install_icon_style();
    QApplication::setPalette(NightPalette::palette());
    app->setStyleSheet(night_style_sheet());
    // A menu's pictures are drawn past the style; at night they are left out.
    QCoreApplication::setAttribute(Qt::AA_DontShowIconsInMenus, true);
}

void NightLook::_to_day()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    const DayLook &day = *day_look();
    app->setStyleSheet(day.sheet);
    QApplication::setPalette(day.palette);
    QCoreApplication::setAttribute(Qt::AA_DontShowIconsInMenus, day.menu_icons_hidden);
}

void NightLook::_restyle_labels()
{
    for (QWidget *widget : QApplication::allWidgets()) {
        const QString sheet = widget->styleSheet();
        if (sheet.isEmpty())
            continue;
        const QString now = LabelStyle::in_current_look(sheet);
        if (now != sheet)
            widget->setStyleSheet(now);
    }
}
