// The night look on real pixels (an Xvfb display): every surface the program shows is red on
// black and dim, the status lines keep their meaning without green and yellow, the switch and
// --night, what is remembered, and a start-up notice in the remembered look.
#include "app/entry/commandline.h"
#include "app/look/labelstyle.h"
#include "app/look/nightlook.h"
#include "app/look/windowstylesheet.h"
#include "app/startupnotice.h"
#include "common/uitranslation.h"
#include "control/devicemonitor.h"
#include "control/mousecapturethread.h"
#include "input/evdevlibrary.h"
#include "modalanswerer.h"
#include "nightrule.h"
#include "settings/config.h"
#include "settings/preferences.h"
#include "windowtest.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTranslator>
#include <functional>

namespace {

// The brightest red allowed anywhere at night (of 255), and the least the brightest text of a
// surface must reach to stay readable.
constexpr int CEILING = 180;
// Held against the brightest pixel of a surface, so dimmer parts beside it, such as greyed text,
// do not fail the check.
constexpr int READABLE = 120;
// The least a check box's frame must reach to be seen on black.
constexpr int BOX_FRAME = 90;

// Returns the highest red value from column from_x rightwards; look_of() uses that to leave the
// mark out. An empty image gives 0, which fails any READABLE check.
int brightest_red(const QImage &image, int from_x = 0)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int brightest = 0;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = from_x; x < rgb.width(); ++x)
            brightest = qMax(brightest, qRed(rgb.pixel(x, y)));
    return brightest;
}

// How a status line looks at night, as drawn.
struct Look
{
    enum class Mark { None, Double, Solid, Other };
    int red = 0; // its brightest pixel right of the mark
    bool bold = false;
    bool italic = false;
    Mark mark = Mark::None;

    QString text() const
    {
        // In the order of Mark, whose value is the index, so a new mark needs its name at the same
        // place here.
        const char *marks[] = {"no mark", "double line", "solid bar", "unclear mark"};
        return QStringLiteral("red %1%2%3, %4")
            .arg(red)
            .arg(bold ? QStringLiteral(" bold") : QString())
            .arg(italic ? QStringLiteral(" italic") : QString())
            .arg(QLatin1String(marks[int(mark)]));
    }
};

// The mark is the bar at the left edge, read across the line's middle row: lit through, lit at
// both sides of a gap, or not lit.
Look look_of(QLabel *label)
{
    const QImage image = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QString bar;
    // Six columns at the middle row become a string, lit where red is above 40. "##..##" reads as
    // a double line, "######" as a solid bar, "......" as no mark, and "##...." as unclear. The
    // label must be at least six pixels wide.
    for (int x = 0; x < 6; ++x)
        bar += qRed(image.pixel(x, image.height() / 2)) > 40 ? QLatin1Char('#') : QLatin1Char('.');
    Look look;
    look.mark = bar == QLatin1String("......")   ? Look::Mark::None
                : bar == QLatin1String("######") ? Look::Mark::Solid
                : bar.startsWith(QLatin1Char('#')) && bar.endsWith(QLatin1Char('#')) &&
                        bar.contains(QLatin1Char('.'))
                    ? Look::Mark::Double
                    : Look::Mark::Other;
    // Starts two columns right of the six that were read for the mark, so a bright bar cannot pass
    // for bright text.
    look.red = brightest_red(image, 8);
    // Weight and slant come from the label's resolved font, not from the pixels.
    look.bold = label->font().bold();
    look.italic = label->font().italic();
    return look;
}

bool same_meaning_look(const Look &a, const Look &b)
{
    // An unclear mark matches nothing, not even itself, so a badly drawn bar fails as soon as a
    // state is compared with itself. The slack of 10 allows for texts whose letters smooth
    // differently: 170 beside 176 passes, 170 beside 181 does not.
    return a.mark == b.mark && a.mark != Look::Mark::Other && a.bold == b.bold &&
           a.italic == b.italic && qAbs(a.red - b.red) <= 10;
}

// Told apart at a glance: another mark and clearly another brightness.
bool distinct_look(const Look &a, const Look &b)
{
    // Both are required, and weight or slant does not count. A solid bar at 170 beside a double
    // line at 155 is not distinct, as the reds are only 15 apart.
    return a.mark != b.mark && qAbs(a.red - b.red) >= 20;
}

QWidget *tooltip_window()
{
    // The tooltip's class is private to Qt, so it can only be recognised by its class name among
    // the top-level windows. With none visible the result is null.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible())
            return widget;
    return nullptr;
}

