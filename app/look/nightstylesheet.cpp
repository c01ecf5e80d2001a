/*
 * Builds the night theme as one style sheet text from tables of rules, each a selector paired with
 * its declarations. Three functions hold the tables, for the window, its controls and what pops
 * up, and night_style_sheet() writes them out in that order. The order matters: of two equally
 * specific rules that match a widget, Qt applies the later one. Nothing is cached here, so each
 * call asks NightPalette and FontScale again.
 */
#include "app/look/nightstylesheet.h"

#include "app/look/fontscale.h"
#include "app/look/nightpalette.h"

#include <QStringList>
#include <utility>
#include <vector>

namespace {

using Rule = std::pair<const char *, QStringList>;

QString red(int level)
{
    return NightPalette::css(level);
}

std::vector<Rule> window_rules()
{
    // The bare QWidget rule matches every widget class and must stay first: the QLabel or
    // QLineEdit rules are no more specific and win only by coming later.
    return {
        {"QWidget", {"color: " + red(NightPalette::TEXT)}},
        {"QMainWindow, QDialog", {"background-color: #000000"}},
        {"QTabWidget::pane",
         {"border: 1px solid " + red(NightPalette::LINE), "background: #000000",
          "border-radius: 5px"}},
        {"QTabBar::tab",
         {"background: " + red(NightPalette::TAB), "color: " + red(NightPalette::TAB_TEXT),
          "padding: 8px 20px", "border-top-left-radius: 4px", "border-top-right-radius: 4px"}},
        {"QTabBar::tab:selected",
         {"background: " + red(NightPalette::BUTTON_DOWN), "color: " + red(NightPalette::BRIGHT),
          "font-weight: bold"}},
        {"QGroupBox",
         {"color: " + red(NightPalette::TEXT), "font-weight: bold",
          "border: 1px solid " + red(NightPalette::LINE), "border-radius: 8px", "margin-top: 10px",
          "padding-top: 10px"}},
        {"QGroupBox::title", {"subcontrol-origin: margin", "left: 10px", "padding: 0 5px"}},
        {"QLabel", {"color: " + red(NightPalette::TEXT), "font-size: " + FontScale::px(13)}},
    };
}

// A border of the face's own colour, lit when the keyboard is on the widget: the box stays the
// size the day theme gives it (its padding is one pixel less).
std::vector<Rule> control_rules()
{
    // A button's 1px border and 7px padding add up to the 8px padding of the borderless day
    // button. The QPushButton state rules are equally specific, so their order decides: pressed
    // follows hover, as a button held down is usually under the pointer too, and disabled comes
    // last, so that a checked button still looks disabled. Focus changes only the border colour
    // and so combines with the others.
    return {
        {"QLineEdit",
         {"background-color: " + red(NightPalette::FIELD), "color: " + red(NightPalette::TEXT),
          "border: 1px solid " + red(NightPalette::LINE), "border-radius: 4px", "padding: 5px",
          "selection-background-color: " + red(NightPalette::SELECTION),
          "selection-color: " + red(NightPalette::BRIGHT)}},
        {"QLineEdit:focus", {"border-color: " + red(NightPalette::TEXT)}},
        {"QLineEdit:disabled", {"color: " + red(NightPalette::DIM)}},
        {"QPushButton",
         {"background-color: " + red(NightPalette::BUTTON), "color: " + red(NightPalette::TEXT),
          "font-weight: bold", "border: 1px solid " + red(NightPalette::BUTTON),
          "border-radius: 5px", "padding: 7px"}},
        {"QPushButton:hover", {"background-color: " + red(NightPalette::BUTTON_HOVER)}},
        {"QPushButton:pressed, QPushButton:checked",
         {"background-color: " + red(NightPalette::BUTTON_DOWN)}},
        {"QPushButton:focus", {"border-color: " + red(NightPalette::TEXT)}},
        {"QPushButton:disabled",
         {"background-color: " + red(NightPalette::TAB), "color: " + red(NightPalette::DIM)}},
        {"QCheckBox, QRadioButton", {"color: " + red(NightPalette::TEXT)}},
    };
}

// What opens over the window: message boxes, tooltips, menus and pop-up lists.
std::vector<Rule> popup_rules()
{
    // Scroll bars of both directions share one rule: width is the thickness of a vertical bar,
    // height that of a horizontal one. The zero-sized add-line and sub-line remove the arrow
    // buttons. QMessageBox QLabel sets only a colour, so its font size still comes from the QLabel
    // rule.
    return {
        {"QMessageBox", {"background-color: #000000"}},
        {"QMessageBox QLabel", {"color: " + red(NightPalette::TEXT)}},
        {"QToolTip",
         {"color: " + red(NightPalette::TEXT), "background-color: #000000",
          "border: 1px solid " + red(NightPalette::LINE), "padding: 3px"}},
        {"QMenu",
         {"color: " + red(NightPalette::TEXT), "background-color: #000000",
          "border: 1px solid " + red(NightPalette::LINE)}},
        {"QMenu::item", {"padding: 4px 24px", "background-color: transparent"}},
        {"QMenu::item:selected",
         {"background-color: " + red(NightPalette::SELECTION),
          "color: " + red(NightPalette::BRIGHT)}},
        {"QMenu::item:disabled", {"color: " + red(NightPalette::DIM)}},
        {"QMenu::separator",
         {"height: 1px", "background: " + red(NightPalette::LINE), "margin: 4px 8px"}},
        {"QAbstractItemView",
         {"color: " + red(NightPalette::TEXT), "background-color: #000000",
          "border: 1px solid " + red(NightPalette::LINE),
          "selection-background-color: " + red(NightPalette::SELECTION),
          "selection-color: " + red(NightPalette::BRIGHT)}},
        {"QScrollBar", {"background: #000000", "width: 10px", "height: 10px", "margin: 0"}},
        {"QScrollBar::handle",
         {"background: " + red(NightPalette::BUTTON_DOWN), "border-radius: 4px", "min-height: 20px",
          "min-width: 20px"}},
        {"QScrollBar::add-line, QScrollBar::sub-line", {"width: 0", "height: 0"}},
        {"QScrollBar::add-page, QScrollBar::sub-page", {"background: none"}},
    };
}

} // namespace

QString night_style_sheet()
{
    QString sheet;
    for (const auto &rules : {window_rules(), control_rules(), popup_rules()}) {
        for (const Rule &rule : rules) {
            // With DIM at 96 (hex 60), the disabled field's rule becomes "QLineEdit:disabled {
            // color: #600000; }". The join separates declarations only, so the closing text adds
            // the last semicolon.
            sheet += QLatin1String(rule.first) + QLatin1String(" { ") +
                     rule.second.join(QLatin1String("; ")) + QLatin1String("; }\n");
        }
    }
    return sheet;
}
