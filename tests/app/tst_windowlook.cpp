// The window's fixed look: frame, widget tree, texts, styles and the theme.
#include "app/abouttab.h"
#include "app/look/fontscale.h"
#include "app/look/nightlook.h"
#include "app/ulvasproxygui.h"
#include "common/uitranslation.h"
#include "control/controller.h"
#include "control/devicemonitor.h"
#include "control/mousecapturethread.h"
#include "input/evdevlibrary.h"
#include "modalanswerer.h"
#include "mount/ulvasmountproxy.h"
#include "nightrule.h"
#include "windowtest.h"
#include "workingdirectory.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTranslator>
#include <QWindow>

namespace {

// A title as drawn: "&&" shows one "&", a single "&" marks a shortcut and is not shown.
QString shown(const QString &title)
{
    QString text;
    for (int i = 0; i < title.size(); ++i) {
        // On "&" the index moves on and the following character is added without being looked at,
        // so "A && B" gives "A & B" and "&Start" gives "Start". A lone "&" at the very end has
        // nothing after it, fails the bound check and is kept as it stands.
        if (title[i] == QLatin1Char('&') && i + 1 < title.size())
            ++i;
        text += title[i];
    }
    return text;
}

// One line per widget or layout, indented by depth, in layout order.
void describe(QLayout *layout, int depth, QStringList &lines);

// Works in turn with describe: a layout lists its widgets here, and a group box hands its own
// layout back. A label gives only its first line, so a six-line text takes one entry and must be
// checked whole elsewhere. A widget of a type not named here gives its class name, which still
// makes an unexpected one show up in a comparison.
void describe_widget(QWidget *widget, int depth, QStringList &lines)
{
    const QString indent(depth * 2, QLatin1Char(' '));
    QString line;
    if (auto *group = qobject_cast<QGroupBox *>(widget))
        line = QStringLiteral("group \"%1\"").arg(shown(group->title()));
    else if (auto *button = qobject_cast<QPushButton *>(widget))
        line = QStringLiteral("button \"%1\"").arg(shown(button->text()));
    else if (auto *box = qobject_cast<QCheckBox *>(widget))
        line = QStringLiteral("check \"%1\"").arg(shown(box->text()));
    else if (auto *edit = qobject_cast<QLineEdit *>(widget))
        line = QStringLiteral("edit \"%1\"").arg(edit->text());
    else if (auto *label = qobject_cast<QLabel *>(widget))
        line = QStringLiteral("label \"%1\"").arg(label->text().section(QLatin1Char('\n'), 0, 0));
    else
        line = QString::fromLatin1(widget->metaObject()->className());
    // The object name is part of the entry, so a renamed widget fails the tree tests as surely as
    // a moved one. A widget without a name gets no suffix.
    if (!widget->objectName().isEmpty())
        line += QStringLiteral(" #") + widget->objectName();
    lines << indent + line;
    // Only group boxes are entered. Another container is listed by its class name and its content
    // stays out of the list, so a new kind of container needs a branch here before the tests can
    // see inside it.
    if (qobject_cast<QGroupBox *>(widget) && widget->layout())
        describe(widget->layout(), depth + 1, lines);
}

// Appends to the caller's list instead of returning one, so the recursion keeps a single list in
// layout order. The entries inside a layout stand one level deeper than the layout's own name; for
// the spacer that level is the two blanks before "stretch". An item that is neither widget, layout
// nor spacer adds nothing.
void describe(QLayout *layout, int depth, QStringList &lines)
{
    const QString indent(depth * 2, QLatin1Char(' '));
    lines << indent + QString::fromLatin1(layout->metaObject()->className());
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget())
            describe_widget(item->widget(), depth + 1, lines);
        else if (item->layout())
            describe(item->layout(), depth + 1, lines);
        else if (item->spacerItem())
            lines << indent + QStringLiteral("  stretch");
    }
}

// Splits a sheet into pairs of selector and properties, in the order of the text. Runs of blanks
// and line breaks shrink to one blank, so the layout of the sheet does not matter: "QLabel {
// color: red;  font-size: 13px; }" gives "QLabel" with "color: red" and "font-size: 13px". The
// pattern knows nothing of style sheet comments: one before a selector would become part of that
// selector.
QList<QPair<QString, QStringList>> parse_style_sheet(const QString &sheet)
{
    QList<QPair<QString, QStringList>> rules;
    static const QRegularExpression rule(QStringLiteral("([^{}]+)\\{([^}]*)\\}"));
    auto it = rule.globalMatch(sheet);
    while (it.hasNext()) {
        const auto match = it.next();
        QStringList properties;
        // The last ";" of a rule leaves an empty piece behind it, which is dropped here. A rule
        // therefore reads the same with or without a closing semicolon.
        for (const QString &property : match.captured(2).split(QLatin1Char(';')))
            if (!property.trimmed().isEmpty())
                properties << property.simplified();
        rules.append({match.captured(1).simplified(), properties});
    }
    return rules;
}

// The title of a group box as the style places it, when it reaches past the box's frame.
QStringList clipped_title(QGroupBox *box)
{
    // initFrom copies only what all widgets share, such as the rectangle, font metrics and state.
    // The title and the parts to lay out have to be added by hand, or the style would place a
    // group box without a title.
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect title =
        box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    // The style may hand back a rectangle narrower than the text, so the text's own width is
    // measured for comparison. QRect::right() is the last pixel inside the rectangle: in a box 200
    // wide a title may reach 199, which is why the test below uses "less than" the width.
    const int needed = box->fontMetrics().horizontalAdvance(QString(box->title()).remove('&'));
    if (title.width() >= needed && title.right() < box->width())
        return {};
    return {QStringLiteral("%1 (title %2 wide at %3, box %4 wide)")
                .arg(box->title())
                .arg(needed)
                .arg(title.left())
                .arg(box->width())};
}

// Tabs whose names do not fit their bar, or a bar that reaches past the window.
QStringList clipped_tabs(QWidget *window, QTabBar *bar)
{
    // The bar is compared in the window's coordinates, since its own position is relative to its
    // parent. One entry names all the tabs, because the width checked is that of the whole bar and
    // does not tell which title lost room. An empty list means that the bar fits.
    const QRect placed(bar->mapTo(window, QPoint(0, 0)), bar->size());
    if (bar->width() >= bar->sizeHint().width() && window->rect().contains(placed))
        return {};
    QStringList names;
    for (int index = 0; index < bar->count(); ++index)
        names << bar->tabText(index);
    return {QStringLiteral("tabs %1 (%2 wide for %3)")
                .arg(names.join(QLatin1String(", ")))
                .arg(bar->width())
                .arg(bar->sizeHint().width())};
}

