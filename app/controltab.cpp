#include "app/controltab.h"

#include "app/look/labelstyle.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

template <typename W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Plain text: these labels show what a server, a device or a file said, and markup from there
// must neither render nor make Qt load anything.
QLabel *plain_label(const QString &text = QString())
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel *styled_label(const QString &text, const QString &style)
{
    auto *label = plain_label(text);
    label->setStyleSheet(style);
    return label;
}

// Tighter than Qt's default, so that the whole tab fits the window on a common screen.
constexpr int SPACING = 4;

QVBoxLayout *group_layout(QGroupBox *group)
{
    auto *layout = new QVBoxLayout(group);
    // The title sits in the box's own margin above; the box's padding keeps the rest clear of it.
    layout->setContentsMargins(8, 2, 8, 6);
    layout->setSpacing(SPACING);
    return layout;
}

QHBoxLayout *field_row(const QString &caption, QLineEdit *field)
{
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(caption));
    row->addWidget(field);
    return row;
}

} // namespace

ControlTab::ControlTab(const QString &device_name, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(SPACING);
    layout->addWidget(_server_group(device_name));
    layout->addWidget(_mouse_group());
    btn_toggle = named(new QPushButton(tr("Vezérlés Indítása")), "btn_toggle");
    layout->addWidget(btn_toggle);
    layout->addWidget(_status_group());
    layout->addWidget(_help_label());
}

QWidget *ControlTab::_server_group(const QString &device_name)
{
    auto *group = new QGroupBox(tr("INDI Server Beállítások (pl: Raspberry pi - INDI server)"));
    auto *layout = group_layout(group);
    txt_host = named(new QLineEdit(QStringLiteral("127.0.0.1")), "txt_host");
    layout->addLayout(field_row(tr("IP / Host:"), txt_host));
    txt_port = named(new QLineEdit(QStringLiteral("7624")), "txt_port");
    layout->addLayout(field_row(tr("Port:"), txt_port));
    layout->addWidget(new QLabel(tr("INDI Mechanika Neve: (pl: Skywatcher Alt-Az)")));
    txt_device_name = named(new QLineEdit(device_name), "txt_device_name");
    layout->addWidget(txt_device_name);
    // Per device: a meridian flip or a star diagonal turns an axis of the image around.
    auto *reversal_row = new QHBoxLayout;
    chk_reverse_ns = named(new QCheckBox(tr("É-D irány fordítva")), "chk_reverse_ns");
    reversal_row->addWidget(chk_reverse_ns);
    chk_reverse_we = named(new QCheckBox(tr("K-NY irány fordítva")), "chk_reverse_we");
    reversal_row->addWidget(chk_reverse_we);
    layout->addLayout(reversal_row);
    // The focuser the side buttons step; filled in by the window from the preferences.
    txt_focuser_name = named(new QLineEdit, "txt_focuser_name");
    layout->addLayout(field_row(tr("Fókuszáló (oldalsó gombok):"), txt_focuser_name));
    return group;
}

QWidget *ControlTab::_mouse_group()
{
    auto *group = new QGroupBox(tr("Külső Egér (kizárólagos vezérlés)"));
    auto *layout = group_layout(group);
    lbl_mouse_hwid = named(styled_label(QString(), LabelStyle::status(LabelStyle::Tone::Good)),
                           "lbl_mouse_hwid");
    lbl_mouse_hwid->setWordWrap(true);
    layout->addWidget(lbl_mouse_hwid);
    btn_detect_mouse = named(new QPushButton(tr("Külső egér kiválasztása")), "btn_detect_mouse");
    layout->addWidget(btn_detect_mouse);
    auto *hint =
        styled_label(tr("A gomb megnyomása után kattints egyet BÁRMELYIK gombbal azon az egéren, "
                        "amelyiket a távcső vezérlésére akarod fenntartani."),
                     LabelStyle::hint());
    hint->setWordWrap(true);
    layout->addWidget(hint);
    return group;
}

QWidget *ControlTab::_status_group()
{
    // A single "&" would mark a shortcut and not be shown.
    auto *group = new QGroupBox(tr("Állapot && Visszajelzés"));
    auto *layout = group_layout(group);
    lbl_direction =
        named(styled_label(tr("Irány: ÁLL (Stop)"), LabelStyle::direction(false)), "lbl_direction");
    lbl_direction->setAlignment(Qt::AlignCenter);
    layout->addWidget(lbl_direction);
    lbl_tracking =
        named(styled_label(tr("Követés (Tracking): KIKAPCSOLVA"), LabelStyle::tracking(false)),
              "lbl_tracking");
    lbl_tracking->setAlignment(Qt::AlignCenter);
    layout->addWidget(lbl_tracking);
    // Caption and rate on one row: the mount's own lines need the room below.
    auto *rate_row = new QHBoxLayout;
    rate_row->addWidget(new QLabel(tr("Sebesség (Slew Rate):")));
    lbl_slew_name =
        named(styled_label(QStringLiteral("\u2014"), LabelStyle::slew_rate()), "lbl_slew_name");
    rate_row->addWidget(lbl_slew_name, 1);
    layout->addLayout(rate_row);
    // Its text and colour come from the window's link status.
    lbl_link = named(plain_label(), "lbl_link");
    lbl_link->setWordWrap(true);
    layout->addWidget(lbl_link);
    // What the mount itself reports; text and colour come from the window.
    lbl_mount = named(plain_label(), "lbl_mount");
    btn_connect_mount = named(new QPushButton, "btn_connect_mount");
    layout->addLayout(_line_with_connect(lbl_mount, btn_connect_mount));
    // What the focuser on the side buttons reports; text and colour come from the window.
    lbl_focuser = named(plain_label(), "lbl_focuser");
    btn_connect_focuser = named(new QPushButton, "btn_connect_focuser");
    layout->addLayout(_line_with_connect(lbl_focuser, btn_connect_focuser));
    return group;
}

QHBoxLayout *ControlTab::_line_with_connect(QLabel *line, QPushButton *button)
{
    line->setWordWrap(true);
    button->setText(tr("Csatlakoztatás"));
    button->setToolTip(tr("A meghajtó csatlakoztatása a szerveren (CONNECTION → CONNECT)"));
    button->hide();
    auto *row = new QHBoxLayout;
    row->addWidget(line, 1);
    row->addWidget(button, 0, Qt::AlignVCenter);
    return row;
}

QLabel *ControlTab::_help_label()
{
    auto *help = styled_label(
        tr("• Bal gomb: 1x katt = Balra/Nyugat | Gyors 2x katt + nyomva tart = Fel/Észak\n"
           "• Jobb gomb: 1x katt = Jobbra/Kelet | Gyors 2x katt + nyomva tart = Le/Dél\n"
           "• Görgő kattintás: Követés BE / KI kapcsolása\n"
           "• Görgő tekerése: Sebesség állítása\n"
           "• Oldalsó gombok nyomva tartva: Fókusz be / ki (közben görgő: lépésköz)\n"
           "• LEÁLLÍTÁS: Nyomd meg az [ESC] gombot a billentyűzeten!"),
        LabelStyle::hint());
    help->setAlignment(Qt::AlignCenter);
    return help;
}
