/*
 * Builds the day theme's style sheet from a single table of selectors and declarations, written
 * out in table order by window_style_sheet(). The colours are fixed in the table, while the label
 * and check box font size is asked of FontScale on each call.
 */
#include "app/look/windowstylesheet.h"

#include "app/look/fontscale.h"

#include <QStringList>
#include <utility>
#include <vector>

namespace {

using Rule = std::pair<const char *, QStringList>;

std::vector<Rule> rules()
{
    // The message box rules come out as black text because the QMainWindow background does not
    // match a QMessageBox. A selector with a state outranks one with two class names, so a hovered
    // message box button still takes the QPushButton:hover background and keeps its black text.
    return {
        {"QMainWindow", {"background-color: #1e1e2e"}},
        {"QTabWidget::pane",
         {"border: 1px solid #45475a", "background: #1e1e2e", "border-radius: 5px"}},
        {"QTabBar::tab",
         {"background: #313244", "color: #cdd6f4", "padding: 8px 20px",
          "border-top-left-radius: 4px", "border-top-right-radius: 4px"}},
        {"QTabBar::tab:selected", {"background: #89b4fa", "color: #11111b", "font-weight: bold"}},
        {"QGroupBox",
         {"color: #cdd6f4", "font-weight: bold", "border: 1px solid #45475a", "border-radius: 8px",
          "margin-top: 10px", "padding-top: 10px"}},
        {"QGroupBox::title", {"subcontrol-origin: margin", "left: 10px", "padding: 0 5px"}},
        {"QLabel", {"color: #cdd6f4", "font-size: " + FontScale::px(13)}},
        // The reversal boxes read like the labels; greyed while there is no device to keep them
        // for.
        {"QCheckBox", {"color: #cdd6f4", "font-size: " + FontScale::px(13)}},
        {"QCheckBox:disabled", {"color: #6c7086"}},
        {"QLineEdit",
         {"background-color: #fff", "color: #111", "border: 1px solid #45475a",
          "border-radius: 4px", "padding: 5px"}},
        {"QPushButton",
         {"background-color: #89b4fa", "color: #11111b", "font-weight: bold", "border-radius: 5px",
          "padding: 8px"}},
        {"QPushButton:hover", {"background-color: #b4befe"}},
        {"QPushButton:disabled", {"background-color: #45475a", "color: #a6adc8"}},
        {"QMessageBox QLabel", {"color: #000000"}},
        {"QMessageBox QPushButton", {"color: #000000", "background-color: #e0e0e0"}},
    };
}

} // namespace

QString window_style_sheet()
{
    QString sheet;
    // The loop keeps the returned table alive until it ends, so the references into it stay valid.
    for (const Rule &rule : rules()) {
        sheet += QLatin1String(rule.first) + QLatin1String(" { ") +
                 rule.second.join(QLatin1String("; ")) + QLatin1String("; }\n");
    }
    return sheet;
}