// A line edit whose text is wider than the room inside its frame and padding.
bool text_cut(QLineEdit *edit)
{
    // The style derives the contents rectangle from the option, so the rectangle and the frame
    // width must be set before it is asked. The text margins come off afterwards. With 100 pixels
    // left inside, a text 96 wide still fits and one 97 wide counts as cut.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    const QRect inside = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit) -
                         edit->textMargins();
    // Qt keeps 2 pixels free at each side of the text.
    return edit->fontMetrics().horizontalAdvance(edit->text()) > inside.width() - 4 ||
           edit->fontMetrics().height() > inside.height();
}

// Widgets of a tab whose text does not fit: a group box title past its frame, a label or button
// smaller than its size hint (for a wrapped label, than the height it needs at its width), a
// field too small for its text, or any of them reaching past the tab's page (the part of the
// page the window does not show scrolls into view).
QStringList clipped_texts(QWidget *page)
{
    // findChildren goes down through all levels, so widgets inside group boxes are checked too,
    // each against the page and not against its direct parent. A group box is judged by its title
    // alone and then leaves the loop at the next test, as it is neither label, button nor field.
    QStringList clipped;
    const QRect inside = page->rect();
    for (QWidget *widget : page->findChildren<QWidget *>()) {
        auto *label = qobject_cast<QLabel *>(widget);
        auto *button = qobject_cast<QAbstractButton *>(widget);
        auto *edit = qobject_cast<QLineEdit *>(widget);
        if (auto *box = qobject_cast<QGroupBox *>(widget); box && box->isVisible())
            clipped << clipped_title(box);
        // A hidden widget is skipped, which includes everything on a tab that is not selected. The
        // caller must therefore select the tab and show the window first, or the result is empty
        // without anything having been measured.
        if ((!label && !button && !edit) || !widget->isVisible())
            continue;
        // The size hint of a line edit is a general width for some characters and says nothing
        // about the text it holds. Its minimum hint serves for the height only, and text_cut
        // judges whether the text fits.
        const QSize hint = edit ? edit->minimumSizeHint() : widget->sizeHint();
        const bool wrapped = label && label->wordWrap();
        // A wrapped label may be narrower than its size hint, as it breaks into more lines. What
        // counts is the height at the width it really has: a label that needs three lines at its
        // width but has room for two is reported, however wide it is.
        const int needed_height = wrapped ? label->heightForWidth(label->width()) : hint.height();
        const QRect placed(widget->mapTo(page, QPoint(0, 0)), widget->size());
        if ((!wrapped && !edit && widget->width() < hint.width()) ||
            widget->height() < needed_height || (edit && text_cut(edit)) ||
            !inside.contains(placed))
            clipped << QStringLiteral("%1 (%2x%3 for %4x%5)")
                           .arg(label    ? label->text()
                                : button ? button->text()
                                         : edit->text())
                           .arg(widget->width())
                           .arg(widget->height())
                           .arg(hint.width())
                           .arg(needed_height);
    }
    return clipped;
}

// What a tab shows: its page, inside the tab's scroll area.
QWidget *page(QTabWidget *tabs, int index)
{
    // Both steps can give null: a tab that is not a scroll area here, an area without content in
    // widget(). The callers go on with the result directly, so they rely on each tab being wrapped
    // in a scroll area that holds its page.
    auto *area = qobject_cast<QScrollArea *>(tabs->widget(index));
    return area ? area->widget() : nullptr;
}

// Matches the whole text exactly, so a bare dash does not find "Kapcsolat: —", and a label of
// several lines must be given with all of them. The texts passed are those of the language in use,
// and the first match wins. Callers check for null, so that a changed text fails the test by name.
QLabel *label_with_text(QWidget *root, const QString &text)
{
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->text() == text)
            return label;
    return nullptr;
}

} // namespace

// Tests for the look of the window, each run on a window of its own: init opens it before every
// test and every data row, cleanup closes it after. Tests that need English or the night look
// reopen it through the helpers at the end, and cleanup takes both back, so no test depends on the
// order in which they run. A slot ending in "_data" supplies the rows of the test with the same
// name.
class WindowLookTest final : public WindowTest
{
    Q_OBJECT

private slots:
    // Runs once, before init opens the first window, so the flag already holds the outcome of the
    // loading when any window of these tests is made.
    void initTestCase() { EVDEV_AVAILABLE = EvdevLibrary::load(); }
    void init() { open_window(); }
    void cleanup()
    {
        // Runs after a failed test as well, so a night look or a translation left on by one test
        // does not spill into the next. The window goes first, so that neither is changed under
        // it. A QTranslator takes itself out of the application when it is deleted, which brings
        // the source texts back.
        close_window();
        NightLook::apply(false);
        // Each test starts in Hungarian again.
        delete m_english;
    }