// Labels and buttons smaller than the text they hold needs (a wrapped label: than its height for
// its width), and a tab bar narrower than its tabs: the night bars and weights take room.
QStringList clipped_texts(QWidget *window)
{
    QStringList clipped;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        auto *label = qobject_cast<QLabel *>(widget);
        auto *button = qobject_cast<QPushButton *>(widget);
        auto *bar = qobject_cast<QTabBar *>(widget);
        // Widgets on the tab not selected are invisible and may not have been laid out, so their
        // sizes would say nothing.
        if ((!label && !button && !bar) || !widget->isVisible())
            continue;
        const bool wrapped = label && label->wordWrap();
        const QSize hint = widget->sizeHint();
        // A wrapped label may be narrower than its hint, since the text flows on to more lines.
        // What counts is the height at its present width: 200 wide and 32 high fails if the text
        // needs 48 there.
        const int needed_height = wrapped ? label->heightForWidth(label->width()) : hint.height();
        if ((!wrapped && widget->width() < hint.width()) || widget->height() < needed_height)
            clipped << QStringLiteral("%1 (%2x%3 for %4x%5)")
                           .arg(label    ? label->text()
                                : button ? button->text()
                                         : "tabs")
                           .arg(widget->width())
                           .arg(widget->height())
                           .arg(hint.width())
                           .arg(needed_height);
    }
    return clipped;
}

// Writes where Preferences::file_path() points, so both callers create a WorkingDirectory first.
// The shared preferences are then reloaded to match the file. A failing QVERIFY leaves only this
// helper: the test is marked as failed, but its caller runs on.
void write_preferences(bool night)
{
    Preferences preferences;
    preferences.set_night_mode(night);
    QVERIFY(preferences.save().saved);
    Preferences::reload_shared();
}

// Each surface in Hungarian and in English.
void add_surface_rows(std::initializer_list<const char *> surfaces)
{
    // Makes two rows for each surface, so ten surfaces give twenty rows, with names such as
    // "English, tooltip".
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("surface");
    for (const bool english : {false, true}) {
        for (const char *surface : surfaces)
            QTest::addRow("%s, %s", english ? "English" : "Hungarian", surface)
                << english << QString::fromLatin1(surface);
    }
}

} // namespace

// A test here first sets language and look, then opens the window, and then grabs pixels from it.
// init() opens no window, unlike the setup of many window tests, because the look at construction
// is part of what is checked. show_state() and grab_surface() bring the window into a named
// condition, and night_rule_broken() gives an empty text when a picture keeps the rule. Look,
// translation and evdev flag belong to the whole process, so init() and cleanup() put them back.
class NightLookTest final : public WindowTest
{
    Q_OBJECT

private slots:
    void initTestCase() { EVDEV_AVAILABLE = EvdevLibrary::load(); }
    void init()
    {
        set_config_folder(QString());
        // The look belongs to the application and outlives a window, so each test begins by day
        // whatever ran before.
        NightLook::apply(false);
    }
    void cleanup()
    {
        // The window goes first, so it is neither restyled nor left without its translation.
        // Deleting the translator also removes it from the application; in a Hungarian test the
        // pointer is null and the delete does nothing.
        close_window();
        NightLook::apply(false);
        delete m_english;
        // The start-up notice test sets the flag to false, which would bring the notice up in
        // later tests too.
        EVDEV_AVAILABLE = EvdevLibrary::load();
    }

    // Each surface grabbed as drawn: both tabs (with the lines in their brightest states too),
    // the message boxes of each kind, the switch's tooltip, a field's menu and the device list.
    void every_surface_is_red_on_black_and_dim_data()
    {
        add_surface_rows({"control tab", "control tab with failures", "control tab with warnings",
                          "about tab", "warning box", "critical box", "information box", "tooltip",
                          "field menu", "device list"});
    }

    void every_surface_is_red_on_black_and_dim()
    {
        QFETCH(bool, english);
        QFETCH(QString, surface);
        // Before the window is built, so that its texts come up in English.
        if (english)
            use_english();
        NightLook::apply(true);
        open_shown_window();
        const QImage image = grab_surface(surface);
        // The grab helpers return a null image when their surface did not appear in time, which
        // must not pass as a clean picture.
        QVERIFY(!image.isNull());
        const QString broken = night_rule_broken(image);
        // A picture that breaks the rule is kept in the temporary folder under the row's name,
        // with each run of other characters turned into a dash: "English, about tab" gives
        // tst_nightlook-English-about-tab.png.
        if (!broken.isEmpty())
            image.save(QDir::temp().filePath(
                QStringLiteral("tst_nightlook-%1.png")
                    .arg(QString(QTest::currentDataTag())
                             .replace(QRegularExpression("[^a-zA-Z]+"), "-"))));
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
        // A wholly black picture would keep the night rule, so the surface must also show
        // something bright enough to read.
        QVERIFY2(brightest_red(image) >= READABLE,
                 qPrintable(QStringLiteral("brightest red %1").arg(brightest_red(image))));
    }

    // The night look takes the room of the day look, but its bars and weights must not cut a text.
    void no_text_is_clipped_data()
    {
        add_surface_rows(
            {"control tab", "control tab with failures", "control tab with warnings", "about tab"});
    }