    void frame_is_fixed_with_two_tabs_and_no_bars()
    {
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Mirvalo"));
        QCOMPARE(m_window->minimumSize(), QSize(480, 640));
        QCOMPARE(m_window->maximumSize(), QSize(480, 640));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Equal minimum and maximum sizes are what fix the window: resize() is held to them at
        // once, so the size can be compared without waiting. The test expects a screen with room
        // for 480x640, since window_fits_the_screen allows a smaller window elsewhere.
        m_window->resize(800, 900);
        QCOMPARE(m_window->size(), QSize(480, 640));

        auto *tabs = qobject_cast<QTabWidget *>(m_window->centralWidget());
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Vezérlés"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Rólunk"));
        // menuWidget() and findChild() only look. QMainWindow's menuBar() and statusBar() create
        // the bar when there is none, so asking through them would produce the very thing whose
        // absence is tested.
        QVERIFY(!m_window->menuWidget());
        QVERIFY(!m_window->findChild<QStatusBar *>());
        QVERIFY(!m_window->findChild<QToolBar *>());
    }

    // The selected tab's title is bold: each tab must have room for it within its padding.
    void tab_titles_fit_in_bold()
    {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        auto *tabs = qobject_cast<QTabWidget *>(m_window->centralWidget());
        // The bar's own font is not bold, as the style sheet sets the weight only for the selected
        // tab. The bold copy measures every title as if its tab were selected, without selecting
        // them one after the other.
        QFont bold = tabs->tabBar()->font();
        bold.setBold(true);
        for (int i = 0; i < tabs->count(); ++i) {
            // The 20 is the left and right padding in the sheet's "QTabBar::tab" rule, "8px 20px",
            // counted once for each side. A title 60 pixels wide in bold needs a tab of 100. If
            // that padding changes, this number has to change with it.
            const int needed = QFontMetrics(bold).horizontalAdvance(tabs->tabText(i)) + 2 * 20;
            QVERIFY2(tabs->tabBar()->tabRect(i).width() >= needed, qPrintable(tabs->tabText(i)));
        }
    }

    void control_tab_holds_widgets_in_order()
    {
        auto *tabs = qobject_cast<QTabWidget *>(m_window->centralWidget());
        QStringList lines;
        // The tree is read without showing the window, because layouts hold their items before
        // they are ever placed. The whole list is compared, so an added, lost, moved, renamed or
        // reworded entry fails. Only the first line of the help text appears here;
        // label_texts_and_styles has all six.
        describe(page(tabs, 0)->layout(), 0, lines);
        const QStringList expected = {
            "QVBoxLayout",
            "  group \"INDI Server Beállítások (pl: Raspberry pi - INDI server)\"",
            "    QVBoxLayout",
            "      QHBoxLayout",
            "        label \"IP / Host:\"",
            "        edit \"127.0.0.1\" #txt_host",
            "      QHBoxLayout",
            "        label \"Port:\"",
            "        edit \"7624\" #txt_port",
            "      label \"INDI Mechanika Neve: (pl: Skywatcher Alt-Az)\"",
            "      edit \"Skywatcher Alt-Az\" #txt_device_name",
            "      QHBoxLayout",
            "        check \"É-D irány fordítva\" #chk_reverse_ns",
            "        check \"K-NY irány fordítva\" #chk_reverse_we",
            "      QHBoxLayout",
            "        label \"Fókuszáló (oldalsó gombok):\"",
            "        edit \"\" #txt_focuser_name",
            "  group \"Külső Egér (kizárólagos vezérlés)\"",
            "    QVBoxLayout",
            "      label \"Nincs külső egér kiválasztva!\" #lbl_mouse_hwid",
            "      button \"Külső egér kiválasztása\" #btn_detect_mouse",
            "      label \"A gomb megnyomása után kattints egyet BÁRMELYIK gombbal azon az egéren, "
            "amelyiket a távcső vezérlésére akarod fenntartani.\"",
            "  button \"Vezérlés Indítása\" #btn_toggle",
            "  group \"Állapot & Visszajelzés\"",
            "    QVBoxLayout",
            "      label \"Irány: ÁLL (Stop)\" #lbl_direction",
            "      label \"Követés (Tracking): KIKAPCSOLVA\" #lbl_tracking",
            "      QHBoxLayout",
            "        label \"Sebesség (Slew Rate):\"",
            "        label \"\u2014\" #lbl_slew_name",
            "      label \"Kapcsolat: —\" #lbl_link",
            "      QHBoxLayout",
            "        label \"Figyelés: csatlakozás a szerverhez…\" #lbl_mount",
            "        button \"Csatlakoztatás\" #btn_connect_mount",
            "      QHBoxLayout",
            "        label \"Fókuszáló: nincs megadva (az oldalsó gombok nem csinálnak semmit)\" "
            "#lbl_focuser",
            "        button \"Csatlakoztatás\" #btn_connect_focuser",
            "  label \"• Bal gomb: 1x katt = Balra/Nyugat | Gyors 2x katt + nyomva tart = "
            "Fel/Észak\"",
        };
        QCOMPARE(lines, expected);
    }

    void label_texts_and_styles_data()
    {
        // The style is compared as a plain string, so a changed blank or order of properties fails
        // even where the look stays the same. An empty style means that the label has no sheet of
        // its own and takes the colour and size from the window's "QLabel" rule.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("centred");
        QTest::addColumn<bool>("wrapped");

        QTest::newRow("no mouse is red and wraps")
            << "Nincs külső egér kiválasztva!"
            << "color: #f38ba8; font-size: 11px;" << false << true;
        QTest::newRow("hint below the mouse button")
            << "A gomb megnyomása után kattints egyet BÁRMELYIK gombbal azon az egéren, amelyiket "
               "a távcső vezérlésére akarod fenntartani."
            << "color: #a6adc8; font-size: 10px;" << false << true;
        QTest::newRow("direction")
            << "Irány: ÁLL (Stop)"
            << "font-size: 16px; font-weight: bold; color: #f9e2af;" << true << false;
        QTest::newRow("tracking off")
            << "Követés (Tracking): KIKAPCSOLVA"
            << "font-size: 13px; font-weight: bold; color: #f38ba8;" << true << false;
        QTest::newRow("rate caption has the window style") << "Sebesség (Slew Rate):"
                                                           << "" << false << false;
        QTest::newRow("rate is an em dash")
            << "\u2014"
            << "font-weight: bold; color: #89b4fa;" << false << false;
        QTest::newRow("mount link before the first start is grey and wraps")
            << "Kapcsolat: —"
            << "color: #a6adc8; font-size: 11px;" << false << true;
        QTest::newRow("help has six lines, centred, not wrapped")
            << "• Bal gomb: 1x katt = Balra/Nyugat | Gyors 2x katt + nyomva tart = Fel/Észak\n"
               "• Jobb gomb: 1x katt = Jobbra/Kelet | Gyors 2x katt + nyomva tart = Le/Dél\n"
               "• Görgő kattintás: Követés BE / KI kapcsolása\n"
               "• Görgő tekerése: Sebesség állítása\n"
               "• Oldalsó gombok nyomva tartva: Fókusz be / ki (közben görgő: lépésköz)\n"
               "• LEÁLLÍTÁS: Nyomd meg az [ESC] gombot a billentyűzeten!"
            << "color: #a6adc8; font-size: 10px;" << true << false;
    }

    void label_texts_and_styles()
    {
        QFETCH(QString, text);
        QFETCH(QString, style);
        QFETCH(bool, centred);
        QFETCH(bool, wrapped);
        QLabel *label = label_with_text(m_window.get(), text);
        QVERIFY2(label, qPrintable(text));
        QCOMPARE(label->styleSheet(), style);
        // Centred means exactly Qt::AlignCenter, in both directions. A label left at Qt's default,
        // left and vertically centred, gives false, so the rows need only a yes or no.
        QCOMPARE(label->alignment() == Qt::AlignCenter, centred);
        QCOMPARE(label->wordWrap(), wrapped);
    }

    void start_values_of_fields()
    {
        QCOMPARE(m_window->txt_host->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(m_window->txt_port->text(), QStringLiteral("7624"));
        QCOMPARE(m_window->txt_device_name->text(), QStringLiteral("Skywatcher Alt-Az"));
        // The fields and buttons are of different classes, and a braced list in a range-for needs
        // one element type. The casts give them the common base whose isEnabled() is asked.
        for (QWidget *widget : {static_cast<QWidget *>(m_window->txt_host),
                                static_cast<QWidget *>(m_window->txt_port),
                                static_cast<QWidget *>(m_window->txt_device_name),
                                static_cast<QWidget *>(m_window->btn_detect_mouse),
                                static_cast<QWidget *>(m_window->btn_toggle)})
            QVERIFY(widget->isEnabled());
    }

    void style_sheet_rules_in_order()
    {
        // The order of the rules is part of what is checked. Where two selectors weigh the same
        // the later one wins, so a disabled button under the pointer looks disabled because
        // ":disabled" stands after ":hover". The two "QMessageBox" rules win over plain "QLabel"
        // and "QPushButton" by being more specific.
        const QList<QPair<QString, QStringList>> expected = {
            {"QMainWindow", {"background-color: #1e1e2e"}},
            {"QTabWidget::pane",
             {"border: 1px solid #45475a", "background: #1e1e2e", "border-radius: 5px"}},
            {"QTabBar::tab",
             {"background: #313244", "color: #cdd6f4", "padding: 8px 20px",
              "border-top-left-radius: 4px", "border-top-right-radius: 4px"}},
            {"QTabBar::tab:selected",
             {"background: #89b4fa", "color: #11111b", "font-weight: bold"}},
            {"QGroupBox",
             {"color: #cdd6f4", "font-weight: bold", "border: 1px solid #45475a",
              "border-radius: 8px", "margin-top: 10px", "padding-top: 10px"}},
            {"QGroupBox::title", {"subcontrol-origin: margin", "left: 10px", "padding: 0 5px"}},
            {"QLabel", {"color: #cdd6f4", "font-size: 13px"}},
            {"QCheckBox", {"color: #cdd6f4", "font-size: 13px"}},
            {"QCheckBox:disabled", {"color: #6c7086"}},
            {"QLineEdit",
             {"background-color: #fff", "color: #111", "border: 1px solid #45475a",
              "border-radius: 4px", "padding: 5px"}},
            {"QPushButton",
             {"background-color: #89b4fa", "color: #11111b", "font-weight: bold",
              "border-radius: 5px", "padding: 8px"}},
            {"QPushButton:hover", {"background-color: #b4befe"}},
            {"QPushButton:disabled", {"background-color: #45475a", "color: #a6adc8"}},
            {"QMessageBox QLabel", {"color: #000000"}},
            {"QMessageBox QPushButton", {"color: #000000", "background-color: #e0e0e0"}},
        };
        QCOMPARE(parse_style_sheet(m_window->styleSheet()), expected);
    }

    // The sheet sits on the window, so it must reach its widgets and the boxes parented to it.
    void theme_reaches_widgets_and_message_boxes_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QColor>("colour");
        // The three rows take their colour from three places: the window's general "QLabel" rule,
        // the label's own sheet which overrides it, and the "QMessageBox QLabel" rule for a box
        // that is a separate window on the screen.
        QTest::newRow("plain label") << "caption" << QColor("#cdd6f4");
        QTest::newRow("direction label") << "direction" << QColor("#f9e2af");
        QTest::newRow("message box text is black") << "box" << QColor("#000000");
    }

    void theme_reaches_widgets_and_message_boxes()
    {
        QFETCH(QString, which);
        QFETCH(QColor, colour);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The window must be the parent, since a style sheet reaches down through parents and a
        // box without one would not get it. show() returns at once where exec() would wait for an
        // answer. The box lies on the stack and is destroyed before the window, so the window does
        // not delete it a second time.
        QMessageBox box(QMessageBox::Warning, "t", "box text", QMessageBox::Ok, m_window.get());
        box.show();
        QLabel *label = which == "caption"
                            ? label_with_text(m_window.get(), "Sebesség (Slew Rate):")
                        : which == "direction" ? m_window->lbl_direction
                                               : label_with_text(&box, "box text");
        QVERIFY(label);
        // A style sheet enters a widget's palette when the widget is polished. Asking for that
        // explicitly keeps the comparison from reading a palette that does not have the sheet's
        // colour yet.
        label->ensurePolished();
        QCOMPARE(label->palette().color(QPalette::WindowText), colour);
    }

    void window_background_is_dark()
    {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // grab() has the widgets paint themselves into a pixmap, so a window lying above this one
        // does not change the result. At a height of 640 pixels the point looked at is x 3, y 637.
        const QImage image = m_window->grab().toImage();
        // Bottom-left corner of the tab pane, away from every widget.
        QCOMPARE(QColor(image.pixel(3, image.height() - 3)), QColor("#1e1e2e"));
    }

    void about_tab()
    {
        auto *tabs = qobject_cast<QTabWidget *>(m_window->centralWidget());
        QLayout *layout = page(tabs, 1)->layout();
        // With the count fixed at three, the itemAt() calls below cannot return null: title, group
        // box, then the spacer that takes up the remaining height.
        QCOMPARE(layout->count(), 3);

        auto *title = qobject_cast<QLabel *>(layout->itemAt(0)->widget());
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Mirvalo"));
        QCOMPARE(title->styleSheet(),
                 QStringLiteral("font-size: 22px; font-weight: bold; color: #89b4fa;"));
        QCOMPARE(title->alignment(), Qt::AlignCenter);

        auto *group = qobject_cast<QGroupBox *>(layout->itemAt(1)->widget());
        QVERIFY(group);
        QCOMPARE(group->title(), QStringLiteral("Információk"));
        auto *text = qobject_cast<QLabel *>(group->layout()->itemAt(0)->widget());
        QVERIFY(text);
        QVERIFY(text->wordWrap());
        QCOMPARE(text->textFormat(), Qt::RichText);
        QVERIFY(layout->itemAt(2)->spacerItem());

        // The label's text is compared as its source, tags included, and not as it is rendered.
        // The EXPECTED_ macros must expand to string literals, because they are joined to the
        // literals beside them when the code is compiled.
        const QString expected =
            QStringLiteral(
                "Az <b>Mirvalo</b> egy egyszerű segédprogram Quastra/Ulvas-hoz, amely lehetővé "
                "teszi a csillagászati mechanikák közvetlen mozgatását egér segítségével Windows "
                "és "
                "Linux rendszereken egyaránt.<br><br>Windows alatt a program az "
                "<b>Interception</b> drivert használja, hogy a kijelölt külső egér kizárólag ezt a "
                "programot vezérelje, a touchpad közben teljesen szabadon marad.<br><br>• Manuális "
                "mozgatás 4 irányba (É, D, K, NY)<br>• Követés (Tracking) be- és kikapcsolása egy "
                "kattintással<br>• Sebesség (Slew Rate) állítása görgővel<br>• Automatikus "
                "konfiguráció mentés<br><br><b>Fejlesztő:</b><br>• ") +
            QStringLiteral(EXPECTED_DEVELOPER "<br>• " EXPECTED_HOMEPAGE "<br>• " EXPECTED_CONTACT
                                              "<br>");
        QCOMPARE(text->text(), expected);
    }

    void status_display_data()
    {
        // The operation selects the branch in status_display and the argument is what that branch
        // passes on or looks at. The label is named by its object name, since its text is what
        // changes.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("labelName");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("style");

        QTest::newRow("direction follows the worker")
            << "direction"
            << "NYUGAT / BALRA"
            << "lbl_direction"
            << "Irány: NYUGAT / BALRA"
            << "font-size: 16px; font-weight: bold; color: #f9e2af;";
        QTest::newRow("rate label shown as given") << "rate"
                                                   << "Centering"
                                                   << "lbl_slew_name"
                                                   << "Centering"
                                                   << "font-weight: bold; color: #89b4fa;";
        QTest::newRow("tracking on turns green")
            << "tracking"
            << "on"
            << "lbl_tracking"
            << "Követés (Tracking): BEKAPCSOLVA"
            << "font-size: 13px; font-weight: bold; color: #a6e3a1;";
        QTest::newRow("tracking off turns red again")
            << "tracking"
            << "off"
            << "lbl_tracking"
            << "Követés (Tracking): KIKAPCSOLVA"
            << "font-size: 13px; font-weight: bold; color: #f38ba8;";
    }

    void status_display()
    {
        QFETCH(QString, operation);
        QFETCH(QString, argument);
        QFETCH(QString, labelName);
        QFETCH(QString, text);
        QFETCH(QString, style);
        if (operation == "direction") {
            m_window->update_direction(argument);
        } else if (operation == "rate") {
            m_window->update_slew_rate(argument);
        } else {
            // The window already starts with tracking shown as off and in red, so a single call
            // with false would pass even if it did nothing. The "off" row therefore switches on
            // first and checks the way back.
            show_mount_known(*m_window);
            m_window->update_tracking(true);
            if (argument == "off")
                m_window->update_tracking(false);
        }
        auto *label = m_window->findChild<QLabel *>(labelName);
        QCOMPARE(label->text(), text);
        QCOMPARE(label->styleSheet(), style);
    }

    // What a server, a device or a file says is shown as it is: markup in it neither renders
    // nor makes Qt load what it names (an image from a FIFO would block the window for good).
    void outside_text_stays_plain()
    {
        // The markup is a valid bold tag, which a QLabel at its default format would recognise and
        // render. It is sent through each way in which text from outside reaches these labels: the
        // rate, the direction, the mouse path and the device name in the target.
        const QString markup = QStringLiteral("<b>Max</b>");
        m_window->update_slew_rate(markup);
        m_window->update_direction(markup);
        m_window->mouse_path = markup;
        m_window->_update_mouse_label();
        m_window->findChild<Controller *>()->set_target(
            {QStringLiteral("127.0.0.1"), 7624, markup});
        m_window->show_discovery({RateDiscovery::Source::NoAnswer, QString()});
        QCOMPARE(m_window->lbl_slew_name->text(), markup);
        QVERIFY(m_window->lbl_link->text().contains(markup));
        // text() returns the same string whether or not the label renders it as markup, so
        // comparing texts alone proves little. The format is what decides, and it must be plain on
        // each of these labels.
        for (QLabel *label : {m_window->lbl_slew_name, m_window->lbl_direction,
                              m_window->lbl_mouse_hwid, m_window->lbl_link, m_window->lbl_tracking})
            QCOMPARE(label->textFormat(), Qt::PlainText);
        // The link label has a second source, the reason given for a lost link. It is checked
        // again because another method sets the text this time.
        m_window->update_link(false, markup);
        QVERIFY(m_window->lbl_link->text().contains(markup));
        QCOMPARE(m_window->lbl_link->textFormat(), Qt::PlainText);
    }

    // The same tree with the English translation that a user preferring English gets.
    void control_tab_in_english()
    {
        // This replaces the window, so it comes before any pointer into the window is taken. The
        // tabs fetched below belong to the new one.
        use_english();
        auto *tabs = qobject_cast<QTabWidget *>(m_window->centralWidget());
        QCOMPARE(tabs->tabText(0), QStringLiteral("Control"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("About"));
        QStringList lines;
        describe(page(tabs, 0)->layout(), 0, lines);
        const QStringList expected = {
            "QVBoxLayout",
            "  group \"INDI Server Settings (e.g. Raspberry Pi)\"",
            "    QVBoxLayout",
            "      QHBoxLayout",
            "        label \"IP / Host:\"",
            "        edit \"127.0.0.1\" #txt_host",
            "      QHBoxLayout",
            "        label \"Port:\"",
            "        edit \"7624\" #txt_port",
            "      label \"INDI Mount Name: (e.g. Skywatcher Alt-Az)\"",
            "      edit \"Skywatcher Alt-Az\" #txt_device_name",
            "      QHBoxLayout",
            "        check \"N-S reversed\" #chk_reverse_ns",
            "        check \"E-W reversed\" #chk_reverse_we",
            "      QHBoxLayout",
            "        label \"Focuser (side buttons):\"",
            "        edit \"\" #txt_focuser_name",
            "  group \"External Mouse (exclusive control)\"",
            "    QVBoxLayout",
            "      label \"No external mouse chosen!\" #lbl_mouse_hwid",
            "      button \"Choose external mouse\" #btn_detect_mouse",
            "      label \"After pressing the button, click once with ANY button of the mouse that "
            "you want to reserve for the telescope.\"",
            "  button \"Start Control\" #btn_toggle",
            "  group \"Status & Feedback\"",
            "    QVBoxLayout",
            "      label \"Direction: HALTED (Stop)\" #lbl_direction",
            "      label \"Tracking: OFF\" #lbl_tracking",
            "      QHBoxLayout",
            "        label \"Slew Rate:\"",
            "        label \"\u2014\" #lbl_slew_name",
            "      label \"Link: —\" #lbl_link",
            "      QHBoxLayout",
            "        label \"Watch: connecting to the server…\" #lbl_mount",
            "        button \"Connect\" #btn_connect_mount",
            "      QHBoxLayout",
            "        label \"Focuser: none given (the side buttons do nothing)\" #lbl_focuser",
            "        button \"Connect\" #btn_connect_focuser",
            "  label \"• Left button: click = Left/West | Quick double click + hold = Up/North\"",
        };
        QCOMPARE(lines, expected);
        // Texts set after the window has opened must be translated as well, which the tree above
        // cannot show. The about text is asked from AboutTab directly, while the translation is
        // still installed.
        show_mount_known(*m_window);
        m_window->update_tracking(true);
        QCOMPARE(m_window->lbl_tracking->text(), QStringLiteral("Tracking: ON"));
        QVERIFY(AboutTab::description().startsWith(
            QStringLiteral("<b>Mirvalo</b> is a simple helper for Quastra/Ulvas")));
    }

    // Each title, tab, label, button and field shows its whole text in the fixed window, in both
    // languages, by day and by night, and in the states whose texts are longest, on a real X
    // display. Where the window has its full size at the default font, all of each tab shows
    // without scrolling. The tests that CMake runs on desktops of other sizes and fonts run this
    // one too.
    void no_text_is_clipped_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<bool>("night");
        QTest::addColumn<QString>("state");
        // Two languages, two looks and eleven states make 44 rows, with names such as "Hungarian,
        // day, start". "start" has no branch in the test and stands for the window as it opens.
        for (const bool english : {false, true}) {
            for (const bool night : {false, true}) {
                for (const char *state :
                     {"start", "chosen mouse", "running", "mouse gone", "detecting",
                      "server unreachable", "no answer from the device", "driver not connected",
                      "mount refuses", "mount moving", "mount away"})
                    QTest::addRow("%s, %s, %s", english ? "English" : "Hungarian",
                                  night ? "night" : "day", state)
                        << english << night << QString::fromLatin1(state);
            }
        }
    }

    void no_text_is_clipped()
    {
        QFETCH(bool, english);
        QFETCH(bool, night);
        QFETCH(QString, state);
        // Both helpers reopen the window, so they run before the state is set, or the new window
        // would lose it. The translation stays installed through the second reopening, so a row
        // with both gets an English window at night.
        if (english)
            use_english();
        if (night)
            reopen_at_night();
        // The states are produced by setting the texts through the window's own methods and
        // widgets; no capture is started and no server is needed. Any new long text that the
        // window can show belongs in one of these branches, or its fit goes untested.
        if (state == "chosen mouse") {
            m_window->mouse_path = QStringLiteral("/dev/input/event15");
            m_window->_update_mouse_label();
            show_mount_known(*m_window);
            m_window->update_tracking(true);
            m_window->show_state(CaptureState::West, true);
            m_window->update_slew_rate(QStringLiteral("2x (Centering)"));
        } else if (state == "running") {
            // The text is looked up in the window's translation context with the Hungarian source
            // as its key. Without a translator the key itself comes back, so the same line serves
            // both languages. A changed source text must be changed here too, or the English rows
            // would measure the Hungarian one.
            m_window->btn_toggle->setText(QCoreApplication::translate(
                "UlvasProxyGUI", "Vezérlés Leállítása (Nyomj ESC-et!)"));
            m_window->update_direction(MouseCaptureThread::stop_pending_text());
            m_window->update_link(false, QStringLiteral("Connection refused"));
        } else if (state == "mouse gone") {
            m_window->btn_toggle->setText(QCoreApplication::translate(
                "UlvasProxyGUI", "Vezérlés Leállítása (Nyomj ESC-et!)"));
            m_window->update_direction(MouseCaptureThread::mouse_gone_text());
        } else if (state == "server unreachable") {
            m_window->show_discovery(
                {RateDiscovery::Source::Unreachable, "Temporary failure in name resolution"});
            m_window->update_direction(MouseCaptureThread::stop_undelivered_text());
        } else if (state == "no answer from the device") {
            m_window->show_discovery({RateDiscovery::Source::NoAnswer, QString()});
        } else if (state == "driver not connected") {
            m_window->show_discovery({RateDiscovery::Source::DriverOff, QString()});
        } else if (state.startsWith(QLatin1String("mount"))) {
            // One branch takes the three states that begin with "mount" and passes the name on,
            // because they differ only in a few fields of the report. "mouse gone" does not begin
            // with that word and has its own branch.
            show_mount_report(state);
        } else if (state == "detecting") {
            m_window->btn_detect_mouse->setText(QCoreApplication::translate(
                "UlvasProxyGUI", "Kattints a kívánt egérrel... (15 mp)"));
            m_window->update_direction(QCoreApplication::translate("UlvasProxyGUI", "LEÁLLÍTVA"));
        }
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        auto *tabs = qobject_cast<QTabWidget *>(m_window->centralWidget());
        // The demand for a page without scrolling holds only under both conditions: a small screen
        // makes the window smaller, and a larger font makes the page taller. Elsewhere only the
        // fit of the texts is checked.
        const bool full_size =
            m_window->size() == QSize(480, 640) && qFuzzyCompare(FontScale::factor(), 1.0);
        for (int index = 0; index < tabs->count(); ++index) {
            // Selecting the tab makes its widgets visible, without which clipped_texts would pass
            // over them all.
            tabs->setCurrentIndex(index);
            // The watch's line may change meanwhile; the layouts take a few passes to follow it
            // through the scroll area.
            QStringList clipped;
            // The macro evaluates its condition again and again until it holds or the time is up.
            // The assignment inside keeps the latest result, so the message on failure names what
            // was still cut at the end.
            QTRY_VERIFY2((clipped = clipped_texts(page(tabs, index))).isEmpty(),
                         qPrintable(clipped.join(QLatin1String("; "))));
            auto *area = qobject_cast<QScrollArea *>(tabs->widget(index));
            // A page as large as its viewport leaves nothing to scroll, in either direction. A
            // page larger by one pixel already fails.
            if (full_size)
                QVERIFY2(area->widget()->size() == area->viewport()->size(),
                         qPrintable(QStringLiteral("tab %1 needs %2x%3, shows %4x%5")
                                        .arg(tabs->tabText(index))
                                        .arg(area->widget()->width())
                                        .arg(area->widget()->height())
                                        .arg(area->viewport()->width())
                                        .arg(area->viewport()->height())));
        }
        const QStringList tabs_clipped = clipped_tabs(m_window.get(), tabs->tabBar());
        QVERIFY2(tabs_clipped.isEmpty(), qPrintable(tabs_clipped.join(QLatin1String("; "))));
    }

    // The sizes of the status lines, captions and boxes are those the style sheets name at
    // 96 DPI, and grow with a desktop set to larger text (QT_FONT_DPI=120 in the runs that CMake
    // makes for it).
    void fonts_follow_the_system_size_data()
    {
        QTest::addColumn<bool>("night");
        QTest::newRow("day") << false;
        QTest::newRow("night") << true;
    }

    void fonts_follow_the_system_size()
    {
        QFETCH(bool, night);
        if (night)
            reopen_at_night();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // windowHandle() is null until the window has a native window, so the resolution is read
        // after showing. It comes from the screen the window is really on and is rounded to a
        // whole number before the sizes are worked out.
        const double dpi = qRound(m_window->windowHandle()->screen()->logicalDotsPerInchY());
        QWidget *caption = label_with_text(m_window.get(), QStringLiteral("Sebesség (Slew Rate):"));
        QWidget *hint = label_with_text(
            m_window.get(), QStringLiteral("A gomb megnyomása után kattints egyet BÁRMELYIK "
                                           "gombbal azon az egéren, amelyiket a távcső "
                                           "vezérlésére akarod fenntartani."));
        auto *tabs = qobject_cast<QTabWidget *>(m_window->centralWidget());
        QWidget *title = page(tabs, 1)->layout()->itemAt(0)->widget();
        const QList<QPair<QWidget *, int>> sizes = {
            {m_window->lbl_direction, 16},
            {m_window->lbl_tracking, 13},
            {m_window->lbl_mouse_hwid, 11},
            {m_window->lbl_link, 11},
            {m_window->lbl_mount, 11},
            {m_window->lbl_focuser, 11},
            {caption, 13},
            {hint, 10},
            {title, 22},
        };
        // The title lies on the tab that this test never opens, so its font is only settled by the
        // explicit polishing. QFontInfo tells the size of the font really used, not the one
        // requested. At 96 DPI the sizes stay as listed; at 120 DPI 16 becomes 20, 13 becomes 16
        // (from 16.25) and 11 becomes 14 (from 13.75).
        for (const auto &[widget, pixels] : sizes) {
            QVERIFY(widget);
            widget->ensurePolished();
            QCOMPARE(QFontInfo(widget->font()).pixelSize(), qRound(pixels * dpi / 96));
        }
    }

    // The window's frame lies within the screen's available area (without the panel): the
    // window is 480x640 where that fits, smaller where it does not, and still fixed. What does
    // not fit scrolls: the start button and each status line come into view whole.
    void window_fits_the_screen_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<bool>("night");
        for (const bool english : {false, true})
            for (const bool night : {false, true})
                QTest::addRow("%s, %s", english ? "English" : "Hungarian", night ? "night" : "day")
                    << english << night;
    }

    void window_fits_the_screen()
    {
        QFETCH(bool, english);
        QFETCH(bool, night);
        if (english)
            use_english();
        if (night)
            reopen_at_night();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QScreen *screen = m_window->windowHandle()->screen();
        const QRect available = screen->availableGeometry();
        if (qEnvironmentVariableIsSet("MIRVALO_TEST_DESKTOP")) {
            // The desktop is really there: a panel took its strip, a window manager the frame.
            QVERIFY(available.height() < screen->geometry().height());
            // The window manager may add its frame after the window has been exposed, so this
            // waits. Measuring earlier could give margins of zero and an expected size that is too
            // large.
            QTRY_VERIFY(m_window->frameGeometry().height() > m_window->height());
        }
        QTRY_VERIFY2(available.contains(m_window->frameGeometry()),
                     qPrintable(QStringLiteral("frame %1,%2 %3x%4 on %5,%6 %7x%8")
                                    .arg(m_window->frameGeometry().x())
                                    .arg(m_window->frameGeometry().y())
                                    .arg(m_window->frameGeometry().width())
                                    .arg(m_window->frameGeometry().height())
                                    .arg(available.x())
                                    .arg(available.y())
                                    .arg(available.width())
                                    .arg(available.height())));
        const QRect frame = m_window->frameGeometry();
        const QRect inner = m_window->geometry();
        // The margins are what the frame adds on each side, and they are zero without a window
        // manager. They come off the available area before the fixed size is bounded by it. With
        // 1024x600 available and a frame of 1 pixel left, right and below and 24 above, 575 remain
        // in height and 480x575 is expected.
        const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                               frame.right() - inner.right(), frame.bottom() - inner.bottom());
        const QSize expected =
            QSize(480, 640).boundedTo(available.size() - QSize(margins.left() + margins.right(),
                                                               margins.top() + margins.bottom()));
        QCOMPARE(m_window->size(), expected);
        QCOMPARE(m_window->minimumSize(), expected);
        QCOMPARE(m_window->maximumSize(), expected);

        auto *tabs = qobject_cast<QTabWidget *>(m_window->centralWidget());
        auto *area = qobject_cast<QScrollArea *>(tabs->widget(0));
        QVERIFY(area);
        // The viewport itself must lie inside the window. The checks below measure only against
        // the viewport and would prove nothing if part of it were out of sight.
        const QRect viewport(area->viewport()->mapTo(m_window.get(), QPoint(0, 0)),
                             area->viewport()->size());
        QVERIFY(m_window->rect().contains(viewport));
        for (QWidget *widget : std::initializer_list<QWidget *>{
                 m_window->btn_toggle, m_window->lbl_direction, m_window->lbl_tracking,
                 m_window->lbl_slew_name, m_window->lbl_link, m_window->lbl_mount,
                 m_window->lbl_focuser}) {
            // The margins of 0 ask for no more than the widget itself. The events are processed so
            // that the scrolling has taken effect before the position is read.
            area->ensureWidgetVisible(widget, 0, 0);
            QApplication::processEvents();
            const QRect placed(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
            // The intersection is the part that can be seen. The height must be there in full, but
            // a widget wider than the viewport need only fill its width: a label of 500x20 in a
            // viewport 470 wide passes with 470x20.
            const QRect shown = placed & area->viewport()->rect();
            QVERIFY2(shown.height() == placed.height() &&
                         shown.width() == qMin(placed.width(), area->viewport()->width()),
                     qPrintable(QStringLiteral("%1 shows %2x%3 of %4x%5")
                                    .arg(widget->objectName())
                                    .arg(shown.width())
                                    .arg(shown.height())
                                    .arg(placed.width())
                                    .arg(placed.height())));
        }
        // Scrolled to the end, the last line of the tab shows.
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        // The lower edge of the page must now meet the lower edge of the viewport. A page 600 high
        // in a viewport of 500 scrolls by 100, and its edge at 600 appears at 500. If the page
        // fits exactly, the maximum is 0 and the two edges meet without scrolling.
        QApplication::processEvents();
        const QWidget *content = area->widget();
        QCOMPARE(content->mapTo(area->viewport(), QPoint(0, content->height())).y(),
                 area->viewport()->height());

        // At night the scroll bars keep the night rule too.
        if (night) {
            const QImage image = m_window->grab().toImage();
            QVERIFY2(night_rule_broken(image).isEmpty(), qPrintable(night_rule_broken(image)));
        }

        // The larger size is asked for after all the scrolling, to show that the size worked out
        // for this screen is held just as 480x640 is on a large one.
        m_window->resize(expected + QSize(200, 200));
        QCOMPARE(m_window->size(), expected);
    }

    // A panel that comes while the window shows (a strip at the top that reserves 200 pixels,
    // as a dock does) shrinks the window within what is left; when it goes, the window is whole
    // again. On the desktops only, where a window manager keeps the work area.
    void window_follows_a_panel_that_comes_and_goes()
    {
        if (!qEnvironmentVariableIsSet("MIRVALO_TEST_DESKTOP"))
            QSKIP("needs a window manager (with-xvfb.sh --desktop)");
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QScreen *screen = m_window->windowHandle()->screen();
        // The sizes below are the reference for the rest of the test. Waiting for the frame first
        // keeps frame_height from being the bare height of the window, which would make the later
        // comparison with the shrunken area wrong.
        QTRY_VERIFY(m_window->frameGeometry().height() > m_window->height());
        const QRect before = screen->availableGeometry();
        const QSize whole = m_window->size();
        const int frame_height = m_window->frameGeometry().height();

        // The strip has no parent, so it is a window of its own that can reserve room on the
        // desktop. Holding it by pointer lets the test destroy it midway, which is how the panel
        // "goes".
        auto strip = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        strip->setGeometry(0, 0, screen->geometry().width(), 200);
        strip->show();
        QVERIFY(QTest::qWaitForWindowExposed(strip.get()));
        // left, right, top, bottom, then where each reaches along its edge.
        const QString strut =
            QStringLiteral("0,0,200,0,0,0,0,0,0,%1,0,0").arg(screen->geometry().width() - 1);
        // The reservation is written as an X property by xprop, with "32c" marking the values as
        // 32-bit cardinals. execute() waits for the program to end and gives 0 only on success, so
        // a desktop without xprop fails here and not in a later wait. On a screen 1280 wide the
        // top strip reaches from 0 to 1279, the tenth of the twelve values.
        QCOMPARE(QProcess::execute(QStringLiteral("xprop"),
                                   {QStringLiteral("-id"), QString::number(strip->winId()),
                                    QStringLiteral("-f"), QStringLiteral("_NET_WM_STRUT_PARTIAL"),
                                    QStringLiteral("32c"), QStringLiteral("-set"),
                                    QStringLiteral("_NET_WM_STRUT_PARTIAL"), strut}),
                 0);
        // The window manager works out the new area and Qt hears of it through events, so each
        // result from here on is waited for. The area is checked before the window, as the window
        // can only follow once it has changed.
        QTRY_COMPARE(screen->availableGeometry().top(), before.top() + 200);
        const QRect shrunk = screen->availableGeometry();
        QTRY_VERIFY(shrunk.contains(m_window->frameGeometry()));
        // On a tall screen the window may still fit below the strip and only has to move. It must
        // become lower just where its whole frame no longer fits.
        if (shrunk.height() < frame_height)
            QVERIFY(m_window->height() < whole.height());
        QCOMPARE(m_window->minimumSize(), m_window->maximumSize());

        // Destroying the strip removes its X window and the reservation with it. The area must
        // first return to exactly what it was, and the window then to its former size.
        strip.reset();
        QTRY_COMPARE(screen->availableGeometry(), before);
        QTRY_COMPARE(m_window->size(), whole);
        QTRY_VERIFY(before.contains(m_window->frameGeometry()));
    }