    void no_text_is_clipped()
    {
        QFETCH(bool, english);
        QFETCH(QString, surface);
        if (english)
            use_english();
        NightLook::apply(true);
        open_shown_window();
        // Called only to bring the tab into the named condition; the sizes are measured on the
        // live widgets, so the picture is dropped.
        grab_surface(surface);
        const QStringList clipped = clipped_texts(m_window.get());
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1String("; "))));
    }

    // Each line's look at night against the looks of every line that means something else: on or
    // working, off or failed, and worth a look stay apart by their mark and brightness, and lines
    // that mean the same look alike.
    void status_looks_keep_their_meaning_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("state");
        for (const bool english : {false, true})
            for (const QString &state : states().keys())
                QTest::addRow("%s, %s", english ? "English" : "Hungarian", qPrintable(state))
                    << english << state;
    }

    void status_looks_keep_their_meaning()
    {
        QFETCH(bool, english);
        QFETCH(QString, state);
        if (english)
            use_english();
        NightLook::apply(true);
        open_shown_window();
        // Taken first, and the other states are then shown one after another in the same window.
        const Look look = show_state(state);
        const QString meaning = states().value(state).meaning;
        // The state itself is among them and is shown a second time, so a look that depends on
        // what the line showed before fails too.
        for (const QString &other : states().keys()) {
            const Look other_look = show_state(other);
            const QString why = QStringLiteral("%1 (%2) beside %3 (%4)")
                                    .arg(state, look.text(), other, other_look.text());
            if (states().value(other).meaning == meaning)
                QVERIFY2(same_meaning_look(look, other_look), qPrintable(why));
            else
                QVERIFY2(distinct_look(look, other_look), qPrintable(why));
        }
    }

    // Every sheet LabelStyle gives reads over to the other look and back to itself, so a label
    // styled in one look is restyled when the look changes; by night no two kinds share a sheet.
    void every_label_sheet_crosses_to_the_other_look_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString &kind : label_sheets().keys())
            QTest::newRow(qPrintable(kind)) << kind;
    }

    void every_label_sheet_crosses_to_the_other_look()
    {
        QFETCH(QString, kind);
        // The table holds functions, not texts, because a sheet depends on the look at the time of
        // the call: the same function gives the day sheet here and the night sheet after the
        // switch.
        const auto sheet_of = label_sheets().value(kind);
        const QString day = sheet_of();
        NightLook::apply(true);
        const QString night = sheet_of();
        QVERIFY(night != day);
        // Its colours are pure reds within the ceiling.
        auto colours =
            QRegularExpression(QStringLiteral("#([0-9a-f]{2})([0-9a-f]{4})")).globalMatch(night);
        // Without this, a night sheet that names no colour would pass the loop below unchecked.
        QVERIFY(colours.hasNext());
        while (colours.hasNext()) {
            const QRegularExpressionMatch colour = colours.next();
            // The first group is the red part and the second is green and blue together. "#b40000"
            // splits into b4, which is 180 and just within CEILING, and 0000; any other second
            // part fails.
            QCOMPARE(colour.captured(2), QStringLiteral("0000"));
            QVERIFY(colour.captured(1).toInt(nullptr, 16) <= CEILING);
        }
        QCOMPARE(LabelStyle::in_current_look(day), night);
        // A sheet already in the current look comes back unchanged, so restyling a label twice
        // does no harm.
        QCOMPARE(LabelStyle::in_current_look(night), night);
        // Two kinds sharing a night sheet could not be told apart on the way back to day, which
        // the check after the switch relies on.
        for (const QString &other : label_sheets().keys())
            if (other != kind)
                QVERIFY2(label_sheets().value(other)() != night, qPrintable(other));
        NightLook::apply(false);
        QCOMPARE(LabelStyle::in_current_look(night), day);
        // A sheet that LabelStyle did not give is returned as it is.
        QCOMPARE(LabelStyle::in_current_look(QStringLiteral("color: #123456;")),
                 QStringLiteral("color: #123456;"));
    }

    // A check box's frame shows on black, ticked or not, greyed too, and a tick is told from
    // none; all within the night rule. Measured on the reversal boxes as drawn.
    void check_box_frame_shows_data()
    {
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("unticked") << false << true;
        QTest::newRow("ticked") << true << true;
        QTest::newRow("unticked, greyed") << false << false;
        QTest::newRow("ticked, greyed") << true << false;
    }

    void check_box_frame_shows()
    {
        QFETCH(bool, ticked);
        QFETCH(bool, enabled);
        NightLook::apply(true);
        open_shown_window();
        auto *box = m_window->findChild<QCheckBox *>(QStringLiteral("chk_reverse_ns"));
        QVERIFY(box);
        {
            // Set as the window would show it, without saving a choice.
            const QSignalBlocker quiet(box);
            box->setChecked(ticked);
        }
        box->setEnabled(enabled);
        QApplication::processEvents();
        const QImage image = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY2(night_rule_broken(image).isEmpty(), qPrintable(night_rule_broken(image)));

        QStyleOptionButton option;
        // The style is asked where it draws the indicator, with the box's own state and text, so
        // the test holds no fixed position.
        option.initFrom(box);
        option.text = box->text();
        const QRect indicator =
            box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        // At least 8 pixels wide, so that cutting 3 from each side below still leaves 2 columns
        // inside. Lying within the picture keeps the pixel reads in range.
        QVERIFY(indicator.width() >= 8 && image.rect().contains(indicator));
        // Each side's brightest pixel within two pixels of the indicator's edge.
        const auto brightest_in = [&image](const QRect &band) {
            int red = 0;
            for (int y = band.top(); y <= band.bottom(); ++y)
                for (int x = band.left(); x <= band.right(); ++x)
                    red = qMax(red, qRed(image.pixel(x, y)));
            return red;
        };
        const QRect &r = indicator;
        // QRect's bottom() and right() are the last row and column inside, hence the 1 taken off
        // for a band of two. With top 4 and height 13, bottom() is 16 and the band covers rows 15
        // and 16.
        const QMap<QString, QRect> sides = {
            {"top", QRect(r.left(), r.top(), r.width(), 2)},
            {"bottom", QRect(r.left(), r.bottom() - 1, r.width(), 2)},
            {"left", QRect(r.left(), r.top(), 2, r.height())},
            {"right", QRect(r.right() - 1, r.top(), 2, r.height())},
        };
        for (auto side = sides.begin(); side != sides.end(); ++side) {
            // Each side is judged by itself, so a frame that is missing on one side fails even
            // when the other three are bright.
            const int red = brightest_in(side.value());
            QVERIFY2(red >= BOX_FRAME,
                     qPrintable(QStringLiteral("%1 side red %2").arg(side.key()).arg(red)));
        }
        // Three pixels in from each edge leaves the frame out, so only the tick is measured. A
        // greyed tick needs only the frame's brightness, and an empty box must stay below 40.
        const int inside = brightest_in(r.adjusted(3, 3, -3, -3));
        if (ticked)
            QVERIFY2(inside >= (enabled ? READABLE : BOX_FRAME),
                     qPrintable(QStringLiteral("tick red %1").arg(inside)));
        else
            QVERIFY2(inside < 40, qPrintable(QStringLiteral("empty box red %1").arg(inside)));
    }

    // The switch turns everything at once and back: the day look after the night is the day
    // look before it, pixel for pixel; the choice is saved for the next start.
    void switch_turns_the_whole_window_and_is_remembered()
    {
        open_shown_window();
        QCOMPARE(m_window->btn_night->objectName(), QStringLiteral("btn_night"));
        QVERIFY(m_window->btn_night->isCheckable());
        QVERIFY(!m_window->btn_night->isChecked());
        auto *tabs = qobject_cast<QTabWidget *>(m_window->centralWidget());
        QCOMPARE(tabs->cornerWidget(Qt::TopRightCorner), m_window->btn_night);
        // Puts lines of different kinds on show first, so that the switch has their own sheets to
        // restyle and not just those of a fresh window.
        show_every_kind_of_line();
        // Keyed by widget, which holds because the same window stays open through both switches.
        const QMap<QWidget *, QString> day_sheets = own_sheets();
        const QPalette day_palette = QApplication::palette();
        const QImage day = m_window->grab().toImage();
        // The check can fail: the day look breaks the night rule.
        QVERIFY(!night_rule_broken(day).isEmpty());

        m_window->btn_night->click();
        QVERIFY(NightLook::active());
        QVERIFY(Preferences::load().night_mode());
        // By night the window has no sheet of its own; by day it has window_style_sheet() and the
        // application has none.
        QCOMPARE(m_window->styleSheet(), QString());
        // Every own sheet that names a colour took the night's.
        for (auto it = day_sheets.begin(); it != day_sheets.end(); ++it)
            if (it.value().contains(QLatin1String("color")))
                QVERIFY2(it.key()->styleSheet() != it.value(), qPrintable(it.value()));
        const QImage night = m_window->grab().toImage();
        QVERIFY2(night_rule_broken(night).isEmpty(), qPrintable(night_rule_broken(night)));

        m_window->btn_night->click();
        QVERIFY(!NightLook::active());
        QVERIFY(!Preferences::load().night_mode());
        QCOMPARE(m_window->styleSheet(), window_style_sheet());
        QCOMPARE(qApp->styleSheet(), QString());
        // Compares the whole map, so a widget that kept a night sheet, or gained or lost one,
        // shows up as well.
        QVERIFY(own_sheets() == day_sheets);
        QVERIFY(QApplication::palette() == day_palette);
        QCOMPARE(m_window->grab().toImage(), day);
    }

    // --night starts this run at night without saving it; the switch's saved choice counts at
    // every start, the option only adds the night.
    void starting_look_data()
    {
        QTest::addColumn<QStringList>("options");
        // What the preferences hold before the start and, since starting must not write them, also
        // what they must hold after it.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("night");
        QTest::newRow("nothing: day") << QStringList{} << "" << false;
        QTest::newRow("--night: night, nothing saved") << QStringList{"--night"} << "" << true;
        QTest::newRow("-night, Qt's single-dash form") << QStringList{"-night"} << "" << true;
        QTest::newRow("night remembered") << QStringList{} << "night" << true;
        QTest::newRow("day remembered") << QStringList{} << "day" << false;
        QTest::newRow("--night over a remembered day, which stays")
            << QStringList{"--night"} << "day" << true;
    }

    void starting_look()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, stored);
        QFETCH(bool, night);
        // A folder of the test's own, so neither the user's preferences nor those of an earlier
        // row are read.
        const WorkingDirectory folder;
        if (!stored.isEmpty())
            write_preferences(stored == "night");
        // The first entry stands for the program's name, as in argv, and the options follow it.
        QVERIFY(!CommandLine::apply(QStringList{"mirvalo"} + options));
        QCOMPARE(NightLook::active(), night);
        // Tells three cases apart: night saved, day saved, or no file at all. An option that wrote
        // the file would be caught even if it wrote the right look.
        const QString saved = QFile::exists(Preferences::file_path())
                                  ? (Preferences::load().night_mode() ? "night" : "day")
                                  : QString();
        QCOMPARE(saved, stored);
        // Built after the command line was applied, as at a real start, so the button and the
        // sheet show whether a new window picks up the look.
        m_window = std::make_unique<UlvasProxyGUI>();
        QCOMPARE(m_window->btn_night->isChecked(), night);
        QCOMPARE(m_window->styleSheet(), night ? QString() : window_style_sheet());
        // m_window is a member and would outlive the local folder, so the window is closed here
        // while the folder still exists.
        m_window.reset();
    }

    void help_names_the_option()
    {
        CommandLine command_line;
        QVERIFY(command_line.parse({"mirvalo"}));
        QVERIFY(command_line.help_text().contains(QLatin1String("--night")));
    }

    // The notice shown before the window, in the remembered night, grabbed while it waits for
    // the user.
    void startup_notice_follows_the_remembered_night_data()
    {
        QTest::addColumn<bool>("english");
        QTest::newRow("Hungarian") << false;
        QTest::newRow("English") << true;
    }

    void startup_notice_follows_the_remembered_night()
    {
        QFETCH(bool, english);
        if (english)
            m_english = UiTranslation::install(*QCoreApplication::instance(), {"en-GB"});
        const WorkingDirectory folder;
        write_preferences(true);
        // No --night is given, so the dark look can only come from the saved preference.
        QVERIFY(!CommandLine::apply({"mirvalo"}));
        // Makes the window's constructor bring up the notice that evdev is missing.
        EVDEV_AVAILABLE = false;
        QImage notice;
        QString title;
        QTimer answerer;
        // The notice is modal and holds the constructor below until it is answered. Its event loop
        // still runs timers, so this one finds the box, takes the picture and presses OK. Ticks
        // before the box is visible do nothing.
        connect(&answerer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // Picture and title are taken before the click, which closes the box.
            notice = box->grab().toImage();
            title = box->windowTitle();
            box->button(QMessageBox::Ok)->click();
        });
        answerer.start(20);
        m_window = std::make_unique<UlvasProxyGUI>();
        // If no notice had come, the title would still be empty and fail here, before the picture
        // is judged.
        QCOMPARE(title,
                 english ? QStringLiteral("evdev missing") : QStringLiteral("evdev hiányzik"));
        QVERIFY2(night_rule_broken(notice).isEmpty(), qPrintable(night_rule_broken(notice)));
        QVERIFY(brightest_red(notice) >= READABLE);
        m_window.reset();
    }

    // Qt draws the text cursor by inverting what lies under it, which no palette reaches: at
    // night it is drawn red, within the rule, and still shows where typing goes.
    void text_cursor_is_red_and_shows()
    {
        const int flash_ms = QApplication::cursorFlashTime();
        // Runs however the test ends, also when a QVERIFY returns early, since the flash time
        // holds for the whole application.
        const auto restore =
            qScopeGuard([flash_ms] { QApplication::setCursorFlashTime(flash_ms); });
        QApplication::setCursorFlashTime(0); // always drawn, never between blinks
        NightLook::apply(true);
        open_shown_window();
        // A line edit draws its cursor only while it has the focus in the active window.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QLineEdit *field = m_window->txt_device_name;
        field->setFocus(Qt::TabFocusReason);
        QVERIFY(field->hasFocus());
        field->setCursorPosition(field->text().size());
        const QImage at_end = field->grab().toImage();
        // The same field and text with the cursor elsewhere, so the two pictures differ where the
        // cursor stands.
        field->setCursorPosition(0);
        const QImage at_start = field->grab().toImage();
        for (const QImage &image : {at_end, at_start})
            QVERIFY2(night_rule_broken(image).isEmpty(), qPrintable(night_rule_broken(image)));
        QVERIFY(at_end != at_start);
        // The cursor, what differs where it stands, is as bright as text: a dim one is lost.
        const QRect cursor = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const QImage start = at_start.convertToFormat(QImage::Format_RGB32);
        const QImage end = at_end.convertToFormat(QImage::Format_RGB32);
        int brightest = 0;
        for (int y = cursor.top(); y <= cursor.bottom(); ++y)
            for (int x = cursor.left() - 1; x <= cursor.right() + 1; ++x)
                if (start.valid(x, y) && start.pixel(x, y) != end.pixel(x, y))
                    brightest = qMax(brightest, qRed(start.pixel(x, y)));
        // If nothing differs near the rectangle, brightest is still 0 and the check fails as for a
        // cursor that is not drawn.
        QVERIFY2(brightest >= READABLE, qPrintable(QStringLiteral("cursor red %1").arg(brightest)));
    }

    // The switch takes the keyboard like any button, shows when it has it, and leaves Esc to
    // the window (which stops control with it).
    void keyboard_on_the_switch()
    {
        NightLook::apply(true);
        open_shown_window();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QPushButton *button = m_window->btn_night;
        QVERIFY(button->focusPolicy() & Qt::TabFocus);
        // Taken before the button gets the focus, as the picture to compare the focused one with.
        const QImage unfocused = button->grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(button->hasFocus());
        const QImage focused = button->grab().toImage();
        QVERIFY(focused != unfocused);
        QVERIFY2(night_rule_broken(focused).isEmpty(), qPrintable(night_rule_broken(focused)));

        // The filter sits on the window and not on the button: Qt passes a key that the button
        // ignores on to its parents, and only then does the window see it.
        EscapeWatch watch;
        m_window->installEventFilter(&watch);
        QTest::keyClick(button, Qt::Key_Escape);
        // Exactly one arrival, and the two checks after it make sure that Esc did not switch the
        // look on its way.
        QCOMPARE(watch.reached, 1);
        QVERIFY(button->isChecked());
        QVERIFY(NightLook::active());

        // Space presses a focused button, so this goes through the same click as the mouse, and
        // the day look is saved.
        QTest::keyClick(button, Qt::Key_Space);
        QVERIFY(!button->isChecked());
        QVERIFY(!NightLook::active());
        QVERIFY(!Preferences::load().night_mode());
    }

private:
    struct State
    {
        // Compared as text to decide whether two states must look alike or apart, so states with
        // one meaning need the very same words.
        QString meaning;
        // Brings the given window into the state and returns the label that shows it.
        std::function<QLabel *(UlvasProxyGUI &)> show;
    };

    class EscapeWatch final : public QObject
    {
    public:
        int reached = 0;

    protected:
        // Counts and passes the event on, so the window still handles Esc as it would without the
        // filter.
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::KeyPress &&
                static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                ++reached;
            return QObject::eventFilter(watched, event);
        }
    };

    // Functions instead of finished sheets, so that each call gives the sheet of the look in force
    // at that moment. The key is also the name of the test row.
    static QMap<QString, std::function<QString()>> label_sheets()
    {
        using Tone = LabelStyle::Tone;
        return {
            {"direction", [] { return LabelStyle::direction(false); }},
            {"direction warning", [] { return LabelStyle::direction(true); }},
            {"tracking on", [] { return LabelStyle::tracking(true); }},
            {"tracking off", [] { return LabelStyle::tracking(false); }},
            {"status good", [] { return LabelStyle::status(Tone::Good); }},
            {"status alarm", [] { return LabelStyle::status(Tone::Alarm); }},
            {"status notice", [] { return LabelStyle::status(Tone::Notice); }},
            {"status info", [] { return LabelStyle::status(Tone::Info); }},
            {"status quiet", [] { return LabelStyle::status(Tone::Quiet); }},
            {"mount alarm", [] { return LabelStyle::status_alarm(); }},
            {"hint", [] { return LabelStyle::hint(); }},
            {"slew rate", [] { return LabelStyle::slew_rate(); }},
            {"title", [] { return LabelStyle::title(); }},
        };
    }

    // Each line in a state, with what it means.
    static QMap<QString, State> states()
    {
        // Shared by all states below, so no spelling can split a meaning in two.
        const QString ok = QStringLiteral("on or working");
        const QString failure = QStringLiteral("off or failed");
        const QString warning = QStringLiteral("worth a look");
        return {
            {"tracking on",
             {ok,
              [](UlvasProxyGUI &w) {
                  show_mount_known(w);
                  w.update_tracking(true);
                  return w.lbl_tracking;
              }}},
            {"link OK",
             {ok,
              [](UlvasProxyGUI &w) {
                  w.show_discovery({RateDiscovery::Source::Server, QString()});
                  return w.lbl_link;
              }}},
            {"tracking off",
             {failure,
              [](UlvasProxyGUI &w) {
                  show_mount_known(w);
                  w.update_tracking(false);
                  return w.lbl_tracking;
              }}},
            {"server unreachable",
             {failure,
              [](UlvasProxyGUI &w) {
                  w.show_discovery(
                      {RateDiscovery::Source::Unreachable, QStringLiteral("Connection refused")});
                  return w.lbl_link;
              }}},
            {"driver not connected",
             {failure,
              [](UlvasProxyGUI &w) {
                  w.show_discovery({RateDiscovery::Source::DriverOff, QString()});
                  return w.lbl_link;
              }}},
            {"command not sent",
             {failure,
              [](UlvasProxyGUI &w) {
                  // The link is shown as good first, so that the failed command has to turn a
                  // working line into a failed one.
                  w.show_discovery({RateDiscovery::Source::Server, QString()});
                  w.update_link(false, QStringLiteral("Connection refused"));
                  return w.lbl_link;
              }}},
            {"stop undelivered",
             {failure,
              [](UlvasProxyGUI &w) {
                  w.show_state(CaptureState::StopUndelivered);
                  return w.lbl_direction;
              }}},
            {"no mouse chosen",
             {failure,
              [](UlvasProxyGUI &w) {
                  // Clearing the path does not redraw the label by itself, so the update is called
                  // by hand.
                  w.mouse_path.clear();
                  w._update_mouse_label();
                  return w.lbl_mouse_hwid;
              }}},
            {"mount link lost",
             {failure,
              [](UlvasProxyGUI &w) {
                  auto *monitor = w.findChild<DeviceMonitor *>();
                  // Stopped before the made-up report is handed in, or a report from the real
                  // watch could replace it before the picture is taken.
                  monitor->stop_watching();
                  DeviceReport report;
                  report.link = DeviceReport::Link::Lost;
                  report.retry_seconds = 4;
                  monitor->take_report(report);
                  return w.lbl_mount;
              }}},
            {"no answer from the device",
             {warning,
              [](UlvasProxyGUI &w) {
                  w.show_discovery({RateDiscovery::Source::NoAnswer, QString()});
                  return w.lbl_link;
              }}},
            {"server reachable again",
             {warning,
              [](UlvasProxyGUI &w) {
                  // The line says that the server is reachable again only after it was
                  // unreachable, so that is shown first.
                  w.show_discovery({RateDiscovery::Source::Unreachable, QStringLiteral("timeout")});
                  w.update_link(true, QString());
                  return w.lbl_link;
              }}},
        };
    }

    Look show_state(const QString &state)
    {
        QLabel *label = states().value(state).show(*m_window);
        // Lets the new text and sheet be laid out and painted before the label is measured.
        QApplication::processEvents();
        return look_of(label);
    }

    // Lines of every kind LabelStyle has, each kind of alarm among them.
    void show_every_kind_of_line()
    {
        show_mount_known(*m_window);
        m_window->update_tracking(true);
        m_window->show_discovery({RateDiscovery::Source::NoAnswer, QString()});
        m_window->show_state(CaptureState::StopPending);
        // Comes last because it stops the monitor for good and puts a made-up report on the
        // mount's line.
        show_state(QStringLiteral("mount link lost"));
        QApplication::processEvents();
    }

    static QMap<QWidget *, QString> own_sheets()
    {
        QMap<QWidget *, QString> sheets;
        // Goes through the widgets of the whole application, so one that does not belong to the
        // window is noticed too. Those without a sheet are left out.
        for (QWidget *widget : QApplication::allWidgets())
            if (!widget->styleSheet().isEmpty())
                sheets.insert(widget, widget->styleSheet());
        return sheets;
    }

    void open_shown_window()
    {
        // Opened with a mouse chosen, so the mouse line starts out good; the state "no mouse
        // chosen" clears it later.
        open_window(QStringLiteral("Skywatcher Alt-Az"), QStringLiteral("/dev/input/event5"));
        m_window->show();
        // A window not yet on the screen may not have its final sizes, which the pictures and the
        // clipping check depend on.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    QImage grab_surface(const QString &surface)
    {
        // "control tab" has no branch of its own: it falls through to the grab at the end, with
        // the window as it was opened. A misspelt name would do the same.
        auto *tabs = qobject_cast<QTabWidget *>(m_window->centralWidget());
        if (surface == "about tab") {
            tabs->setCurrentIndex(1);
        } else if (surface == "control tab with failures") {
            show_mount_known(*m_window);
            m_window->update_tracking(false);
            m_window->show_state(CaptureState::StopUndelivered);
            m_window->show_discovery(
                {RateDiscovery::Source::Unreachable, QStringLiteral("Connection refused")});
            show_state(QStringLiteral("mount link lost"));
        } else if (surface == "control tab with warnings") {
            show_mount_known(*m_window);
            m_window->update_tracking(true);
            m_window->show_discovery({RateDiscovery::Source::NoAnswer, QString()});
        } else if (surface.endsWith(QLatin1String("box"))) {
            return grab_box(surface);
        } else if (surface == "tooltip") {
            return grab_tooltip();
        } else if (surface == "field menu") {
            return grab_menu();
        } else if (surface == "device list") {
            return grab_device_list();
        }
        QApplication::processEvents();
        return m_window->grab().toImage();
    }

    QImage grab_box(const QString &surface)
    {
        const QMessageBox::Icon icon = surface == "warning box"    ? QMessageBox::Warning
                                       : surface == "critical box" ? QMessageBox::Critical
                                                                   : QMessageBox::Information;
        // The program's own notices, so the box is tested with texts that users really see, in the
        // language installed.
        const QString text = icon == QMessageBox::Information
                                 ? mouse_access_notice(QStringLiteral("Permission denied"),
                                                       QStringLiteral("mirvalo --night"))
                                 : evdev_missing_notice();
        QMessageBox box(icon, QStringLiteral("Mirvalo"), text, QMessageBox::Ok, m_window.get());
        // show() returns at once, whereas exec() would hold the test until somebody closed the
        // box.
        box.show();
        if (!QTest::qWaitFor([&] { return box.isVisible(); }, 5000))
            return {};
        QTest::qWait(50);
        return box.grab().toImage();
    }

    QImage grab_tooltip()
    {
        QPushButton *button = m_window->btn_night;
        // Shown directly rather than by hovering, which would depend on the pointer and on the
        // tooltip delay.
        QToolTip::showText(button->mapToGlobal(QPoint(4, 4)), button->toolTip(), button);
        if (!QTest::qWaitFor([] { return tooltip_window() != nullptr; }, 5000))
            return {};
        QTest::qWait(100);
        const QImage image = tooltip_window()->grab().toImage();
        // Hidden again, so that a later tooltip_window() does not find this one.
        QToolTip::hideText();
        return image;
    }

    QImage grab_menu()
    {
        // createStandardContextMenu() hands the menu over to the caller, so the unique_ptr deletes
        // it on each way out.
        std::unique_ptr<QMenu> menu(m_window->txt_host->createStandardContextMenu());
        menu->popup(m_window->txt_host->mapToGlobal(QPoint(10, 10)));
        if (!QTest::qWaitForWindowExposed(menu.get()))
            return {};
        // One item under the pointer, as the user sees it while choosing.
        menu->setActiveAction(menu->actions().value(0));
        QApplication::processEvents();
        return menu->grab().toImage();
    }

    QImage grab_device_list()
    {
        QCompleter *completer = m_window->txt_device_name->completer();
        // The list is filled through the completer's own model. With a model of another type the
        // null image makes the caller fail.
        auto *model = qobject_cast<QStringListModel *>(completer->model());
        if (!model)
            return {};
        QStringList names;
        // Twelve names are more than the seven rows a QCompleter shows by default.
        for (int i = 1; i <= 12; ++i)
            names << QStringLiteral("Telescope Simulator %1").arg(i);
        model->setStringList(names);
        m_window->txt_device_name->setFocus();
        // An empty prefix matches every name, so the whole list opens whatever the field holds.
        completer->setCompletionPrefix(QString());
        completer->complete();
        QAbstractItemView *popup = completer->popup();
        if (!QTest::qWaitForWindowExposed(popup))
            return {};
        // Makes the second row current, so that the highlight is in the picture and is measured
        // too.
        popup->setCurrentIndex(popup->model()->index(1, 0));
        QApplication::processEvents();
        const QImage image = popup->grab().toImage();
        popup->hide();
        return image;
    }

    // Reinstalls the English translation, as main does for a user preferring English.
    void use_english()
    {
        m_english = UiTranslation::install(*QCoreApplication::instance(), {"en-GB", "hu-HU"});
        // A failure here leaves only this helper; the test is marked as failed, but its caller
        // carries on.
        QVERIFY(m_english);
    }

    // Turns null by itself if the translator is deleted elsewhere, so the delete in cleanup()
    // cannot hit it twice.
    QPointer<QTranslator> m_english;
};

QTEST_MAIN(NightLookTest)
#include "tst_nightlook.moc"