private:
    // The mount's longest reports: a driver's refusal, both axes moving with coordinates, a
    // device with a long name that the server does not have, and the tracking it lacks.
    void show_mount_report(const QString &state)
    {
        auto *view = m_window->findChild<DeviceMonitor *>();
        // The watch is stopped before anything is set, so that no report of its own mixes with the
        // one built here. It is stopped again after the new target is given, and take_report
        // follows with the watch at rest.
        view->stop_watching();
        DeviceReport report;
        report.link = DeviceReport::Link::Connected;
        report.settled = true;
        // Only "mount away" says that the server lacks the device, and only "mount refuses" adds a
        // refusal below. "mount moving" uses the common values alone, with both axes busy.
        report.device_known = state != "mount away";
        report.driver_connected = true;
        report.north_south = DeviceReport::Axis{"MOTION_SOUTH", "Busy"};
        report.west_east = DeviceReport::Axis{"MOTION_EAST", "Busy"};
        // Both coordinates lie close to the end of their range, just under 24 hours and just above
        // -90 degrees. That gives them the full number of digits and a minus sign, and so a long
        // text to fit.
        report.ra_hours = 23.999;
        report.dec_degrees = -89.99;
        report.pier_side = DeviceReport::PierSide::West;
        const QString device = QStringLiteral("Telescope Simulator Alt-Az");
        view->note_command({{QStringLiteral("127.0.0.1"), 1, device}, {}});
        if (state == "mount refuses") {
            report.refusal = QStringLiteral(
                "[WARNING] Please unpark the mount before issuing any motion/sync commands.");
            report.refusal_count = 1;
        }
        // The same name goes into the field, the command and the target, so the field too is
        // tested with a long text. Tracking is switched on last, after the report has been taken.
        m_window->txt_device_name->setText(device);
        view->watch({QStringLiteral("127.0.0.1"), 1, device});
        view->stop_watching();
        view->take_report(report);
        m_window->update_tracking(true);
    }

    // Reopens the window in the night look, as a remembered night starts it.
    void reopen_at_night()
    {
        // The look is changed between the two windows, so the new one is built with it from the
        // start. Pointers into the old window must not be used after this call, and cleanup
        // switches the look back.
        close_window();
        NightLook::apply(true);
        open_window();
    }

    // Reopens the window with the English translation installed, as main does for English.
    void use_english()
    {
        // The translation is installed while no window is open, and the new window makes its texts
        // with it in place. English stands first in the list of preferred languages. Anything set
        // on the earlier window is lost.
        close_window();
        m_english = UiTranslation::install(*QCoreApplication::instance(), {"en-GB", "hu-HU"});
        QVERIFY(m_english);
        open_window();
    }

    // Becomes null by itself when the translator is deleted. In a test that never asked for
    // English it is null all along, and deleting null in cleanup does nothing.
    QPointer<QTranslator> m_english;
};

// Makes the main function with a QApplication, which widgets need before they can be created. The
// generated moc source is included below because the class with Q_OBJECT is declared in a source
// file and not in a header.
QTEST_MAIN(WindowLookTest)
#include "tst_windowlook.moc"
